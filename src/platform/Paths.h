#pragma once
// Absolute directory paths as the browsers hold them: "/music/rock" on POSIX, "C:\music\rock"
// on Windows (where "/" is taken as a separator on input too). No trailing separator except
// at a root ("/", "C:\"). Paths are byte strings like every path of the platform layer.
#include <string>
#include <vector>

namespace platform {

// "." and ".." resolved, doubled and trailing separators dropped, the drive letter in capitals.
// Empty when the path is not absolute (also a UNC path "\\server\share": not supported).
std::string normalPath(const std::string& path);

// One level of a normal path, from the root down: what a browser shows and where it leads.
struct PathLevel {
    std::string name;  // the root itself ("/", "C:\"), else one directory's name
    std::string path;  // the normal path of that level
};
// The root first, the path itself last.
std::vector<PathLevel> pathLevels(const std::string& normal);

// A directory's entry: the separator only where the directory does not end with one.
std::string joinPath(const std::string& directory, const std::string& name);

// The last place to stand when nothing else can be read: "/", or the system drive's root.
std::string systemRoot();
// The process's working directory in normal form; empty when it cannot be told.
std::string currentDirectory();

}  // namespace platform
