#include "platform/Files.h"

#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {

// Windows volumes take names that differ only in letter case for one name, and a file keeps
// one identity under every spelling.
bool ignoresCase(const std::string&) { return true; }

std::string foldCase(const std::string& name) {
    std::wstring wide = win32::toWideLossy(name);
    if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return win32::toUtf8(wide);
}

}  // namespace platform
