#pragma once
// Volumes of their own for tests that need one: a small tmpfs that fills up, and an exFAT
// image mounted through FUSE (each spelling of a name gets its own inode there). Both need
// root; where mounting is not possible, ok() is false and why() says what was missing.
#ifndef _WIN32

#include "support/TempDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace mountdetail {

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::string output(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
        ::pclose(p);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

inline bool onPath(const std::string& program) { return run("command -v " + program); }

}  // namespace mountdetail

class Mount {
public:
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return point_; }
    std::string stored() const { return (point_ / "").string(); }
    std::string file(const std::string& name) const { return (point_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream out(point_ / name, std::ios::binary);
        out << content;
    }
    // Every regular file, hidden ones included, by name as the volume lists it.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(point_))
            if (e.is_regular_file())
                files[std::filesystem::relative(e.path(), point_).generic_string()] = TempDir::readFile(e.path());
        return files;
    }

protected:
    Mount() : point_(base_.mkdir("mnt")) {
        if (::geteuid() != 0) why_ = "mounting a volume needs root";
    }
    ~Mount() {
        if (mounted_ && ::umount2(point_.c_str(), 0) != 0) ::umount2(point_.c_str(), MNT_DETACH);
    }

    // FUSE and the programs are there; otherwise why() says what is missing.
    bool fuseWith(std::initializer_list<const char*> programs, const char* packages) {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "no usable /dev/fuse";
            return false;
        }
        for (const char* program : programs) {
            if (!mountdetail::onPath(program)) {
                why_ = std::string(program) + " is not installed (packages " + packages + ")";
                return false;
            }
        }
        return true;
    }
    // An image file of 16 MB with a file system made by mkfs; empty when that failed.
    std::string image(const std::string& name, const std::string& mkfs) {
        const std::string path = base_.file(name);
        if (mountdetail::run("truncate -s 16M '" + path + "'") && mountdetail::run(mkfs + " '" + path + "'")) return path;
        why_ = mkfs + " could not make an image";
        return {};
    }

    TempDir base_;
    std::filesystem::path point_;
    bool mounted_ = false;
    std::string why_;
};

// A tmpfs of the given size: a copy onto it that does not fit fails with ENOSPC.
class TmpfsMount : public Mount {
public:
    explicit TmpfsMount(std::size_t bytes) {
        if (!why_.empty()) return;
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", point_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) why_ = "mount -t tmpfs failed: " + std::string(std::strerror(errno));
    }
};

// An exFAT file system in an image file, on a loop device, mounted with exfat-fuse.
class ExfatMount : public Mount {
public:
    ExfatMount() {
        if (!why_.empty() || !fuseWith({"mkfs.exfat", "mount.exfat-fuse", "losetup"}, "exfatprogs, exfat-fuse")) return;
        const std::string image = this->image("exfat.img", "mkfs.exfat");
        if (image.empty()) return;
        loop_ = mountdetail::output("losetup --find --show '" + image + "' 2>/dev/null");
        if (loop_.empty()) {
            why_ = "no loop device could be set up (losetup --find)";
            return;
        }
        mounted_ = mountdetail::run("mount.exfat-fuse '" + loop_ + "' '" + point_.string() + "'");
        if (!mounted_) why_ = "mount.exfat-fuse " + loop_ + " failed";
    }
    ~ExfatMount() {
        if (mounted_ && ::umount2(point_.c_str(), 0) != 0) ::umount2(point_.c_str(), MNT_DETACH);
        mounted_ = false;
        if (!loop_.empty()) mountdetail::run("losetup -d '" + loop_ + "'");
    }

private:
    std::string loop_;
};

// A FAT file system in an image file, mounted with fusefat (no chmod there: ENOSYS).
class FatMount : public Mount {
public:
    FatMount() {
        if (!why_.empty() || !fuseWith({"mkfs.vfat", "fusefat"}, "dosfstools, fusefat")) return;
        const std::string image = this->image("fat.img", "mkfs.vfat");
        if (image.empty()) return;
        mounted_ = mountdetail::run("fusefat -o rw+ '" + image + "' '" + point_.string() + "'");
        if (!mounted_) why_ = "fusefat could not mount the image";
    }
};

// A directory of its own mounted at another place, as a volume there (a bind mount).
class BindMount : public Mount {
public:
    BindMount() {
        if (!why_.empty()) return;
        source_ = base_.mkdir("source");
        mounted_ = ::mount(source_.c_str(), point_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!mounted_) why_ = "mount --bind failed: " + std::string(std::strerror(errno));
    }
    // Taken away while the test looks on.
    void unmount() {
        if (mounted_ && ::umount2(point_.c_str(), 0) == 0) mounted_ = false;
    }

private:
    std::filesystem::path source_;
};

// A directory nothing can be made or renamed in: for root, whom permissions do not stop, a
// read-only tmpfs; for anyone else a directory without write permission. why() is the reason
// the system gives.
class UnwritableDirectory {
public:
    UnwritableDirectory() : point_(base_.mkdir("locked")) {
        if (::geteuid() == 0) {
            mounted_ = ::mount("tmpfs", point_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            ok_ = mounted_;
            why_ = "read-only file system";
        } else {
            ok_ = ::chmod(point_.c_str(), 0555) == 0;
            why_ = "permission denied";
        }
    }
    ~UnwritableDirectory() {
        if (mounted_ && ::umount2(point_.c_str(), 0) != 0) ::umount2(point_.c_str(), MNT_DETACH);
        ::chmod(point_.c_str(), 0755);
    }
    UnwritableDirectory(const UnwritableDirectory&) = delete;
    UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return point_; }

private:
    TempDir base_;
    std::filesystem::path point_;
    bool mounted_ = false;
    bool ok_ = false;
    std::string why_;
};

}  // namespace testsupport

#endif
