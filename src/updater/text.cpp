/*
 * Trims white space from both ends by decoding whole code points, stopping at malformed bytes. The
 * result is a view into the caller's text, which must outlive it.
 */
#include "updater/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zavrin {

namespace {
// Decodes the code point at `i`, or -1 when the bytes are not UTF-8.
UChar32 code_point_at(std::string_view s, std::size_t i, std::size_t& next) {
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  next = static_cast<std::size_t>(pos);
  return c;
}
}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next;
    UChar32 c = code_point_at(text, start, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    std::size_t next;
    UChar32 c = code_point_at(text, back, next);
    // `next != end` keeps a stray tail: for the bytes 20 80, `back` reaches the space, but
    // decoding it ends one byte early, so nothing is cut.
    if (c < 0 || next != end || !u_isUWhiteSpace(c)) break;
    end = back;
  }
  return text.substr(start, end - start);
}

}  // namespace zavrin
