#pragma once
// Internal to the POSIX platform layer: %XX escapes, as the registry store and the trash's
// descriptions write bytes they may not hold as they are.
#include <string>

namespace platform::posix {

// Every byte for which escaped() is true as %XX (upper-case hex digits).
std::string percentEscaped(const std::string& text, bool (*escaped)(unsigned char));
// The bytes back; false for a % not followed by two hex digits.
bool percentUnescaped(const std::string& text, std::string& out);

}  // namespace platform::posix
