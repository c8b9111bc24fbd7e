/*
 * These helpers turn tag bytes into clean text and numbers. Steps that look at whole characters
 * move through the text with utf8::next, which advances the index passed to it, while the ASCII
 * steps work on single bytes. Numbers go from text through parse_leading_number to a clamped
 * 64-bit value, which tag_number narrows to 32 bits.
 */
#include "tags/util/text.h"

#include <openssl/evp.h>

#include <limits>

#include "util/utf8.h"

namespace zavrin {

std::string with_product_name(std::string_view pattern) {
  std::string out;
  // Just the first "{}" is replaced; a pattern without one is returned unchanged.
  auto at = pattern.find("{}");
  if (at == std::string_view::npos) return std::string(pattern);
  out.append(pattern.substr(0, at));
  out.append(tags_product_name);
  out.append(pattern.substr(at + 2));
  return out;
}

bool is_trim_char(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::optional<std::size_t> skip_leading_space(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    // utf8::next moves i past the character, so its start is kept for the return value.
    std::size_t start = i;
    if (!is_trim_char(utf8::next(text, i))) return start;
  }
  return std::nullopt;
}

std::string trim_owned(std::string_view text) {
  auto start = skip_leading_space(text);
  if (!start) return {};
  // Walk forward remembering where the last non-trim character ended.
  std::size_t end = *start;
  // Space inside the text moves i but not end, and the next kept character takes it in: " a b "
  // has start 1 and end 4, which gives "a b".
  for (std::size_t i = *start; i < text.size();) {
    char32_t c = utf8::next(text, i);
    if (!is_trim_char(c)) end = i;
  }
  return std::string(text.substr(*start, end - *start));
}

void append_utf8(std::string& out, char32_t c) { utf8::append(out, c); }

std::string lossy_utf8(std::string_view bytes) { return utf8::repaired(bytes); }

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid(bytes); }

std::string lossy_utf8(std::span<const std::uint8_t> bytes) { return utf8::repaired(bytes); }

std::string lossy_trimmed(std::span<const std::uint8_t> bytes) {
  return trim_owned(lossy_utf8(bytes));
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Going through unsigned char matters where char is signed: byte E9 must become U+00E9, not a
  // negative number turned into a huge code point.
  for (char ch : bytes) append_utf8(out, static_cast<unsigned char>(ch));
  return out;
}

std::string latin1_to_utf8(std::span<const std::uint8_t> bytes) {
  return latin1_to_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string join_with_commas(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    // The separator depends on what has been written so far, so empty texts at the front of the
    // list bring no comma.
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

std::string first_four_chars(std::string_view text) {
  std::size_t i = 0;
  // The index moves by whole characters, so the cut never falls inside a multi-byte one.
  for (int n = 0; n < 4 && i < text.size(); ++n) utf8::next(text, i);
  return std::string(text.substr(0, i));
}

std::string strip_trailing_nuls(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\0') --end;
  return std::string(text.substr(0, end));
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  // Bytes from 80 up are left alone, which keeps multi-byte UTF-8 characters intact whatever the
  // process locale.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string unicode_lower(std::string_view text) { return utf8::lower(text); }
std::string unicode_upper(std::string_view text) { return utf8::upper(text); }

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // The high four bits come first: 3F gives "3f".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A failed digest gives an empty text, which differs from a real result by its length.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  return hex_lower(std::span<const std::uint8_t>(md, len));
}

std::string sha256_hex(std::string_view bytes) {
  return sha256_hex(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::int64_t> parse_leading_number(std::string_view text) {
  auto start = skip_leading_space(text);
  if (!start) return std::nullopt;
  std::size_t i = *start;
  bool negative = false;
  // The index is in range here, because skip_leading_space returned the start of an existing
  // character.
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t digits_start = i;
  std::uint64_t value = 0;
  bool overflow = false;
  constexpr std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    unsigned d = static_cast<unsigned>(text[i] - '0');
    // The test comes before the multiplication, so value never wraps. With value
    // 922337203685477580 a digit 7 still fits and gives exactly the maximum, while an 8 sets
    // overflow.
    if (!overflow && value > (max - d) / 10) overflow = true;
    if (!overflow) value = value * 10 + d;
    ++i;
  }
  // A sign must be followed directly by a digit: "+" and "- 5" both give none.
  if (i == digits_start) return std::nullopt;
  // The limit is applied before the sign, so a too long negative run becomes minus the maximum and
  // the negation cannot overflow.
  if (overflow) value = max;
  auto n = static_cast<std::int64_t>(value);
  return negative ? -n : n;
}

std::uint32_t tag_number(std::optional<std::int64_t> number) {
  // Both bounds are checked before the cast, which would otherwise wrap: -3 gives 0 and 5000000000
  // gives 4294967295.
  if (!number || *number <= 0) return 0;
  if (*number > 4294967295LL) return 4294967295u;
  return static_cast<std::uint32_t>(*number);
}

std::uint32_t tag_number_of(std::string_view text) { return tag_number(parse_leading_number(text)); }

}  // namespace zavrin
