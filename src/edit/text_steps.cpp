/*
 * Finds word edges with two probes, one for the character at an offset and one for the character
 * before it. The word functions first round the offset down to a character boundary, then step by
 * whole characters. Control characters are filtered here too, on decoded characters and not on
 * bytes.
 */
#include "edit/text_steps.h"

namespace zavrin {
namespace {

bool word_at(std::string_view text, std::size_t pos) {
  std::size_t len = 0;
  return pos < text.size() && is_word_char(utf8::decode_at(text, pos, &len));
}

bool word_before(std::string_view text, std::size_t pos) {
  return pos > 0 && is_word_char(utf8::decode_before(text, pos));
}

}  // namespace

bool is_word_char(char32_t c) {
  return c == U'\'' || c == U'\u2019' || utf8::is_letter_or_digit(c);
}

bool is_control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_printable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (is_control_char(utf8::next(text, i))) return false;
  }
  return true;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // utf8::next moves `i` past the character, so start to `i` spans its bytes, which are copied
    // unchanged.
    if (!is_control_char(utf8::next(text, i))) out.append(text.substr(start, i - start));
  }
  return out;
}

std::size_t next_word_end(std::string_view text, std::size_t pos) {
  // In "ab, cd" from 2: the first loop skips ", " to 4, the second crosses "cd" to 6.
  pos = utf8::floor_boundary(text, pos);
  while (pos < text.size() && !word_at(text, pos)) pos = utf8::next_boundary(text, pos);
  while (pos < text.size() && word_at(text, pos)) pos = utf8::next_boundary(text, pos);
  return pos;
}

std::size_t prev_word_start(std::string_view text, std::size_t pos) {
  pos = utf8::floor_boundary(text, pos);
  while (pos > 0 && !word_before(text, pos)) pos = utf8::prev_boundary(text, pos);
  while (pos > 0 && word_before(text, pos)) pos = utf8::prev_boundary(text, pos);
  return pos;
}

ByteRange word_around(std::string_view text, std::size_t pos) {
  pos = utf8::floor_boundary(text, pos);
  // The loops need no bounds test because both probes return false at the ends of the text. In
  // "ab, cd", offset 2 gives 0 to 2, offset 3 gives 3 to 3.
  ByteRange r{pos, pos};
  while (word_before(text, r.start)) r.start = utf8::prev_boundary(text, r.start);
  while (word_at(text, r.end)) r.end = utf8::next_boundary(text, r.end);
  return r;
}

}  // namespace zavrin
