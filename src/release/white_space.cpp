// The trim of Unicode white space (the White_Space property), which differs from
// trim_owned: it removes U+0085 and keeps U+FEFF.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "release/release.h"

namespace zavrin {
namespace {

// Decodes the code point at `i` (advancing it); invalid bytes read as a negative value.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
  UChar32 c = 0;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t pos = static_cast<std::int32_t>(i);
  U8_NEXT(s, pos, static_cast<std::int32_t>(text.size()), c);
  i = static_cast<std::size_t>(pos);
  return c;
}

bool is_white(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

}  // namespace

std::string_view trim_white_space_view(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white(next_code_point(text, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t i = begin;
  while (i < text.size()) {
    if (!is_white(next_code_point(text, i))) end = i;
  }
  return text.substr(begin, end - begin);
}

std::string trim_white_space(std::string_view text) { return std::string(trim_white_space_view(text)); }

}  // namespace zavrin
