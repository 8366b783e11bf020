// Numbers from text boxes and captions, read leniently: what a user types never makes an error.
#include "id3/modCode.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace id3 {

double NumericValue(std::string_view text) {
    // Blanks, tabs and line feeds do not count anywhere, even between digits ("1 2" is 12).
    std::string s;
    s.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    if (i == start || (i == start + 1 && s[start] == '.')) return 0.0;

    // from_chars ignores the locale: a decimal comma in the user's locale changes nothing.
    double value = 0.0;
    const auto result = std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    else if (result.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

bool ToInt16(double value, std::int16_t& out) {
    if (!std::isfinite(value)) return false;
    double rounded = std::round(value);  // halves away from zero ...
    if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(rounded, 2.0) != 0.0)
        rounded -= std::copysign(1.0, value);  // ... so step back to the even neighbour
    if (rounded < -32768.0 || rounded > 32767.0) return false;
    out = static_cast<std::int16_t>(rounded);
    return true;
}

}  // namespace id3
