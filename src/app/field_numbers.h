#pragma once
// The texts of the number fields: the track number with its total, the disc count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavrin {

// "" for number 0; "7" without a total; "7 of 12" with one.
std::string track_number_text(std::uint32_t number, std::uint32_t total);

// A copy of `a`, or of `b` when `a` is empty.
std::string first_non_empty(std::string_view a, std::string_view b);

// The ASCII digits at the start of the text, up to the first other character.
std::string_view leading_digits(std::string_view text);

// The next non-empty run of ASCII digits at or after `pos` (moved past it); none
// when no digit is left.
std::optional<std::string_view> next_digit_run(std::string_view text, std::size_t& pos);

// The digits as an unsigned 32-bit number; none when they are empty or too large.
std::optional<std::uint32_t> parse_u32(std::string_view digits);

struct TrackNumber {
  std::uint32_t number = 0;
  std::uint32_t total = 0;
  bool operator==(const TrackNumber&) const = default;
};
// "3 of 12", "3/12" and "03-12" all give 3 and 12; each number at most 999; no
// number, number 0 or one too large for 32 bits gives 0 and 0.
TrackNumber parse_track_number(std::string_view text);

// The leading digits of the trimmed text kept within 1 to 9; 1 without digits.
std::int32_t parse_disc_count(std::string_view text);

}  // namespace zavrin
