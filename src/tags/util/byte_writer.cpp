/*
 * Turns UTF-8 text into the byte encodings that tag writers need, one code point at a time. The
 * encoders differ in what they do above U+00FF, where fits_latin1 tells whether ISO-8859-1 can
 * hold the text without loss.
 */
#include "tags/util/byte_writer.h"

#include "util/utf8.h"

namespace zavrin {

using utf8::code_points;

ByteWriter& ByteWriter::fourcc(std::string_view id, std::uint8_t fill) {
  Bytes b = latin1_bytes(id);
  // Cuts as well as fills: with the default fill "ab" gets two spaces, and "abcde" becomes "abcd".
  b.resize(4, fill);
  return bytes(b);
}

Bytes latin1_bytes(std::string_view text) {
  Bytes out;
  for (char32_t cp : code_points(text)) {
    if (cp > 0xFFFF) {  // a surrogate pair: two units, each reduced to its low byte
      // U+1F600 gives v = 0xF600 and the units 0xD83D and 0xDE00, so the bytes 3D 00 are written.
      char32_t v = cp - 0x10000;
      out.push_back(static_cast<std::uint8_t>((0xD800 + (v >> 10)) & 0xFF));
      out.push_back(static_cast<std::uint8_t>((0xDC00 + (v & 0x3FF)) & 0xFF));
    } else {
      out.push_back(static_cast<std::uint8_t>(cp & 0xFF));
    }
  }
  return out;
}

Bytes latin1_or_question(std::string_view text) {
  Bytes out;
  // One byte for each code point, so a character above U+FFFF gives a single "?" where
  // latin1_bytes gives two bytes.
  for (char32_t cp : code_points(text)) out.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : '?');
  return out;
}

Bytes utf16le_bytes(std::string_view text) {
  Bytes out;
  auto unit = [&out](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
  };
  for (char32_t cp : code_points(text)) {
    if (cp > 0xFFFF) {
      char32_t v = cp - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

bool fits_latin1(std::string_view text) {
  for (char32_t cp : code_points(text))
    if (cp > 0xFF) return false;
  return true;
}

}  // namespace zavrin
