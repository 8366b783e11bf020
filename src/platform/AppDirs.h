#pragma once
#include <string>

namespace platform {

// Where the program's files are (help page): beside the executable in a build tree,
// <prefix>/share/brindlemoxel when installed. No trailing separator.
std::string applicationDirectory();
// A directory the undo log can be written to, created when missing.
std::string undoLogDirectory();
// The fallback location when a saved one no longer exists (the user's home directory).
std::string homeDirectory();

}  // namespace platform
