// The title offered for a track without one, made from its file name.
#include <unicode/utf8.h>

#include <cstdint>

#include "fixes/fixes.h"
#include "fixes/patterns.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

std::size_t next_boundary(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t pos = static_cast<std::int32_t>(i);
  U8_FWD_1(s, pos, static_cast<std::int32_t>(text.size()));
  return static_cast<std::size_t>(pos);
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = next_boundary(text, i)) ++n;
  return n;
}

// Bytes of the text's start whose lower-cased form is `lower_prefix`. Lower-casing can
// change the length ("İ" becomes "i" and a combining dot), so the prefix is measured
// in the original text, not in its lower-cased form.
std::size_t original_prefix_bytes(std::string_view text, std::string_view lower_prefix) {
  const std::size_t wanted = count_chars(lower_prefix);
  for (std::size_t end = next_boundary(text, 0); end <= text.size(); end = next_boundary(text, end)) {
    std::string lowered = unicode_lower(text.substr(0, end));
    if (lowered == lower_prefix) return end;
    if (count_chars(lowered) > wanted || end == text.size()) break;
  }
  // Lower-casing that depends on what follows: fall back to the prefix's own length.
  std::size_t end = 0;
  for (std::size_t n = 0; n < wanted && end < text.size(); ++n) end = next_boundary(text, end);
  return end;
}

bool has_upper_case(std::string_view text) { return unicode_lower(text) != text; }

}  // namespace

std::string title_from_file_name(std::string_view file_name, std::string_view release_artist) {
  std::string text = fixes::file_extension().replace_first(file_name, "");
  text = fixes::leading_track_number().replace_first(text, "");
  text = fixes::underscore_runs().replace_all(text, " ");
  text = fixes::white_space_runs().replace_all(text, " ");
  text = trim_owned(text);

  if (!release_artist.empty()) {
    const std::string prefix = unicode_lower(trim_owned(release_artist)) + " - ";
    const std::string lowered = unicode_lower(text);
    if (lowered.compare(0, prefix.size(), prefix) == 0) text.erase(0, original_prefix_bytes(text, prefix));
  }

  std::string title = fix_title(text, "", false).title;
  if (!has_upper_case(title) || is_shouting(title)) title = title_case(title);
  return title;
}

}  // namespace zavrin
