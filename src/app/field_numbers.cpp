/*
 * Turns the text of the number fields into numbers, and the track number back into text. Parsing
 * picks out runs of ASCII digits and reports no errors to the user: what can't be used falls back
 * to 0 for track numbers and 1 for discs.
 */
#include "app/field_numbers.h"

#include <algorithm>

#include "release/release.h"

namespace zavrin {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint32_t most_tracks = 999;

}  // namespace

std::string track_number_text(std::uint32_t number, std::uint32_t total) {
  if (number == 0) return {};
  if (total == 0) return std::to_string(number);
  return std::to_string(number) + " of " + std::to_string(total);
}

std::string first_non_empty(std::string_view a, std::string_view b) { return std::string(a.empty() ? b : a); }

std::string_view leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return text.substr(0, n);
}

std::optional<std::string_view> next_digit_run(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && !is_digit(text[pos])) ++pos;
  if (pos >= text.size()) return std::nullopt;
  const std::size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

std::optional<std::uint32_t> parse_u32(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so v stays far below what 64 bits hold and can't wrap, however long
    // the text is.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

TrackNumber parse_track_number(std::string_view text) {
  std::size_t pos = 0;
  const auto first = next_digit_run(text, pos);
  const auto number = first ? parse_u32(*first) : std::nullopt;
  if (!number || *number == 0) return {};
  TrackNumber out{std::min(*number, most_tracks), 0};
  if (const auto second = next_digit_run(text, pos)) {
    // A total that doesn't fit 32 bits stays 0, while a smaller one is cut to 999: "5 of 1200"
    // gives 5 and 999.
    if (const auto total = parse_u32(*second)) out.total = std::min(*total, most_tracks);
  }
  return out;
}

std::int32_t parse_disc_count(std::string_view text) {
  // Only digits at the very start count: "2 CDs" gives 2, "CD 2" gives 1.
  const auto n = parse_u32(leading_digits(trim_white_space_view(text)));
  if (!n || *n == 0) return 1;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(*n, 9));
}

}  // namespace zavrin
