#pragma once
// A fresh temporary directory per test, and whole-directory snapshots (relative path ->
// content) so that a lost or overwritten file cannot hide.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() /
                ("bmx-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        makeWritable(path_);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    // The directory as the engine stores it: ending with the separator.
    std::string stored() const { return (path_ / "").string(); }
    std::string file(const std::string& name) const { return (path_ / utf8(name)).string(); }

    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((path_ / utf8(name)).parent_path());
        std::ofstream out(path_ / utf8(name), std::ios::binary);
        out << content;
    }
    std::string read(const std::string& name) const { return readFile(path_ / utf8(name)); }
    fs::path mkdir(const std::string& name) const {
        fs::create_directories(path_ / utf8(name));
        return path_ / utf8(name);
    }

    // Names are UTF-8, as the platform layer takes them; the Windows std::filesystem does not
    // read a plain std::string as UTF-8. On POSIX the bytes stay as they are.
    static fs::path utf8(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every regular file below the directory, by relative path with '/' separators.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(path_)) {
            if (e.is_regular_file()) {
                // UTF-8, as names are given: generic_string() is the ANSI code page on Windows.
                const std::u8string name = fs::relative(e.path(), path_).generic_u8string();
                files[std::string(name.begin(), name.end())] = readFile(e.path());
            }
        }
        return files;
    }

private:
    static void makeWritable(const fs::path& root) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::path path_;
};

}  // namespace testsupport
