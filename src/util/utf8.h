#pragma once
// The one UTF-8 toolkit every module uses: stepping between characters, validity,
// lossy repair, case mapping with ICU's root locale (never the process locale),
// the Unicode classes the text rules speak of, and percent-encoding.
// All positions are byte offsets; an invalid byte counts as one character (U+FFFD).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin::utf8 {

inline constexpr char32_t replacement = U'\uFFFD';

bool is_valid(std::string_view s);
// Every invalid sequence replaced by U+FFFD.
std::string repaired(std::string_view s);
std::string repaired(std::span<const std::uint8_t> bytes);

// The scalar value at byte i (i < size) and its length; an invalid byte reads as
// U+FFFD of length 1.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t* length);
// Every scalar value of s in order; an invalid byte reads as U+FFFD.
std::vector<char32_t> code_points(std::string_view s);
// The scalar value at byte i (i < size), moving i past it; invalid reads as U+FFFD.
char32_t next(std::string_view s, std::size_t& i);
// The scalar value at byte i, moving i past it; an invalid sequence gives -1 (the
// decoder's own answer, for rules that treat invalid bytes apart).
std::int32_t next_raw(std::string_view s, std::size_t& i);
// The scalar value ending right before byte i (i > 0).
char32_t decode_before(std::string_view s, std::size_t i);
// The start of the character after the one at i (s.size() at the end).
std::size_t next_boundary(std::string_view s, std::size_t i);
// The start of the character before i (0 at the start).
std::size_t prev_boundary(std::string_view s, std::size_t i);
// True when byte i starts a character (or is the end of s).
bool is_boundary(std::string_view s, std::size_t i);
// i moved back to the start of its character and kept within s.
std::size_t floor_boundary(std::string_view s, std::size_t i);

// Byte length of the first `count` scalar values (all of s when it has fewer).
std::size_t prefix_bytes(std::string_view s, std::size_t count);
std::size_t scalar_count(std::string_view s);
// Appends the UTF-8 form of `c` (U+FFFD for a surrogate or a value above U+10FFFF).
void append(std::string& out, char32_t c);

// Full Unicode case mapping with the root locale (may change the byte length).
std::string lower(std::string_view text);
std::string upper(std::string_view text);

// Alphabetic, or general category Nd, Nl or No.
bool is_letter_or_digit(char32_t c);
// The White_Space property.
bool is_white_space(char32_t c);

// Every byte but ASCII letters, digits, "-", ".", "_", "~" and those in `keep` as
// %XX with upper-case hexadecimal digits.
std::string percent_encode(std::string_view text, std::string_view keep = {});
// Every %XX (either case of hexadecimal digit) as its byte; a "%" not followed by
// two hexadecimal digits stays. The result may not be valid UTF-8.
std::string percent_decode(std::string_view text);

// The form in which two texts are equal when they differ only in letter case or in
// how their accents are composed: full Unicode case folding of the canonical
// decomposition, composed again (NFC). All-ASCII text is just lowered.
std::string caseless(std::string_view text);
// True when a text may be cut before `c` without changing what the pieces normalise
// to (an NFC boundary): pieces cut there can be made caseless one by one.
bool starts_normal_piece(char32_t c);

}  // namespace zavrin::utf8
