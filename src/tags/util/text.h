#pragma once
// Text helpers shared by every reader, the fixes and the name memory: the one trim
// rule, lossy decoding, digests as hexadecimal text, and the leading-number rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

// The product name that reader messages insert for "{}".
inline constexpr std::string_view tags_product_name = "Zavrin";
// `pattern` with its one "{}" replaced by the product name.
std::string with_product_name(std::string_view pattern);

// True for U+0009–U+000D, U+0020, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000 and U+FEFF (not U+0085).
bool is_trim_char(char32_t c);

// Byte offset of the first character of `text` (UTF-8) not in the trim set at or after
// `from`; none when every remaining character is in it.
std::optional<std::size_t> skip_leading_space(std::string_view text, std::size_t from = 0);

// A copy without trim-set characters at both ends. Invalid UTF-8 is kept as it is.
std::string trim_owned(std::string_view text);

// The readers' names for the UTF-8 toolkit's steps (util/utf8.h).
// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::span<const std::uint8_t> bytes);
std::string lossy_utf8(std::string_view bytes);
// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);
// lossy_utf8, then trim_owned.
std::string lossy_trimmed(std::span<const std::uint8_t> bytes);
// Each byte taken as the Latin-1 character of the same number, as UTF-8.
std::string latin1_to_utf8(std::span<const std::uint8_t> bytes);
std::string latin1_to_utf8(std::string_view bytes);
// Appends the UTF-8 form of `c` (U+FFFD for a surrogate or a value above U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// The first four characters (code points) of a UTF-8 text, all of it when shorter.
std::string first_four_chars(std::string_view text);
// The texts joined with ", " (the form of a list of names, or of change keys).
std::string join_with_commas(const std::vector<std::string>& texts);
// Without trailing U+0000 characters.
std::string strip_trailing_nuls(std::string_view text);

// ASCII-only case mapping (names of comments, keys and MIME texts).
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);
// Full Unicode case mapping with the root locale.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

// Each byte as two lower-case hexadecimal digits.
std::string hex_lower(std::span<const std::uint8_t> bytes);
// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// Leading trim-set characters skipped, an optional "+" or "-", then the run of ASCII
// digits ('12/14' → 12, '3 of 10' → 3). No digit gives none; a run too long for
// 64 bits counts as the largest number.
std::optional<std::int64_t> parse_leading_number(std::string_view text);
// How readers store a number: none, 0 or negative → 0; above 2^32 − 1 → 4294967295.
std::uint32_t tag_number(std::optional<std::int64_t> number);
// parse_leading_number then tag_number.
std::uint32_t tag_number_of(std::string_view text);

}  // namespace zavrin
