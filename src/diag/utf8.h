#pragma once
// Small UTF-8 helpers for diagnostics texts: validity, repair, scalar counts and
// the Unicode classes that redaction speaks of.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavrin::diag_utf8 {

bool is_valid(std::string_view s);
// Every invalid sequence replaced by U+FFFD.
std::string repaired(std::string_view s);
// The scalar value at byte i (i < size) and its length; an invalid byte reads as
// U+FFFD of length 1.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t* length);
// The scalar value ending right before byte i (i > 0).
char32_t decode_before(std::string_view s, std::size_t i);
// Byte length of the first `count` scalar values (all of s when it has fewer).
std::size_t prefix_bytes(std::string_view s, std::size_t count);
std::size_t scalar_count(std::string_view s);
// Alphabetic, or general category Nd, Nl or No.
bool is_letter_or_digit(char32_t c);
bool is_white_space(char32_t c);
// True when byte i starts a character (or is the end of s).
bool is_boundary(std::string_view s, std::size_t i);

}  // namespace zavrin::diag_utf8
