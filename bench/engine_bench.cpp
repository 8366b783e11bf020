// The rename engine over a whole collection against the least the system needs for the same
// work. For each size: a run that names files from Text + Numbers + ID3 Artist (tags kept),
// the same run with "Change ID3", and "Undo last" of each, every one next to its floor: a
// plain loop of only the system calls the job cannot do without. Each measurement starts
// from a fresh copy of the collection; the median of several rounds is printed.
//
//   engine_bench [--dir DIR] [--rounds R] [--verify] [N ...]     (N defaults to 1000 10000 32767)
#include "Fixture.h"

#include "engine/modNyttNavnMotor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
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

engine::RenameOptions runOptions(bool changeTags, const fs::path& destination) {
    engine::RenameOptions o;
    o.chkUse[0] = 1;
    o.txtText[0] = "Track";
    o.chkUse[1] = 1;
    o.optText[1] = false;
    o.optNumbers[1] = true;
    o.txtStart[1] = "1";
    o.lblIncr[1] = "1";
    o.chkUse[2] = 1;
    o.optText[2] = false;
    o.optID3[2] = true;
    o.optID3Title[2] = false;
    o.optID3Artist[2] = true;
    o.txtID3Separator = "";
    o.optExtOld = true;
    o.dirDest = destination.string();
    if (changeTags) {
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
std::string newNameFor(int i, const bench::FixtureFile& f, bool changeTags, const std::string& artist) {
    const std::string number = " " + std::to_string(i + 1);
    if (changeTags) return "Track" + number + "Various Artists.mp3";
    return "Track" + number + (f.tagged ? artist : std::string()) + ".mp3";
}

struct Round {
    double run = 0;   // seconds
    double undo = 0;  // seconds
    Memory runMemory;
    Memory undoMemory;
    long maxRss = 0;
    std::size_t listHeap = 0;  // bytes the conversion list took
};

struct Workspace {
    fs::path root;  // round directory: src/ and dst/ below it
    fs::path log;
    std::vector<bench::FixtureFile> files;
    fs::path src() const { return root / "src"; }
    fs::path dst() const { return root / "dst"; }
};

bool freshCopy(Workspace& w, int count) {
    removeTree(w.root);
    std::string error;
    if (!bench::MakeFixture(w.src(), count, w.files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    fs::create_directories(w.dst());
    syncAll(w.root);
    return true;
}

Round engineRound(Workspace& w, bool changeTags) {
    Round r;
    Silent ui;
    engine::RenameEngine eng(ui, w.log.string());
    const engine::RenameOptions options = runOptions(changeTags, w.dst());

    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    engine::ConversionList list;
    const std::string stored = (w.src() / "").string();
    for (const auto& f : w.files) list.add(f.name, stored);
    r.listHeap = heapInUse() - heapBefore;

    r.runMemory = watchMemory([&] {
        const auto start = std::chrono::steady_clock::now();
        eng.Go(options, list);
        r.run = secondsSince(start);
    });
    syncAll(w.root);
    r.undoMemory = watchMemory([&] {
        const auto start = std::chrono::steady_clock::now();
        eng.UndoLast();
        r.undo = secondsSince(start);
    });
    r.maxRss = maxRssKB();
    if (!ui.messages.empty()) std::fprintf(stderr, "engine said: %s\n", ui.messages.front().c_str());
    return r;
}

// ---------------------------------------------------------------------------------------
// The floors: per file only what the job cannot do without.

constexpr std::size_t kRecord = 1288;
constexpr std::size_t kTag = 128;
// The floor's own record: what it needs to go back, in 1288 bytes.
constexpr std::size_t kChangedAt = 0, kHadTagAt = 1, kOldPathAt = 2, kNewPathAt = 502, kPathWidth = 500;
constexpr std::size_t kOldTagAt = 1002;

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

// The run: read the last 128 bytes (the name takes the artist), write the tag in place or
// append it when the job changes tags, one no-replace rename, one record.
bool floorRun(const std::vector<std::string>& from, const std::vector<std::string>& to, const fs::path& log,
              bool changeTags) {
    const int logFd = ::open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (logFd < 0) return false;
    bool ok = true;
    std::uint8_t tag[kTag];
    std::uint8_t record[kRecord] = {};
    std::memcpy(tag, "TAG", 3);
    std::memset(tag + 3, ' ', kTag - 3);
    for (std::size_t i = 0; i < from.size(); ++i) {
        const int fd = ::open(from[i].c_str(), (changeTags ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        struct stat st;
        ok = ok && fd >= 0 && ::fstat(fd, &st) == 0;
        std::uint8_t* old = record + kOldTagAt;
        ok = ok && whole(::pread(fd, old, kTag, st.st_size - static_cast<off_t>(kTag)), kTag);
        record[kChangedAt] = changeTags ? 1 : 0;
        if (changeTags) {
            const bool hasTag = std::memcmp(old, "TAG", 3) == 0;
            record[kHadTagAt] = hasTag ? 1 : 0;
            if (hasTag)
                ok = ok && whole(::pwrite(fd, tag + 3, kTag - 3, st.st_size - static_cast<off_t>(kTag - 3)), kTag - 3);
            else
                ok = ok && whole(::pwrite(fd, tag, kTag, st.st_size), kTag);
        }
        if (fd >= 0) ::close(fd);
        ok = ok && renameNoReplace(from[i], to[i]);
        putPath(record, kOldPathAt, from[i]);
        putPath(record, kNewPathAt, to[i]);
        ok = ok && whole(::pwrite(logFd, record, kRecord, static_cast<off_t>(i * kRecord)), kRecord);
    }
    ::close(logFd);
    return ok;
}

// Undo: read each record, put the old tag back (or cut the appended one after checking it is
// still there), one no-replace rename back.
bool floorUndo(const fs::path& log) {
    const int logFd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (logFd < 0) return false;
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
            const off_t at = st.st_size - static_cast<off_t>(kTag);
            if (record[kHadTagAt] == 1) {
                ok = ok && whole(::pwrite(fd, record + kOldTagAt, kTag, at), kTag);
            } else {
                std::uint8_t last[kTag];
                ok = ok && whole(::pread(fd, last, kTag, at), kTag) && ::ftruncate(fd, at) == 0;
            }
            if (fd >= 0) ::close(fd);
        }
        ok = ok && renameNoReplace(newPath, oldPath);
    }
    ::close(logFd);
    return ok;
}

Round floorRound(Workspace& w, bool changeTags, const std::vector<std::string>& artists) {
    Round r;
    std::vector<std::string> from, to;
    for (std::size_t i = 0; i < w.files.size(); ++i) {
        from.push_back((w.src() / w.files[i].name).string());
        to.push_back((w.dst() / newNameFor(static_cast<int>(i), w.files[i], changeTags, artists[i])).string());
    }
    bool ok = true;
    r.runMemory = watchMemory([&] {
        const auto start = std::chrono::steady_clock::now();
        ok = floorRun(from, to, w.log, changeTags);
        r.run = secondsSince(start);
    });
    if (!ok) std::fprintf(stderr, "floor run failed: %s\n", std::strerror(errno));
    syncAll(w.root);
    r.undoMemory = watchMemory([&] {
        const auto start = std::chrono::steady_clock::now();
        ok = floorUndo(w.log);
        r.undo = secondsSince(start);
    });
    if (!ok) std::fprintf(stderr, "floor undo failed: %s\n", std::strerror(errno));
    r.maxRss = maxRssKB();
    return r;
}

// ---------------------------------------------------------------------------------------
// Checks (with --verify, after the warm-up): the job did what it should.

bool sameAsFixture(const Workspace& w, const char* what) {
    std::size_t wrong = 0, count = 0;
    for (const auto& e : fs::directory_iterator(w.src())) {
        (void)e;
        ++count;
    }
    for (std::size_t i = 0; i < w.files.size(); ++i) {
        bool tagged = false;
        const std::string want = bench::FixtureContent(static_cast<int>(i), tagged);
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

// The artist each file's tag holds, as the name takes it.
std::vector<std::string> fixtureArtists(const Workspace& w) {
    std::vector<std::string> artists;
    for (std::size_t i = 0; i < w.files.size(); ++i) {
        bool tagged = false;
        const std::string content = bench::FixtureContent(static_cast<int>(i), tagged);
        std::string artist;
        if (tagged) {
            artist = content.substr(content.size() - 95, 30);
            artist = artist.substr(0, artist.find('\0'));
            artist = artist.substr(0, artist.find_last_not_of(' ') + 1);
        }
        artists.push_back(artist);
    }
    return artists;
}

bool destinationHolds(const Workspace& w, const std::vector<std::string>& names) {
    std::size_t missing = 0;
    for (const auto& n : names)
        if (!fs::exists(w.dst() / n)) ++missing;
    if (missing) std::fprintf(stderr, "%zu of %zu new names missing in the destination\n", missing, names.size());
    return missing == 0;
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
};

enum Job { RunKept, UndoKept, RunChanged, UndoChanged, kJobs };
const char* const kJobNames[kJobs] = {"run, tags kept", "undo of it", "run, Change ID3", "undo of it"};

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path();
    int rounds = 5;
    bool verify = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--verify") verify = true;
        else if (std::atoi(a.c_str()) >= 1 && std::atoi(a.c_str()) <= 32767) sizes.push_back(std::atoi(a.c_str()));
        else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--rounds R] [--verify] [N ...]\n", argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000, 10000, 32767};

    const fs::path base = dir / ("bmx-engine-bench-" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::printf("engine_bench: %s, %ld cores online, %d rounds per figure (median), after one warm-up round\n",
                base.c_str(), ::sysconf(_SC_NPROCESSORS_ONLN), rounds);
    std::printf("floor = open, fstat, pread of the last 128 bytes, [tag pwrite], close, renameat2(NOREPLACE),\n"
                "        pwrite of a 1288-byte record; undo: pread record, [open, fstat, pwrite tag or\n"
                "        pread + ftruncate, close], renameat2(NOREPLACE)\n");

    std::map<int, Figures[kJobs]> all;
    bool failed = false;
    for (const int n : sizes) {
        Workspace w;
        w.root = base / ("n" + std::to_string(n));
        w.log = base / "undo.dat";
        std::vector<double> jobUs[kJobs], floorUs[kJobs];
        Figures* fig = all[n];
        std::vector<std::string> artists;

        for (int round = -1; round < rounds; ++round) {
            const bool warmUp = round < 0;
            for (const bool changeTags : {false, true}) {
                const int runJob = changeTags ? RunChanged : RunKept;
                if (!freshCopy(w, n)) return 1;
                if (artists.empty()) artists = fixtureArtists(w);
                const Round e = engineRound(w, changeTags);
                if (warmUp && verify && !sameAsFixture(w, kJobNames[runJob])) failed = true;
                if (!freshCopy(w, n)) return 1;
                const Round f = floorRound(w, changeTags, artists);
                if (warmUp && verify && !sameAsFixture(w, "floor")) failed = true;
                if (warmUp) continue;
                const double perFile = 1e6 / n;
                jobUs[runJob].push_back(e.run * perFile);
                jobUs[runJob + 1].push_back(e.undo * perFile);
                floorUs[runJob].push_back(f.run * perFile);
                floorUs[runJob + 1].push_back(f.undo * perFile);
                for (const int j : {runJob, runJob + 1}) {
                    const Memory& m = j == runJob ? e.runMemory : e.undoMemory;
                    fig[j].peakGrowthKB = std::max(fig[j].peakGrowthKB, m.peak < 0 ? -1 : m.peak - m.before);
                    fig[j].maxRss = std::max(fig[j].maxRss, e.maxRss);
                    fig[j].listBytesPerFile = static_cast<double>(e.listHeap) / n;
                }
            }
        }
        if (verify) {
            // One more run of each kind, left in place to check the new names.
            for (const bool changeTags : {false, true}) {
                if (!freshCopy(w, n)) return 1;
                Silent ui;
                engine::RenameEngine eng(ui, w.log.string());
                engine::ConversionList list;
                for (const auto& f : w.files) list.add(f.name, (w.src() / "").string());
                eng.Go(runOptions(changeTags, w.dst()), list);
                std::vector<std::string> names;
                for (std::size_t i = 0; i < w.files.size(); ++i)
                    names.push_back(newNameFor(static_cast<int>(i), w.files[i], changeTags, artists[i]));
                if (!destinationHolds(w, names) || !ui.messages.empty()) failed = true;
            }
        }
        removeTree(w.root);

        std::printf("\nN = %d files (%d with a tag), microseconds per file\n", n, (n + 1) / 2);
        std::printf("  %-18s %9s %9s %7s   %s\n", "job", "job", "floor", "ratio", "memory");
        for (int j = 0; j < kJobs; ++j) {
            fig[j].job = median(jobUs[j]);
            fig[j].floor = median(floorUs[j]);
            std::printf("  %-18s %9.2f %9.2f %7.2f   ru_maxrss %ld kB, RSS growth over the job %ld kB",
                        kJobNames[j], fig[j].job, fig[j].floor, fig[j].job / fig[j].floor, fig[j].maxRss,
                        fig[j].peakGrowthKB);
            if (j == RunKept || j == RunChanged)
                std::printf(" (list %.0f B/file)", fig[j].listBytesPerFile);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    removeTree(base);

    if (all.size() > 1) {
        const int first = all.begin()->first, last = all.rbegin()->first;
        std::printf("\nCost per file at %d against %d files\n", last, first);
        for (int j = 0; j < kJobs; ++j)
            std::printf("  %-18s job %.2f  floor %.2f\n", kJobNames[j], all[last][j].job / all[first][j].job,
                        all[last][j].floor / all[first][j].floor);
    }
    if (failed) {
        std::printf("\nverification FAILED (see above)\n");
        return 1;
    }
    return 0;
}
