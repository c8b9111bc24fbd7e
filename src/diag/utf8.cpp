/*
 * Walks UTF-8 text with ICU's macros, which move a byte position over one character and give a
 * negative value for an ill-formed sequence. The scanning functions build on that step. Positions
 * are held as int32_t, so a text must stay below 2 GiB.
 */
#include "diag/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zavrin::diag_utf8 {

char32_t decode_at(std::string_view s, std::size_t i, std::size_t* length) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  int32_t n = static_cast<int32_t>(s.size());
  UChar32 c;
  // Moves pos on by at least one byte, so loops over decode_at end. An ill-formed sequence can
  // span more than one: E2 82 followed by 41 gives U+FFFD with length 2.
  U8_NEXT(p, pos, n, c);
  *length = static_cast<std::size_t>(pos) - i;
  if (c < 0) return U'\uFFFD';
  return static_cast<char32_t>(c);
}

char32_t decode_before(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_PREV(p, 0, pos, c);
  if (c < 0) return U'\uFFFD';
  return static_cast<char32_t>(c);
}

// Stops at the first ill-formed sequence; an empty text is valid.
bool is_valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t pos = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(p, pos, static_cast<int32_t>(s.size()), c);
    if (c < 0) return false;
    i = static_cast<std::size_t>(pos);
  }
  return true;
}

std::string repaired(std::string_view s) {
  if (is_valid(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t pos = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(p, pos, static_cast<int32_t>(s.size()), c);
    if (c < 0) {
      // These three bytes are U+FFFD. One stands for each ill-formed step, so E2 82 41 becomes
      // U+FFFD and "A", and the text may grow.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(i, static_cast<std::size_t>(pos) - i));
    }
    i = static_cast<std::size_t>(pos);
  }
  return out;
}

// Never cuts a character: for "a€b" and count 2 it gives 1 + 3 = 4.
std::size_t prefix_bytes(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  while (i < s.size() && count > 0) {
    std::size_t len = 1;
    decode_at(s, i, &len);
    i += len;
    --count;
  }
  return i;
}

std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    decode_at(s, i, &len);
    i += len;
    ++n;
  }
  return n;
}

// The number categories are tested apart because Alphabetic leaves out digits and signs such as
// "²".
bool is_letter_or_digit(char32_t c) {
  auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  auto t = u_charType(u);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_boundary(std::string_view s, std::size_t i) {
  if (i >= s.size()) return true;
  // Continuation bytes have the form 10xxxxxx: 0x82 & 0xC0 is 0x80, so no boundary, while the lead
  // byte 0xE2 gives 0xC0.
  return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

}  // namespace zavrin::diag_utf8
