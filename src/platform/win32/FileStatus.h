#pragma once
// Internal to the Windows platform layer: fileStatus without the test hook, for callers that
// asked it already.
#include "platform/Files.h"

#include <string>

namespace platform::win32 {

// The entry itself (a link as the link), by its wide path; path names it in errors.
Error statusOf(const std::wstring& wide, const std::string& path, FileStatus& status);

}  // namespace platform::win32
