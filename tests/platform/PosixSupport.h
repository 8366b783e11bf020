#pragma once
// Helpers of the POSIX-only platform tests: raw extended attributes, modes, a second
// temporary directory on another file system.
#ifndef _WIN32

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace posixtest {

namespace fs = std::filesystem;

inline std::optional<std::string> getXattr(const std::string& path, const char* name) {
    char buffer[4096];
    const ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

inline void setXattr(const std::string& path, const char* name, const std::string& value) {
    ASSERT_EQ(::setxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << path << " " << name;
}

// Whether the directory's file system keeps user extended attributes.
inline bool userXattrs(const fs::path& dir) {
    const std::string probe = (dir / ".xattr-probe").string();
    { std::FILE* f = std::fopen(probe.c_str(), "w"); if (f) std::fclose(f); }
    const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    ::unlink(probe.c_str());
    return ok;
}

inline mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

inline dev_t deviceOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_dev;
}

// "30 78 00": bytes from hex pairs, blanks ignored.
inline std::string bytes(const std::string& hex) {
    std::string out;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

// A fresh directory below a given root (another file system than the TempDir's).
class DirUnder {
public:
    explicit DirUnder(const fs::path& root) {
        static std::atomic<unsigned> counter{0};
        path_ = root / ("bmx-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        fs::create_directories(path_, ec);
        ok_ = !ec;
    }
    ~DirUnder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    DirUnder(const DirUnder&) = delete;
    DirUnder& operator=(const DirUnder&) = delete;
    bool ok() const { return ok_; }
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << content;
    }
    // Every regular file below, hidden ones included, by relative path.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(path_))
            if (e.is_regular_file())
                files[fs::relative(e.path(), path_).generic_string()] = testsupport::TempDir::readFile(e.path());
        return files;
    }

private:
    fs::path path_;
    bool ok_ = false;
};

}  // namespace posixtest

#endif
