/*
 * Walks, repairs and converts UTF-8 text with ICU. Positions are byte offsets, and malformed input
 * never stops a walk: decoding moves on by at least one byte and reports U+FFFD or, in next_raw, a
 * negative value. Case mapping and folding go through UTF-16 and back, so their results can differ
 * in length from the input. ICU counts in 32-bit integers, which limits the length of text these
 * functions can take.
 */
#include "util/utf8.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zavrin::utf8 {

// `i` must be below the size, because U8_NEXT reads the first byte without a check. For a
// malformed sequence `length` is the number of bytes skipped, so a caller that adds it always
// advances.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t* length) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  int32_t n = static_cast<int32_t>(s.size());
  UChar32 c;
  U8_NEXT(p, pos, n, c);
  *length = static_cast<std::size_t>(pos) - i;
  if (c < 0) return U'\uFFFD';
  return static_cast<char32_t>(c);
}

// `i` must be above 0, since U8_PREV reads the byte before it unconditionally.
char32_t decode_before(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_PREV(p, 0, pos, c);
  if (c < 0) return U'\uFFFD';
  return static_cast<char32_t>(c);
}

char32_t next(std::string_view s, std::size_t& i) {
  std::size_t len = 1;
  const char32_t c = decode_at(s, i, &len);
  i += len;
  return c;
}

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  // A code point takes at least one byte, so this is enough room without growing.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(next(s, i));
  return out;
}

// Unlike `next`, this keeps malformed bytes (negative) apart from a genuine U+FFFD in the text;
// is_valid and repaired depend on that.
std::int32_t next_raw(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(p, pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<std::size_t>(pos);
  return c;
}

bool is_valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (next_raw(s, i) < 0) return false;
  }
  return true;
}

std::string repaired(std::string_view s) {
  if (is_valid(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    if (next_raw(s, i) < 0) {
      // These three bytes are U+FFFD in UTF-8, written once per malformed sequence. One bad byte
      // grows to three, so the result can be longer than the input.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

std::string repaired(std::span<const std::uint8_t> bytes) {
  return repaired(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::size_t next_boundary(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  next_raw(s, i);
  return i;
}

std::size_t prev_boundary(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  // An offset past the end is treated as the end, so the step back starts at the last character.
  if (i > s.size()) i = s.size();
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_PREV(p, 0, pos, c);
  (void)c;
  return static_cast<std::size_t>(pos);
}

// Steps back over continuation bytes: in "é" (C3 A9) offset 1 becomes 0. An offset at or past the
// end gives the size.
std::size_t floor_boundary(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  while (i > 0 && !is_boundary(s, i)) --i;
  return i;
}

void append(std::string& out, char32_t c) {
  // U8_APPEND_UNSAFE checks nothing, so surrogates and values beyond Unicode are replaced first.
  // What remains fits the 4-byte buffer.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
  uint8_t buf[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

namespace {
std::string map_case(std::string_view text, bool to_upper) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language; under Turkish rules "i"
  // would not become "I". Mappings may lengthen text, as "ß" becomes "SS" in upper case.
  if (to_upper) {
    u.toUpper(icu::Locale::getRoot());
  } else {
    u.toLower(icu::Locale::getRoot());
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}
}  // namespace

std::string lower(std::string_view text) { return map_case(text, false); }
std::string upper(std::string_view text) { return map_case(text, true); }

std::string percent_encode(std::string_view text, std::string_view keep) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Works on bytes, so "é" (C3 A9) becomes "%C3%A9" unless `keep` holds those bytes. A zero byte
    // is escaped even if `keep` contains it.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' ||
                       (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or wrong escape stays as it is: "%4" and "%zz" pass unchanged, while "%41"
    // gives 4 * 16 + 1 = 65, "A". The result may be invalid UTF-8, since any byte can be written
    // this way.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string caseless(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  // Normalization leaves ASCII alone and folding only lowers A to Z, so this shortcut gives the
  // same key as the full path.
  if (ascii) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (U_FAILURE(status)) return lower(text);
  // Decomposing, folding and composing bring equal text to one form: "É" as one code point and as
  // "E" plus U+0301 both end as the single "é".
  icu::UnicodeString folded = nfd->normalize(u, status);
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  icu::UnicodeString composed = nfc->normalize(folded, status);
  if (U_FAILURE(status)) return lower(text);
  std::string out;
  composed.toUTF8String(out);
  return out;
}

bool starts_normal_piece(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // Without normalization data each character counts as the start of its own piece.
  if (U_FAILURE(status)) return true;
  return nfc->hasBoundaryBefore(static_cast<UChar32>(c));
}

// Counts code points, not bytes, and a malformed sequence counts as one. If the text has fewer
// than `count`, the result is its full size.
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

bool is_letter_or_digit(char32_t c) {
  auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  auto t = u_charType(u);
  // Digits are not alphabetic in Unicode, so the number categories are added here; this also
  // accepts characters such as "²".
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_boundary(std::string_view s, std::size_t i) {
  if (i >= s.size()) return true;
  // Continuation bytes have the form 10xxxxxx: A9 & C0 is 80, so offset 1 in "é" is no boundary.
  return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

}  // namespace zavrin::utf8
