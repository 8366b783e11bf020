// least_calls: the system calls a run of bmx_rename cannot leave out, as a bare loop in one
// process, timed by peers.sh beside the peers. Per file: the stat that tells Undo the file
// again, the rename (and, for a taken target, what the chosen handling needs: under "kill"
// the stat that tells Undo the taken file, its note, its trash description and its move into
// the home trash of XDG_DATA_HOME). Per batch of 64 files: their stats, then their journal
// entries, which hold what the stats tell, in one write before the first file is touched,
// then the renames, and their records in one write after the last. The entries' and records'
// bytes are made as a run makes them (blanks, names, numbers), and each file's stat comes a
// batch ahead of its rename, as in a run. Attributes are not read: under "Keep As Is" with
// no tag written nothing needs them. Which targets are taken comes from one listing of DST:
// a file left under "leave" costs its record alone.
// Names as bmx_rename makes them: "Track " and a running number, or with --track-old the
// names mmv makes of "Track #1" ("Track " and the old name).
//
//   least_calls counter|leave|kill SRC DST LOG [--track-old]
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t kRecord = 1288, kJournalEntry = 1096;

constexpr std::size_t kBatch = 64;

}  // namespace

int main(int argc, char** argv) {
    const bool trackOld = argc == 6 && std::string(argv[5]) == "--track-old";
    if (argc != 5 && !trackOld) {
        std::fprintf(stderr, "usage: %s counter|leave|kill SRC DST LOG [--track-old]\n", argv[0]);
        return 2;
    }
    const std::string job = argv[1];
    std::vector<std::string> names;
    if (DIR* d = ::opendir(argv[2])) {
        while (const dirent* e = ::readdir(d))
            if (e->d_type == DT_REG) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::unordered_set<std::string> taken;
    if (job != "counter") {
        if (DIR* d = ::opendir(argv[3])) {
            while (const dirent* e = ::readdir(d)) taken.emplace(e->d_name);
            ::closedir(d);
        }
    }
    const int src = ::open(argv[2], O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int dst = ::open(argv[3], O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int log = ::open(argv[4], O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int journal = ::open((std::string(argv[4]) + ".journal").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (src < 0 || dst < 0 || log < 0 || journal < 0) {
        std::perror("least_calls");
        return 1;
    }
    int trashFiles = -1, trashInfo = -1;
    if (job == "kill") {
        const char* data = std::getenv("XDG_DATA_HOME");
        const std::string trash = std::string(data ? data : ".") + "/Trash";
        ::mkdir(data ? data : ".", 0700);
        ::mkdir(trash.c_str(), 0700);
        ::mkdir((trash + "/files").c_str(), 0700);
        ::mkdir((trash + "/info").c_str(), 0700);
        trashFiles = ::open((trash + "/files").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        trashInfo = ::open((trash + "/info").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    std::vector<std::uint8_t> records(kBatch * kRecord), entries(kBatch * kJournalEntry);
    std::vector<std::string> targets(kBatch);
    std::vector<char> skipped(kBatch);
    off_t notes = 0;
    int failed = 0;
    // A name into its blank-padded field of 255 bytes, as the log keeps it.
    const auto padded = [](std::uint8_t* field, const std::string& text) {
        std::memset(field, ' ', 255);
        std::memcpy(field, text.data(), std::min<std::size_t>(255, text.size()));
    };
    for (std::size_t start = 0; start < names.size(); start += kBatch) {
        const std::size_t inBatch = std::min(kBatch, names.size() - start);
        // The batch is planned before any file of it is touched: each file's stat goes into
        // its entry, and the entries are written in one write ahead of the first rename.
        std::size_t changing = 0;
        for (std::size_t k = 0; k < inBatch; ++k) {
            const std::string& name = names[start + k];
            std::string& target = targets[k];
            target = trackOld ? "Track " + name : "Track " + std::to_string(start + k + 1) + ".mp3";
            // A taken target under "Don't rename file" leaves the file as it is.
            skipped[k] = job == "leave" && taken.count(target) != 0;
            if (skipped[k]) continue;
            ++changing;
            struct statx sx;
            failed += ::statx(src, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0;
            // The entry's bytes: zeros, what tells the file again, and its names padded.
            std::uint8_t* e = entries.data() + k * kJournalEntry;
            std::memset(e, 0, kJournalEntry);
            const std::uint64_t stated[] = {sx.stx_dev_major * 256ull + sx.stx_dev_minor, sx.stx_ino, sx.stx_size,
                                            static_cast<std::uint64_t>(sx.stx_mtime.tv_sec),
                                            static_cast<std::uint64_t>(sx.stx_btime.tv_sec)};
            std::memcpy(e + 16, stated, sizeof stated);
            padded(e + 320, name);
            padded(e + 830, target);
        }
        if (changing != 0)
            failed += ::pwrite(journal, entries.data(), inBatch * kJournalEntry, static_cast<off_t>(start * kJournalEntry)) !=
                      static_cast<ssize_t>(inBatch * kJournalEntry);
        for (std::size_t k = 0; k < inBatch; ++k) {
            const std::string& name = names[start + k];
            const std::string& target = targets[k];
            if (!skipped[k]) {
                // A target the listing has taken is made room at before the rename.
                if (job == "kill" && taken.count(target) != 0) {
                    struct stat st;
                    failed += ::fstatat(dst, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
                    failed += ::pwrite(journal, entries.data(), 128,
                                       static_cast<off_t>(names.size() * kJournalEntry) + notes) != 128;
                    notes += 128;
                    const std::string text = "[Trash Info]\nPath=" + std::string(argv[3]) + "/" + target +
                                             "\nDeletionDate=2026-01-01T00:00:00\n";
                    const int info = ::openat(trashInfo, (target + ".trashinfo").c_str(),
                                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    failed += info < 0 || ::write(info, text.data(), text.size()) != static_cast<ssize_t>(text.size());
                    if (info >= 0) ::close(info);
                    failed += ::renameat2(dst, target.c_str(), trashFiles, target.c_str(), RENAME_NOREPLACE) != 0;
                }
                if (::renameat2(src, name.c_str(), dst, target.c_str(), RENAME_NOREPLACE) != 0 &&
                    !(errno == EEXIST && job == "leave"))
                    ++failed;
            }
            // The record's bytes: blanks, and where the file was and is (a file left alone
            // has a record too).
            std::uint8_t* r = records.data() + k * kRecord;
            std::memset(r, ' ', kRecord);
            padded(r + 2, name);
            padded(r + 645, target);
        }
        failed += ::pwrite(log, records.data(), inBatch * kRecord, static_cast<off_t>(start * kRecord)) !=
                  static_cast<ssize_t>(inBatch * kRecord);
    }
    ::close(journal);
    ::close(log);
    return failed == 0 ? 0 : 1;
}
