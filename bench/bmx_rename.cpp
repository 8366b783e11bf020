// bmx_rename: what GO does, from the command line, so that a whole run can be timed as one
// process beside mmv and perl rename. Every file of SRC goes into the conversion list in name
// order (as "-->>" puts a listing there) and is renamed into DST as "Track" plus a running
// number (or, with --old-name, under its old name; with --track-old, as "Track " and its old
// name, the names mmv makes of "Track #1"), extension kept.
//
//   bmx_rename [--log FILE] [--exists leave|kill|aside] [--change-id3] [--old-name|--track-old] SRC DST
//   bmx_rename [--log FILE] --undo
#include "NameParts.h"

#include "engine/modNyttNavnMotor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Console : engine::UserInterface {
    int messages = 0;
    void showMessage(const std::string& text) override {
        ++messages;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void setBusy(bool) override {}
    void refreshSourceList() override {}
    void setUndoEnabled(bool) override {}
};

// A listed name: where it is in the buffer of names, and its first bytes as a number that
// orders as they do (unsigned, zero past the end), so that most comparisons of the sort end
// there, without reading the names.
constexpr std::size_t kHeadBytes = 8;
struct Listed {
    std::uint64_t head;
    std::uint32_t offset;
    std::uint32_t length;
};

std::uint64_t headOf(std::string_view name) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < kHeadBytes; ++i)
        head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return head;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--log FILE] [--exists leave|kill|aside] [--change-id3] [--old-name|--track-old] SRC DST\n"
                 "       %s [--log FILE] --undo\n",
                 self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string log = (fs::temp_directory_path() / "bmx_rename-undo.dat").string();
    std::string exists = "leave";
    bool changeTags = false, undo = false, oldName = false, trackOld = false;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--log" && i + 1 < argc) log = argv[++i];
        else if (a == "--exists" && i + 1 < argc) exists = argv[++i];
        else if (a == "--change-id3") changeTags = true;
        else if (a == "--undo") undo = true;
        else if (a == "--old-name") oldName = true;
        else if (a == "--track-old") trackOld = true;
        else if (!a.empty() && a[0] != '-') dirs.push_back(a);
        else return usage(argv[0]);
    }
    if (exists != "leave" && exists != "kill" && exists != "aside") return usage(argv[0]);
    if (undo != dirs.empty()) return usage(argv[0]);

    Console ui;
    engine::RenameEngine eng(ui, log);
    if (undo) {
        eng.UndoLast();
        return ui.messages == 0 ? 0 : 1;
    }

    engine::RenameOptions o;
    if (oldName) {
        bench::useOldName(o, 0);
    } else if (trackOld) {
        bench::useText(o, 0, "Track ");
        bench::useOldName(o, 1);
    } else {
        bench::useText(o, 0, "Track");
        bench::useCounter(o, 1);
    }
    o.optExistingLeave = exists == "leave";
    o.optExistingKill = exists == "kill";
    o.optExistingRename = exists == "aside";
    if (changeTags) {
        o.optID3Keep = false;
        o.optID3Change = true;
        o.chkID3ChangeArtist = 1;
        o.txtID3NewArtist = "Various Artists";
    }
    o.dirDest = fs::absolute(dirs[1]).lexically_normal().string();

    // Listed with readdir, as the peers list: std::filesystem builds a whole path for every
    // entry, which cost more than GO's own work on a file whose name is taken. The names go
    // into one buffer, not a string each, and are put in byte order there.
    std::string buffer;
    std::vector<Listed> listed;
    DIR* d = ::opendir(dirs[0].c_str());
    if (!d) {
        std::fprintf(stderr, "%s: %s\n", dirs[0].c_str(), std::strerror(errno));
        return 1;
    }
    while (const dirent* e = ::readdir(d)) {
        struct stat st;
        const bool regular = e->d_type == DT_REG ||
                             (e->d_type == DT_UNKNOWN && ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISREG(st.st_mode));
        if (!regular) continue;
        const std::string_view name(e->d_name);
        listed.push_back({headOf(name), static_cast<std::uint32_t>(buffer.size()), static_cast<std::uint32_t>(name.size())});
        buffer.append(name);
    }
    ::closedir(d);
    std::sort(listed.begin(), listed.end(), [&buffer](const Listed& a, const Listed& b) {
        if (a.head != b.head) return a.head < b.head;
        // The same first bytes: the rest decides, then the length (a name before its longer ones).
        const std::size_t common = std::min(a.length, b.length);
        const int order = common <= kHeadBytes ? 0
                                               : std::memcmp(buffer.data() + a.offset + kHeadBytes,
                                                             buffer.data() + b.offset + kHeadBytes, common - kHeadBytes);
        return order != 0 ? order < 0 : a.length < b.length;
    });
    const std::string stored = engine::StoredDirectory(fs::absolute(dirs[0]).lexically_normal().string());
    engine::ConversionList list;
    list.reserve(listed.size());
    for (const Listed& n : listed)
        if (list.add(std::string_view(buffer.data() + n.offset, n.length), stored) == engine::ConversionList::AddResult::Full)
            break;
    eng.Go(o, list);
    // Taken targets are reported by design in the "every target taken" jobs: not a failure.
    return 0;
}
