#pragma once
// The user.DOSATTRIB extended attribute as Samba (and Wine, and others after them) store it:
// either the text "0x22" (NUL-terminated), or a text prefix followed by an NDR-encoded
// structure whose version decides where the attribute word sits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dosattrib {

// The attribute word of a value; nullopt when the value is in no form we know.
std::optional<std::uint32_t> parse(std::string_view value);

// The value with the bits under mask replaced by those of bits, keeping everything else
// another program stored there (the value itself where those bits are as asked, and the
// text form with or without its NUL as it came); nullopt when the value is in no form we know.
std::optional<std::string> withAttributes(std::string_view value, std::uint32_t mask, std::uint32_t bits);

// A fresh value in the text form, "0x22" with its NUL as Samba writes it.
std::string textForm(std::uint32_t attributes);

}  // namespace platform::dosattrib
