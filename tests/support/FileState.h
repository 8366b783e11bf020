#pragma once
// Everything a run could change of the entries below a directory, by relative path: what
// each is, its bytes or where a link leads, and its attributes (on POSIX: mode, owner, group
// and user.DOSATTRIB, on Windows the attribute value). A lost, moved, rewritten or
// re-attributed entry cannot hide in a comparison of two of them.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <map>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace testsupport {

using FileState = std::map<std::string, std::string>;

inline std::string describeEntry(const std::filesystem::path& p) {
    namespace fs = std::filesystem;
    std::string what;
    const fs::file_status status = fs::symlink_status(p);
    if (fs::is_symlink(status)) what = "link to " + fs::read_symlink(p).string();
    else if (fs::is_directory(status)) what = "directory";
    else if (fs::is_regular_file(status)) what = "file [" + TempDir::readFile(p) + "]";
    else what = "other";
#ifndef _WIN32
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0)
        what += " mode " + std::to_string(st.st_mode & 07777) + " owner " + std::to_string(st.st_uid) + ":" +
                std::to_string(st.st_gid);
    char value[512];
    const ssize_t n = ::lgetxattr(p.c_str(), "user.DOSATTRIB", value, sizeof value);
    what += n < 0 ? std::string(" no DOSATTRIB") : " DOSATTRIB [" + std::string(value, static_cast<std::size_t>(n)) + "]";
#else
    std::uint16_t attributes = 0;
    if (fs::is_regular_file(status) && !platform::getAttributes(p.string(), attributes))
        what += " attributes " + std::to_string(attributes);
#endif
    return what;
}

inline FileState fileState(const std::filesystem::path& root) {
    FileState state;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        state[std::filesystem::relative(e.path(), root).generic_string()] = describeEntry(e.path());
    return state;
}

}  // namespace testsupport
