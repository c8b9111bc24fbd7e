/*
 * Covers the text helpers beneath tag reading and file sorting: trimming, digests, number parsing,
 * decoding to UTF-8, case mapping and natural order. Most are tables of input and expected output,
 * with the input printed on failure. The recurring concerns are characters longer than one byte,
 * malformed UTF-8, and numbers too large for their type.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tags/util/natural.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

TEST(TrimOwned, RemovesOnlyTheTrimSetAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u0085a\u0085", "\u0085a\u0085"},  // NEL is not in the set
      {"\uFEFFa\u3000", "a"},
      {" \u00A0 \u00A0", ""},
      {"\t\n\v\f\r a b \u1680\u2000\u200A\u2028\u2029\u202F\u205F", "a b"},
      {"a\u00A0b", "a\u00A0b"},
      {"\u200Ba\u200B", "\u200Ba\u200B"},  // zero-width space is not trimmed
      {"", ""},
  };
  // The set is not Unicode's White_Space property: it leaves out NEL and takes in U+FEFF. Spaces
  // between other characters stay.
  for (const auto& c : cases) EXPECT_EQ(trim_owned(c.in), c.out) << c.in;
}

TEST(TrimOwned, KeepsInvalidUtf8Bytes) {
  EXPECT_EQ(trim_owned(" \xff\xfe "), "\xff\xfe");
  // Nothing but space gives no offset rather than the length of the text.
  EXPECT_EQ(skip_leading_space("   "), std::nullopt);
  // The result is a byte offset; U+3000 takes three bytes in UTF-8.
  EXPECT_EQ(skip_leading_space("\u3000x"), std::optional<std::size_t>(3));
}

TEST(Digest, HexAndSha256) {
  const std::uint8_t three[] = {0x00, 0x0F, 0xA0};
  EXPECT_EQ(hex_lower(three), "000fa0");
  EXPECT_EQ(sha256_hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string_view("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(LeadingNumber, Table) {
  const auto none = std::optional<std::int64_t>();
  // Overflow stops at max and, for negative input, at -max, which is one above the type's lowest
  // value.
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* in;
    std::optional<std::int64_t> out;
  } cases[] = {
      {"12/14", 12},       {"3 of 10", 3}, {"\u00A0 +5", 5}, {"-3", -3},  {"-", none},
      {"+", none},         {"", none},     {"x1", none},     {"007", 7}, {"99999999999999999999999", max},
      {"-99999999999999999999999", -max},  {"1 2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_leading_number(c.in), c.out) << c.in;
}

TEST(LeadingNumber, StoredNumbersClampInsteadOfWrapping) {
  struct Case {
    const char* in;
    std::uint32_t out;
  } cases[] = {
      {"", 0},
      {"-1", 0},
      {"0", 0},
      {"2147483648", 2147483648u},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},
      {"99999999999999999999", 4294967295u},
  };
  // Negative numbers become 0, and 4294967296, which would wrap to 0 in 32 bits, stops at
  // 4294967295.
  for (const auto& c : cases) EXPECT_EQ(tag_number_of(c.in), c.out) << c.in;
}

TEST(TextHelpers, FirstFourCharsCountsCharactersNotBytes) {
  EXPECT_EQ(first_four_chars("2024-05-01"), "2024");
  // Four characters here are five bytes, as U+00DC takes two; cutting at four bytes would lose the
  // 3.
  EXPECT_EQ(first_four_chars("\u00DC123x"), "\u00DC123");
  EXPECT_EQ(first_four_chars("ab"), "ab");
  // The explicit length keeps the two NULs in the string; without it the literal would end at
  // "ab".
  EXPECT_EQ(strip_trailing_nuls(std::string("ab\0\0", 4)), "ab");
}

TEST(TextHelpers, LossyDecoding) {
  EXPECT_EQ(lossy_utf8(std::string_view("a\xffz")), "a\uFFFDz");
  EXPECT_EQ(lossy_utf8(std::string_view("\xe2\x82")), "\uFFFD");  // cut sequence
  // Only the absence of the 0xED byte is checked, so the number of replacement characters is left
  // open.
  EXPECT_EQ(lossy_utf8(std::string_view("\xed\xa0\x80")).find('\xed'), std::string::npos);  // surrogate
  const std::uint8_t latin[] = {'A', 0xE9, 0xFF};
  EXPECT_EQ(latin1_to_utf8(latin), "A\u00E9\u00FF");
  EXPECT_FALSE(is_valid_utf8("\xc3"));
  EXPECT_TRUE(is_valid_utf8("\u00E9"));
  EXPECT_EQ(with_product_name("{} can’t"), "Zavrin can’t");
}

TEST(TextHelpers, CaseMappingUsesUnicode) {
  EXPECT_EQ(unicode_upper("producer \u00E9"), "PRODUCER \u00C9");
  EXPECT_EQ(unicode_lower("\u00C9LAN"), "\u00E9lan");
  // Only a to z change; the accented letter stays lower case, unlike in unicode_upper.
  EXPECT_EQ(ascii_upper("\u00e9a"), "\u00e9A");
}

TEST(NaturalOrder, Table) {
  // Digit runs compare by value, so 2 sorts before 10 and "02" equals "2". The runs after x exceed
  // 64 bits, so they cannot be compared as plain integers. Case and accents do not count.
  struct Case {
    const char* a;
    const char* b;
    int order;  // sign of natural_cmp(a, b)
  } cases[] = {
      {"Track 1.wav", "track 2.wav", -1},
      {"track 2.wav", "Track 10.wav", -1},
      {"\u00C9lan.mp3", "elan.mp3", 0},
      {"02.wav", "2.wav", 0},
      {"a2", "a10", -1},
      {"a", "ab", -1},
      {"ab", "a", 1},
      {"", "", 0},
      {"007x", "7y", -1},  // equal runs continue after the runs
      {"\u00E6", "ae", 1},   // æ stays æ
      {"\u00DF", "ss", 1},   // ß stays ß
      {"x99999999999999999999999", "x100000000000000000000000", -1},
      {"\u00F1", "n", 0},
      {"\u00FF", "y", 0},
  };
  for (const auto& c : cases) {
    int got = natural_cmp(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1. The swapped call
    // must give the opposite sign, as sorting needs.
    EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
    int back = natural_cmp(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrder, FoldNameChar) {
  EXPECT_EQ(fold_name_char(U'\u00C5'), "a");
  EXPECT_EQ(fold_name_char(U'\u00C7'), "c");
  // U+00D8 has no Unicode decomposition into o and a mark, so removing combining marks alone would
  // not give this.
  EXPECT_EQ(fold_name_char(U'\u00D8'), "o");
  // Thorn has no base letter to fall back on, so it is only lowered.
  EXPECT_EQ(fold_name_char(U'\u00DE'), "\u00FE");
  EXPECT_EQ(fold_name_char(U'\u0130'), "i\u0307");  // full lower case: two characters
  EXPECT_EQ(fold_name_char(U'Z'), "z");
}

}  // namespace
}  // namespace zavrin
