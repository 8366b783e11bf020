#pragma once
// Directory listings for the file selectors. Names are the file system's bytes (UTF-8 on
// Windows), sorted by those bytes; dot-files and hidden entries are left out.
#include "platform/Error.h"

#include <string>
#include <vector>

namespace platform {

// The regular files of a directory (a link counts when it leads to a regular file).
Error listFiles(const std::string& directory, std::vector<std::string>& names);
// The subdirectories of a directory, without "." and "..".
Error listSubdirectories(const std::string& directory, std::vector<std::string>& names);
// True when the path is a directory that can be listed.
bool isReadableDirectory(const std::string& path);
// Whether files can be made and renamed in a directory. False only when the system refuses
// it (permission, a read-only volume); why then says so in a few words, "permission denied".
// A directory that is not there counts as writable here: the steps that need it say so.
bool canWriteInto(const std::string& directory, std::string& why);

}  // namespace platform
