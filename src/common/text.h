// Text helpers shared by every subsystem.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::text {

// Copies `bytes`, replacing every ill-formed UTF-8 sequence with U+FFFD (maximal subparts, as WHATWG).
std::string lossy_utf8(std::string_view bytes);

// A path as text for the page: its native bytes with ill-formed characters replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& p);

bool is_valid_utf8(std::string_view bytes);

// ASCII-only lower case (for protocol tokens, header names).
std::string ascii_lower(std::string_view s);

// Full Unicode lower case of UTF-8 text (ill-formed bytes become U+FFFD first).
std::string unicode_lower(std::string_view utf8);

// The number of code points of well-formed UTF-8 text.
size_t char_count(std::string_view utf8);

// The first `n` code points of well-formed UTF-8 text (all of it when it is shorter).
std::string_view first_chars(std::string_view utf8, size_t n);

// The pieces of `s` between each `sep` (an empty `s` is one empty piece).
std::vector<std::string_view> split(std::string_view s, char sep);

// Trims ASCII and Unicode White_Space at both ends.
std::string_view trim(std::string_view s);

// An unsigned 32-bit decimal number: an optional "+" then one or more ASCII digits, nothing else, no
// overflow.
std::optional<uint32_t> parse_u32(std::string_view s);

}  // namespace tarvik::text
