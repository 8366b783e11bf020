#pragma once
#include <string>

namespace platform {

// Where the program's files are (help page): beside the executable in a build tree,
// <prefix>/share/brindlemoxel when installed. No trailing separator.
std::string applicationDirectory();
// A directory the undo log can be written to, created when missing.
std::string undoLogDirectory();
// The registry key of the window's per-user settings where the system keeps such settings in
// its registry: on Windows the key under which programs of this kind keep theirs, with the
// application's name last ("HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Brindlemoxel").
// Empty elsewhere: the settings file of Qt serves.
std::string settingsRegistryKey();
// The fallback location when a saved one no longer exists (the user's home directory).
std::string homeDirectory();

}  // namespace platform
