#pragma once
// Caret steps over the text of a field: by character (code point) and by word.
// Positions are byte offsets; the steps come from the UTF-8 toolkit.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/utf8.h"

namespace zavrin {

// The offset after the character at `pos`; `pos` itself at the end.
inline std::size_t next_char_boundary(std::string_view text, std::size_t pos) {
  return utf8::next_boundary(text, pos);
}
// The start of the character before `pos`; 0 at the start.
inline std::size_t prev_char_boundary(std::string_view text, std::size_t pos) {
  return utf8::prev_boundary(text, pos);
}

// Letters and numbers (the Alphabetic property, Nd, Nl, No), the apostrophe and the
// right single quotation mark; everything else separates words.
bool is_word_char(char32_t c);

// U+0000–U+001F and U+007F–U+009F.
bool is_control_char(char32_t c);
// True when the text holds no control character.
bool is_printable(std::string_view text);
// The text with every control character taken out.
std::string without_controls(std::string_view text);

// From `pos`: over the separators, then over the word; the offset reached.
std::size_t next_word_end(std::string_view text, std::size_t pos);
// Back from `pos`: over the separators, then over the word; the offset reached.
std::size_t prev_word_start(std::string_view text, std::size_t pos);

// The word around `pos`: back while the character before is a word character, on
// while the character at it is one. Between two separators both ends are `pos`.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
};
ByteRange word_around(std::string_view text, std::size_t pos);

}  // namespace zavrin
