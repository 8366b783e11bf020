// The rename engine over a whole collection against the least the system needs for the same
// work. For each size, every job of the table below (a run, and "Undo last" of it where that
// is timed) next to its floor: a plain loop of only the system calls the job cannot do
// without. Each measurement starts from a fresh copy of the collection; the median of several
// rounds is printed.
//
//   engine_bench [--dir DIR] [--rounds R] [--verify] [--jobs a,b,...] [N ...]
//                                     (N defaults to 1000 10000 32767; --jobs picks by number)
#include "Fixture.h"
#include "NameParts.h"

#include "engine/modNyttNavnMotor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// Memory

long statusKB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

long maxRssKB() {
    struct rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Peak of resident memory from now on; false where the kernel cannot reset it.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

struct Memory {
    long before = 0;  // resident at the start, kB
    long peak = 0;    // highest resident during the job, kB (-1 when unknown)
};

// Runs f with the resident peak reset, returning the growth over the job.
template <typename F>
Memory watchMemory(F&& f) {
    malloc_trim(0);  // so memory freed by an earlier round shows again when it is taken
    Memory m;
    const bool peakKnown = resetPeak();
    m.before = statusKB("VmRSS:");
    f();
    m.peak = peakKnown ? statusKB("VmHWM:") : -1;
    return m;
}

// ---------------------------------------------------------------------------------------
// Files

void syncAll(const fs::path& dir) {
    // Earlier rounds' dirty pages must not be written back during the next timing.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void removeTree(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---------------------------------------------------------------------------------------
// The jobs

struct Silent : engine::UserInterface {
    std::vector<std::string> messages;
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void setBusy(bool) override {}
    void refreshSourceList() override {}
    void setUndoEnabled(bool) override {}
};

enum class Naming {
    TextNumberArtist,  // "Track" + running number + ID3 artist: the tag is read for the name
    Counter,           // "Track" + running number
    OldName,           // the old name: nothing changes but what the job writes
};
enum class Exists { Leave, Kill, Aside };

struct JobSpec {
    const char* run;
    const char* undo;     // nullptr: the undo of this job is not timed
    Naming naming;
    bool changeTags;      // "Change ID3": artist and genre changed, title numbered
    bool sameDirectory;   // destination = source directory
    bool takenTargets;    // every new name is taken in the destination before the run
    Exists exists;
    bool id3v2 = false;   // the ID3v2 collection, names read with "ID3v2 first, then ID3v1"
};

const JobSpec kJobs[] = {
    {"run, tags kept", "undo of it", Naming::TextNumberArtist, false, false, false, Exists::Leave},
    {"run, Change ID3", "undo of it", Naming::TextNumberArtist, true, false, false, Exists::Leave},
    {"tags written, names kept", "undo of it", Naming::OldName, true, true, false, Exists::Leave},
    {"taken, don't rename", nullptr, Naming::Counter, false, false, true, Exists::Leave},
    {"taken, delete existing", nullptr, Naming::Counter, false, false, true, Exists::Kill},
    {"taken, rename existing", nullptr, Naming::Counter, false, false, true, Exists::Aside},
    {"new name = old name", nullptr, Naming::OldName, false, true, false, Exists::Leave},
    {"names from ID3v2", nullptr, Naming::TextNumberArtist, false, false, false, Exists::Leave, true},
    {"Change ID3 over files with ID3v2 (100 KB picture)", "undo of it", Naming::TextNumberArtist, true, false, false,
     Exists::Leave, true},
};
constexpr int kJobCount = static_cast<int>(sizeof kJobs / sizeof kJobs[0]);
const std::string kAside = ".old";

struct Workspace {
    fs::path root;  // round directory: src/ and dst/ below it
    fs::path log;
    std::vector<bench::FixtureFile> files;
    std::vector<std::string> artists;  // the artist each file's tag holds, as the name takes it
    fs::path src() const { return root / "src"; }
    fs::path dst() const { return root / "dst"; }
};

fs::path destinationOf(const Workspace& w, const JobSpec& job) { return job.sameDirectory ? w.src() : w.dst(); }

engine::RenameOptions optionsFor(const JobSpec& job, const fs::path& destination) {
    engine::RenameOptions o;
    if (job.naming == Naming::OldName) {
        bench::useOldName(o, 0);
    } else {
        bench::useText(o, 0, "Track");
        bench::useCounter(o, 1);
    }
    if (job.naming == Naming::TextNumberArtist) {
        bench::useArtist(o, 2);
        o.txtID3Separator = "";
    }
    o.optID3ReadV1 = !job.id3v2;
    o.optID3ReadV2 = job.id3v2;
    o.optExtOld = true;
    o.optExistingLeave = job.exists == Exists::Leave;
    o.optExistingKill = job.exists == Exists::Kill;
    o.optExistingRename = job.exists == Exists::Aside;
    o.cboExt = kAside;
    o.dirDest = destination.string();
    if (job.changeTags) {
        o.optID3Keep = false;
        o.optID3Change = true;
        o.chkID3ChangeTitle = 1;
        o.optID3Text = false;
        o.optID3Num = true;
        o.txtID3NumStart = "1";
        o.ldlID3NumStep = "1";
        o.chkID3ChangeArtist = 1;
        o.txtID3NewArtist = "Various Artists";
        o.chkID3ChangeGenre = 1;
        o.cboID3NewGenre = 17;
    }
    return o;
}

// What the engine names file i; the floor renames to the same names.
std::string newNameFor(const JobSpec& job, const Workspace& w, std::size_t i) {
    const std::string counter = "Track " + std::to_string(i + 1);
    switch (job.naming) {
    case Naming::OldName: return w.files[i].name;
    case Naming::Counter: return counter + ".mp3";
    case Naming::TextNumberArtist: break;
    }
    if (job.changeTags) return counter + "Various Artists.mp3";
    return counter + w.artists[i] + ".mp3";
}

struct Round {
    double run = 0;   // seconds
    double undo = 0;  // seconds
    Memory runMemory;
    Memory undoMemory;
    long maxRss = 0;
    std::size_t listHeap = 0;  // bytes the conversion list took
    std::uint64_t readBytes = 0;  // read by the run's system calls
    std::uint64_t writtenBytes = 0;  // ... and written
};

bench::Tags tagsOf(const JobSpec& job) { return job.id3v2 ? bench::Tags::ID3v2Picture : bench::Tags::ID3v1; }

// What this process has read ("rchar:") or written ("wchar:") through system calls so far.
std::uint64_t ioBytes(const char* which) {
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == which) return value;
    return 0;
}
std::uint64_t bytesRead() { return ioBytes("rchar:"); }
std::uint64_t bytesWritten() { return ioBytes("wchar:"); }

// The undo log and its companions of the last measurement go too: kept, they were emptied
// inside the next timed run (for Change ID3 over ID3v2 a store of 1 GB or more, its blocks
// freed and its dirty pages dropped while the clock ran), and the engine's and the floor's
// were of different ages and states of writeback.
void removeLogs(const fs::path& log) {
    std::error_code ec;
    for (const char* companion : {"", ".journal", ".id3v2", ".regions"})
        fs::remove(log.string() + companion, ec);
}

bool freshCopy(Workspace& w, const JobSpec& job, int count) {
    removeTree(w.root);
    removeLogs(w.log);
    std::string error;
    if (!bench::MakeFixture(w.src(), count, w.files, error, tagsOf(job))) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    w.artists.clear();
    for (int i = 0; i < count; ++i) w.artists.push_back(bench::FixtureArtist(i, tagsOf(job)));
    fs::create_directories(w.dst());
    if (job.takenTargets) {
        for (std::size_t i = 0; i < w.files.size(); ++i) {
            std::ofstream out(w.dst() / newNameFor(job, w, i), std::ios::binary | std::ios::trunc);
            out << "taken " << i;
            if (!out.flush()) return false;
        }
    }
    syncAll(w.root);
    return true;
}

Round engineRound(Workspace& w, const JobSpec& job) {
    Round r;
    Silent ui;
    engine::RenameEngine eng(ui, w.log.string());
    const engine::RenameOptions options = optionsFor(job, destinationOf(w, job));

    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    engine::ConversionList list;
    const std::string stored = (w.src() / "").string();
    for (const auto& f : w.files) list.add(f.name, stored);
    r.listHeap = heapInUse() - heapBefore;

    r.runMemory = watchMemory([&] {
        const std::uint64_t readBefore = bytesRead(), writtenBefore = bytesWritten();
        const auto start = std::chrono::steady_clock::now();
        eng.Go(options, list);
        r.run = secondsSince(start);
        r.readBytes = bytesRead() - readBefore;
        r.writtenBytes = bytesWritten() - writtenBefore;
    });
    syncAll(w.root);
    if (job.undo) {
        r.undoMemory = watchMemory([&] {
            const auto start = std::chrono::steady_clock::now();
            eng.UndoLast();
            r.undo = secondsSince(start);
        });
    }
    r.maxRss = maxRssKB();
    // Taken targets are reported by design; anything else the engine says is worth seeing.
    if (!job.takenTargets && !ui.messages.empty())
        std::fprintf(stderr, "engine said: %s\n", ui.messages.front().c_str());
    return r;
}

// ---------------------------------------------------------------------------------------
// The floors: per file only what the job cannot do without.

constexpr std::size_t kRecord = 1288;
constexpr std::size_t kTag = 128;
// The floor's own record: what it needs to go back, in 1288 bytes.
constexpr std::size_t kChangedAt = 0, kHadTagAt = 1, kRenamedAt = 2, kOldPathAt = 3, kNewPathAt = 503,
                      kPathWidth = 499;
constexpr std::size_t kOldTagAt = 1002;
// Of a file's ID3v2 region: where its copy starts in the regions file, and the span of it the
// job changes.
constexpr std::size_t kRegionAt = 1130, kSpanAt = 1138, kSpanLengthAt = 1142;

void putPath(std::uint8_t* record, std::size_t at, const std::string& path) {
    std::memset(record + at, 0, kPathWidth);
    std::memcpy(record + at, path.data(), std::min(path.size(), kPathWidth - 1));
}

std::string getPath(const std::uint8_t* record, std::size_t at) {
    const char* p = reinterpret_cast<const char*>(record + at);
    return std::string(p, strnlen(p, kPathWidth));
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool whole(ssize_t done, std::size_t size) { return done == static_cast<ssize_t>(size); }

// Where a run puts a taken target under "Delete Existing File": the home trash, which the
// benchmark keeps in its round directory (XDG_DATA_HOME). Per file its description, made
// with O_EXCL and written, then the move into files/.
class FloorTrash {
public:
    FloorTrash() {
        const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
        fs::create_directories(trash + "/files");
        fs::create_directories(trash + "/info");
        files_ = ::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        info_ = ::open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~FloorTrash() {
        ::close(files_);
        ::close(info_);
    }
    bool takeAway(const std::string& path) {
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string text = "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-01-01T00:00:00\n";
        const int fd = ::openat(info_, (name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = whole(::write(fd, text.data(), text.size()), text.size());
        return ::close(fd) == 0 && written &&
               ::renameat2(AT_FDCWD, path.c_str(), files_, name.c_str(), RENAME_NOREPLACE) == 0;
    }

private:
    int files_ = -1, info_ = -1;
};

std::uint32_t synchsafe(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 21) | (std::uint32_t{p[1]} << 14) | (std::uint32_t{p[2]} << 7) | p[3];
}

// The frame headers of a 2.4 tag and the artist frame, read as the least a reader must: the
// start of the tag, and past a frame it does not use only what follows that frame.
bool readV2Artist(int fd, std::string& artist) {
    std::uint8_t buffer[4096];
    off_t at = 0;  // file offset of buffer[0]
    ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got < 10 || std::memcmp(buffer, "ID3", 3) != 0) return false;
    const off_t end = 10 + static_cast<off_t>(synchsafe(buffer + 6));
    for (off_t pos = 10; pos + 10 <= end;) {
        if (pos + 10 > at + got) {
            at = pos;
            got = ::pread(fd, buffer, 1024, pos);
            if (got < 10) return false;
        }
        const std::uint8_t* h = buffer + (pos - at);
        if (h[0] == 0) break;  // padding: the frames end
        const off_t size = synchsafe(h + 4);
        if (std::memcmp(h, "TPE1", 4) == 0) {
            if (pos + 10 + size > at + got) return false;
            artist.assign(reinterpret_cast<const char*>(h) + 11, static_cast<std::size_t>(size - 1));
        }
        pos += 10 + size;
    }
    return !artist.empty();
}

// Where the floor keeps the old ID3v2 regions.
fs::path regionsOf(const fs::path& log) { return log.string() + ".regions"; }

// The bytes of a region that the job's change reaches: from its first frame of a field the
// job changes (title, artist, genre) to the end of the frames, and room for the genre frame it
// adds. Past a changed frame every frame shifts, as its length changes.
void changedSpan(const std::vector<std::uint8_t>& region, std::uint32_t& at, std::uint32_t& length) {
    constexpr std::size_t kAddedFrame = 32;
    std::size_t pos = 10, first = 0;
    while (pos + 10 <= region.size() && region[pos] != 0) {
        const std::uint8_t* h = region.data() + pos;
        if (first == 0 && (std::memcmp(h, "TIT2", 4) == 0 || std::memcmp(h, "TPE1", 4) == 0 ||
                           std::memcmp(h, "TCON", 4) == 0))
            first = pos;
        pos += 10 + synchsafe(h + 4);
    }
    if (first == 0) first = std::min(pos, region.size());
    at = static_cast<std::uint32_t>(first);
    length = static_cast<std::uint32_t>(std::min(region.size(), pos + kAddedFrame) - first);
}

// Change ID3 over a file with an ID3v2 tag, at the least: open, fstat, pread of the tag
// region, its copy appended to the regions file with the bytes of the span the job changes (as
// they are written), that span written back in place, the ID3v1 tag (none in half the files:
// appended), close.
bool rewriteV2InPlace(const std::string& path, int regions, off_t& regionsEnd, std::uint8_t* record) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::uint8_t header[10];
    bool ok = ::fstat(fd, &st) == 0 && whole(::pread(fd, header, sizeof header, 0), sizeof header);
    const std::size_t size = ok ? 10 + synchsafe(header + 6) : 0;
    std::vector<std::uint8_t> region(size);
    ok = ok && whole(::pread(fd, region.data(), size, 0), size);
    std::uint32_t spanAt = 0, spanLength = 0;
    changedSpan(region, spanAt, spanLength);
    region.insert(region.end(), region.begin() + spanAt, region.begin() + spanAt + spanLength);
    ok = ok && whole(::write(regions, region.data(), region.size()), region.size());
    std::memcpy(record + kRegionAt, &regionsEnd, sizeof regionsEnd);
    std::memcpy(record + kSpanAt, &spanAt, sizeof spanAt);
    std::memcpy(record + kSpanLengthAt, &spanLength, sizeof spanLength);
    regionsEnd += static_cast<off_t>(region.size());
    ok = ok && whole(::pwrite(fd, region.data() + spanAt, spanLength, spanAt), spanLength);
    std::uint8_t* old = record + kOldTagAt;
    ok = ok && whole(::pread(fd, old, kTag, st.st_size - static_cast<off_t>(kTag)), kTag);
    const bool hasTag = std::memcmp(old, "TAG", 3) == 0;
    record[kHadTagAt] = hasTag ? 1 : 0;
    std::uint8_t tag[kTag];
    std::memcpy(tag, "TAG", 3);
    std::memset(tag + 3, ' ', kTag - 3);
    ok = ok && whole(::pwrite(fd, tag, kTag, hasTag ? st.st_size - static_cast<off_t>(kTag) : st.st_size), kTag);
    ::close(fd);
    return ok;
}

// The names of a directory, read once.
bool listNames(const fs::path& dir, std::unordered_set<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) names.emplace(e->d_name);
    ::closedir(d);
    return true;
}

// The run: where the job needs the tag, open, read the last 128 bytes, write the new tag in
// place or append it, close; where the name changes, one no-replace rename, and when the
// target is taken (known from one listing of the destination) what the chosen handling needs; where it does not,
// one stat (only regular files are handled); one record.
bool floorRun(const JobSpec& job, const std::vector<std::string>& from, const std::vector<std::string>& to,
              const fs::path& log) {
    const int logFd = ::open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (logFd < 0) return false;
    const int regions = ::open(regionsOf(log).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (regions < 0) return false;
    off_t regionsEnd = 0;
    const bool readTag = job.changeTags || job.naming == Naming::TextNumberArtist;
    std::optional<FloorTrash> trash;
    if (job.exists == Exists::Kill) trash.emplace();
    bool ok = true;
    // Where targets may be taken, the destination is listed once, as the run does, and a
    // taken name costs no rename that fails.
    std::unordered_set<std::string> taken;
    if (job.takenTargets && !to.empty()) ok = listNames(fs::path(to.front()).parent_path(), taken);
    const auto isTaken = [&](const std::string& path) {
        return job.takenTargets && taken.count(path.substr(path.rfind('/') + 1)) > 0;
    };
    std::uint8_t tag[kTag];
    std::uint8_t record[kRecord] = {};
    std::memcpy(tag, "TAG", 3);
    std::memset(tag + 3, ' ', kTag - 3);
    for (std::size_t i = 0; i < from.size(); ++i) {
        std::uint8_t* old = record + kOldTagAt;
        record[kChangedAt] = job.changeTags ? 1 : 0;
        if (job.id3v2 && job.changeTags) {
            ok = ok && rewriteV2InPlace(from[i], regions, regionsEnd, record);
        } else if (job.id3v2) {
            const int fd = ::open(from[i].c_str(), O_RDONLY | O_CLOEXEC);
            std::string artist;
            ok = ok && fd >= 0 && readV2Artist(fd, artist);
            if (fd >= 0) ::close(fd);
        } else if (readTag) {
            const int fd = ::open(from[i].c_str(), (job.changeTags ? O_RDWR : O_RDONLY) | O_CLOEXEC);
            struct stat st;
            ok = ok && fd >= 0 && ::fstat(fd, &st) == 0;
            ok = ok && whole(::pread(fd, old, kTag, st.st_size - static_cast<off_t>(kTag)), kTag);
            if (job.changeTags) {
                const bool hasTag = std::memcmp(old, "TAG", 3) == 0;
                record[kHadTagAt] = hasTag ? 1 : 0;
                if (hasTag)
                    ok = ok && whole(::pwrite(fd, tag + 3, kTag - 3, st.st_size - static_cast<off_t>(kTag - 3)),
                                     kTag - 3);
                else
                    ok = ok && whole(::pwrite(fd, tag, kTag, st.st_size), kTag);
            }
            if (fd >= 0) ::close(fd);
        }
        record[kRenamedAt] = from[i] != to[i] ? 1 : 0;
        if (from[i] == to[i] && !readTag) {
            struct stat st;
            ok = ok && ::stat(from[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
        } else if (from[i] != to[i] && (isTaken(to[i]) || !renameNoReplace(from[i], to[i]))) {
            record[kRenamedAt] = 0;
            bool roomMade = false;
            if (job.exists == Exists::Kill) {
                roomMade = trash->takeAway(to[i]);
            } else if (job.exists == Exists::Aside) {
                const std::string aside = to[i].substr(0, to[i].size() - 4) + kAside;
                roomMade = renameNoReplace(to[i], aside);
            }
            if (roomMade) {
                ok = ok && renameNoReplace(from[i], to[i]);
                record[kRenamedAt] = 1;
            }
        }
        putPath(record, kOldPathAt, from[i]);
        putPath(record, kNewPathAt, to[i]);
        ok = ok && whole(::pwrite(logFd, record, kRecord, static_cast<off_t>(i * kRecord)), kRecord);
    }
    ::close(regions);
    ::close(logFd);
    return ok;
}

// Undo: read each record, put the old tag back (or cut the appended one after checking it is
// still there), one no-replace rename back where the name changed.
bool floorUndo(const JobSpec& job, const fs::path& log) {
    const int logFd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (logFd < 0) return false;
    const int regions = ::open(regionsOf(log).c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> region, written, now;
    struct stat ls;
    bool ok = ::fstat(logFd, &ls) == 0;
    const std::size_t count = static_cast<std::size_t>(ls.st_size) / kRecord;
    std::uint8_t record[kRecord];
    for (std::size_t i = 0; i < count && ok; ++i) {
        ok = whole(::pread(logFd, record, kRecord, static_cast<off_t>(i * kRecord)), kRecord);
        const std::string oldPath = getPath(record, kOldPathAt);
        const std::string newPath = getPath(record, kNewPathAt);
        if (record[kChangedAt] == 1) {
            const int fd = ::open(newPath.c_str(), O_RDWR | O_CLOEXEC);
            struct stat st;
            ok = ok && fd >= 0 && ::fstat(fd, &st) == 0;
            if (job.id3v2 && job.changeTags) {
                // The old bytes of the span the run changed back, once the file is seen to hold
                // what the run wrote there.
                off_t regionAt = 0;
                std::uint32_t spanAt = 0, spanLength = 0;
                std::memcpy(&regionAt, record + kRegionAt, sizeof regionAt);
                std::memcpy(&spanAt, record + kSpanAt, sizeof spanAt);
                std::memcpy(&spanLength, record + kSpanLengthAt, sizeof spanLength);
                std::uint8_t header[10];
                ok = ok && regions >= 0 && whole(::pread(regions, header, sizeof header, regionAt), sizeof header);
                const std::size_t size = ok ? 10 + synchsafe(header + 6) : 0;
                region.resize(spanLength);
                written.resize(spanLength);
                now.resize(spanLength);
                ok = ok && whole(::pread(regions, region.data(), spanLength, regionAt + spanAt), spanLength) &&
                     whole(::pread(regions, written.data(), spanLength, regionAt + static_cast<off_t>(size)), spanLength) &&
                     whole(::pread(fd, now.data(), spanLength, spanAt), spanLength) && now == written &&
                     whole(::pwrite(fd, region.data(), spanLength, spanAt), spanLength);
            }
            const off_t at = st.st_size - static_cast<off_t>(kTag);
            if (record[kHadTagAt] == 1) {
                ok = ok && whole(::pwrite(fd, record + kOldTagAt, kTag, at), kTag);
            } else {
                std::uint8_t last[kTag];
                ok = ok && whole(::pread(fd, last, kTag, at), kTag) && ::ftruncate(fd, at) == 0;
            }
            if (fd >= 0) ::close(fd);
        }
        if (record[kRenamedAt] == 1) ok = ok && renameNoReplace(newPath, oldPath);
    }
    if (regions >= 0) ::close(regions);
    ::close(logFd);
    return ok;
}

Round floorRound(Workspace& w, const JobSpec& job) {
    Round r;
    std::vector<std::string> from, to;
    const fs::path destination = destinationOf(w, job);
    for (std::size_t i = 0; i < w.files.size(); ++i) {
        from.push_back((w.src() / w.files[i].name).string());
        to.push_back((destination / newNameFor(job, w, i)).string());
    }
    bool ok = true;
    r.runMemory = watchMemory([&] {
        const std::uint64_t readBefore = bytesRead(), writtenBefore = bytesWritten();
        const auto start = std::chrono::steady_clock::now();
        ok = floorRun(job, from, to, w.log);
        r.run = secondsSince(start);
        r.readBytes = bytesRead() - readBefore;
        r.writtenBytes = bytesWritten() - writtenBefore;
    });
    if (!ok) std::fprintf(stderr, "floor of %s failed: %s\n", job.run, std::strerror(errno));
    syncAll(w.root);
    if (job.undo) {
        r.undoMemory = watchMemory([&] {
            const auto start = std::chrono::steady_clock::now();
            ok = floorUndo(job, w.log);
            r.undo = secondsSince(start);
        });
        if (!ok) std::fprintf(stderr, "floor undo of %s failed: %s\n", job.run, std::strerror(errno));
    }
    r.maxRss = maxRssKB();
    return r;
}

// ---------------------------------------------------------------------------------------
// Checks (with --verify, on the warm-up round): the job did what it should.

std::size_t entriesIn(const fs::path& dir) {
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++count;
    }
    return count;
}

bool sameAsFixture(const Workspace& w, const JobSpec& job, const char* what) {
    std::size_t wrong = 0;
    const std::size_t count = entriesIn(w.src());
    for (std::size_t i = 0; i < w.files.size(); ++i) {
        bool tagged = false;
        const std::string want = bench::FixtureContent(static_cast<int>(i), tagged, tagsOf(job));
        std::ifstream in(w.src() / w.files[i].name, std::ios::binary);
        const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (have != want) ++wrong;
    }
    if (wrong != 0 || count != w.files.size()) {
        std::fprintf(stderr, "%s: %zu of %zu files differ after undo, %zu files in the source\n", what, wrong,
                     w.files.size(), count);
        return false;
    }
    return true;
}

// After a timed job: undone jobs gave every file back; the others left the directories as the
// chosen handling should.
bool jobDidItsWork(const Workspace& w, const JobSpec& job, const char* who) {
    if (job.undo) return sameAsFixture(w, job, who);
    const std::size_t n = w.files.size();
    std::size_t wantSrc = 0, wantDst = n;
    if (job.sameDirectory) wantSrc = n, wantDst = 0;
    else if (job.takenTargets && job.exists == Exists::Leave) wantSrc = n;
    else if (job.exists == Exists::Aside) wantDst = 2 * n;
    const std::size_t src = entriesIn(w.src()), dst = entriesIn(w.dst());
    if (src == wantSrc && dst == wantDst) return true;
    std::fprintf(stderr, "%s, %s: %zu files in the source and %zu in the destination, expected %zu and %zu\n", who,
                 job.run, src, dst, wantSrc, wantDst);
    return false;
}

// ---------------------------------------------------------------------------------------
// Report

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double job = 0, floor = 0;  // microseconds per file, medians
    long peakGrowthKB = 0;      // largest growth of RSS over the job, all rounds
    long maxRss = 0;
    double listBytesPerFile = 0;
    double jobRead = 0, floorRead = 0;  // bytes read per file by a run
    double jobWritten = 0, floorWritten = 0;  // ... and written
    std::vector<double> jobUs, floorUs;
};

struct Row {
    const char* name;
    int job;
    bool undo;
};

std::vector<Row> rowsOf(const std::vector<int>& jobs) {
    std::vector<Row> rows;
    for (const int j : jobs) {
        rows.push_back({kJobs[j].run, j, false});
        if (kJobs[j].undo) rows.push_back({kJobs[j].undo, j, true});
    }
    return rows;
}

bool parseJobs(const std::string& text, std::vector<int>& jobs) {
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const int j = std::atoi(text.substr(from, comma - from).c_str());
        if (j < 1 || j > kJobCount) return false;
        jobs.push_back(j - 1);
        from = comma + 1;
    }
    return !jobs.empty();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path();
    int rounds = 5;
    bool verify = false;
    std::vector<int> sizes, jobs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--verify") verify = true;
        else if (a == "--jobs" && i + 1 < argc && parseJobs(argv[++i], jobs)) continue;
        else if (std::atoi(a.c_str()) >= 1 && std::atoi(a.c_str()) <= 32767) sizes.push_back(std::atoi(a.c_str()));
        else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--rounds R] [--verify] [--jobs a,b,...] [N ...]\n", argv[0]);
            for (int j = 0; j < kJobCount; ++j) std::fprintf(stderr, "  job %d: %s\n", j + 1, kJobs[j].run);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000, 10000, 32767};
    if (jobs.empty())
        for (int j = 0; j < kJobCount; ++j) jobs.push_back(j);
    const std::vector<Row> rows = rowsOf(jobs);

    const fs::path base = dir / ("bmx-engine-bench-" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::printf("engine_bench: %s, %ld cores online, %d rounds per figure (median), after one warm-up round\n",
                base.c_str(), ::sysconf(_SC_NPROCESSORS_ONLN), rounds);
    std::printf("floor = [open, fstat, pread of the last 128 bytes, [tag pwrite], close] where the tag is used,\n"
                "        renameat2(NOREPLACE) where the name changes (taken, as one listing of the destination\n"
                "        tells: none, or renameat2 aside, or into the trash after its description\n"
                "        [openat O_EXCL, write, close], then the renameat2),\n"
                "        stat where it does not, pwrite of a 1288-byte record;\n"
                "        undo: pread record, [open, fstat, pwrite tag or pread + ftruncate, close], renameat2\n"
                "        names from ID3v2: open, pread of the tag's start and of what follows the picture\n"
                "        (frame headers, the artist), close; renameat2; the record\n"
                "        Change ID3 with ID3v2: open, fstat, pread of the tag region, its copy appended to a\n"
                "        file of old regions, the region pwritten back in place, the ID3v1 tag, close;\n"
                "        undo: the old region pread, the file's region pread and the old one pwritten back\n");

    std::map<int, std::map<int, Figures>> all;  // size -> row -> figures
    bool failed = false;
    for (const int n : sizes) {
        Workspace w;
        w.root = base / ("n" + std::to_string(n));
        // The trash of "Delete Existing File" goes with the round's files, not to the user's.
        // (An absolute path: a relative XDG_DATA_HOME is ignored, and the user's own trash used.)
        ::setenv("XDG_DATA_HOME", fs::absolute(w.root / "home").c_str(), 1);
        w.log = base / "undo.dat";
        std::map<int, Figures>& fig = all[n];

        for (int round = -1; round < rounds; ++round) {
            const bool warmUp = round < 0;
            for (const int j : jobs) {
                const JobSpec& job = kJobs[j];
                // The engine and the floor take turns going first: whatever the one before
                // leaves the file system to do (writeback, freeing blocks) falls on each alike.
                Round e, f;
                for (const bool engineNow : {round % 2 == 0, round % 2 != 0}) {
                    if (!freshCopy(w, job, n)) return 1;
                    if (engineNow) e = engineRound(w, job);
                    else f = floorRound(w, job);
                    if (warmUp && verify && !jobDidItsWork(w, job, engineNow ? "engine" : "floor")) failed = true;
                }
                if (warmUp) continue;
                const double perFile = 1e6 / n;
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    if (rows[r].job != j) continue;
                    Figures& x = fig[static_cast<int>(r)];
                    const bool u = rows[r].undo;
                    x.jobUs.push_back((u ? e.undo : e.run) * perFile);
                    x.floorUs.push_back((u ? f.undo : f.run) * perFile);
                    const Memory& m = u ? e.undoMemory : e.runMemory;
                    x.peakGrowthKB = std::max(x.peakGrowthKB, m.peak < 0 ? -1 : m.peak - m.before);
                    x.maxRss = std::max(x.maxRss, e.maxRss);
                    x.listBytesPerFile = static_cast<double>(e.listHeap) / n;
                    if (!u) {
                        x.jobRead = static_cast<double>(e.readBytes) / n;
                        x.floorRead = static_cast<double>(f.readBytes) / n;
                        x.jobWritten = static_cast<double>(e.writtenBytes) / n;
                        x.floorWritten = static_cast<double>(f.writtenBytes) / n;
                    }
                }
            }
        }
        if (verify) {
            // One more run of each renaming job, left in place to check the new names.
            for (const int j : jobs) {
                const JobSpec& job = kJobs[j];
                if (job.takenTargets) continue;
                if (!freshCopy(w, job, n)) return 1;
                Silent ui;
                engine::RenameEngine eng(ui, w.log.string());
                engine::ConversionList list;
                for (const auto& f : w.files) list.add(f.name, (w.src() / "").string());
                eng.Go(optionsFor(job, destinationOf(w, job)), list);
                std::size_t missing = 0;
                for (std::size_t i = 0; i < w.files.size(); ++i)
                    if (!fs::exists(destinationOf(w, job) / newNameFor(job, w, i))) ++missing;
                if (missing)
                    std::fprintf(stderr, "%s: %zu of %zu new names missing\n", job.run, missing, w.files.size());
                if (missing || !ui.messages.empty()) failed = true;
            }
        }
        removeTree(w.root);

        std::printf("\nN = %d files (%d with a tag), microseconds per file\n", n, (n + 1) / 2);
        std::printf("  %-50s %9s %9s %7s   %s\n", "job", "job", "floor", "ratio", "memory");
        for (std::size_t r = 0; r < rows.size(); ++r) {
            Figures& x = fig[static_cast<int>(r)];
            x.job = median(x.jobUs);
            x.floor = median(x.floorUs);
            // The ratio is the median of each round's: a job and its floor measured back to back
            // share the machine's state (writeback, other work), which moves the figures of
            // whole rounds by a third and more.
            std::vector<double> ratios;
            for (std::size_t k = 0; k < x.jobUs.size(); ++k) ratios.push_back(x.jobUs[k] / x.floorUs[k]);
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            std::printf("  %-50s %9.2f %9.2f %7.2f   rounds %.2f-%.2f, ru_maxrss %ld kB, RSS growth over the job %ld kB",
                        rows[r].name, x.job, x.floor, median(ratios), *low, *high, x.maxRss, x.peakGrowthKB);
            if (!rows[r].undo)
                std::printf(" (list %.0f B/file; read %.0f B/file, floor %.0f; written %.0f B/file, floor %.0f)",
                            x.listBytesPerFile, x.jobRead, x.floorRead, x.jobWritten, x.floorWritten);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    removeTree(base);

    if (all.size() > 1) {
        const int first = all.begin()->first, last = all.rbegin()->first;
        std::printf("\nCost per file at %d against %d files\n", last, first);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int k = static_cast<int>(r);
            std::printf("  %-50s job %.2f  floor %.2f\n", rows[r].name, all[last][k].job / all[first][k].job,
                        all[last][k].floor / all[first][k].floor);
        }
    }
    if (failed) {
        std::printf("\nverification FAILED (see above)\n");
        return 1;
    }
    return 0;
}
