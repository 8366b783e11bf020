#pragma once
// UTF-8 decoding and encoding shared by the code-page conversions of both platforms.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// One code point from text at i; advances i. An ill-formed sequence consumes its longest
// well-formed start (at least one byte) and gives kInvalid, so each broken sequence counts once.
char32_t next(std::string_view text, std::size_t& i);
void append(std::string& out, char32_t codePoint);

}  // namespace platform::utf8
