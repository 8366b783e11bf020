#pragma once
// Internal to the Windows platform layer: paths and texts cross our API as UTF-8 and the
// Win32 API as UTF-16.
#include "platform/Error.h"

#include <string>
#include <string_view>

namespace platform::win32 {

// Strict: false for text that is not well-formed UTF-8, which no file name can be.
bool toWide(std::string_view utf8, std::wstring& wide);
// Each ill-formed sequence becomes one U+FFFD (its longest well-formed start, at least a byte).
std::wstring toWideLossy(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view wide);

// The wide form of a path for a W function; 52 when the path cannot be one.
Error widePath(const std::string& path, std::wstring& wide);
// GetLastError of the call just failed, in our numbering, naming the path.
Error lastError(const std::string& path);

}  // namespace platform::win32
