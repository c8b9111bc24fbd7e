/*
 * Pins down how tag sets are cleaned and compared. normalize_tags takes a set and returns a
 * cleaned one; changed_fields takes two sets and returns the keys of the fields that differ, which
 * join_keys turns into one line of text. The comparison does its own trimming, so the sets here go
 * in without being normalized first. Expected key lists are compared as whole vectors, so the
 * order of the keys counts as much as their presence.
 */
#include <gtest/gtest.h>

#include "tags/tagset.h"

namespace zavrin {
namespace {

TEST(NormalizeTags, StripsLeadingCopyrightMarks) {
  // Marks and spaces are stripped in turn until something else comes: " (c) (p)X" loses a space, a
  // mark, a space and a mark. A bare P, an unclosed "(p" or a mark after other text stays.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u2117\u2117 2024 X", "2024 X"},
      {" (c) (p)X", "X"},
      {"P 2024", "P 2024"},
      {"(p", "(p"},
      {"\u2117 \u00A9 (P) 2024 Label", "2024 Label"},
      {"(c)2024", "2024"},
      {"(C)\u00A0\u3000 2024", "2024"},
      {"\u00A9", ""},
      {"2024 \u00A9 Label", "2024 \u00A9 Label"},
      {"Copyright 2024", "Copyright 2024"},
      {"(cc) 2024", "(cc) 2024"},
  };
  for (const auto& c : cases) {
    TagSet t;
    t.copyright = c.in;
    EXPECT_EQ(normalize_tags(t).copyright, c.out) << "input: " << c.in;
  }
}

TEST(NormalizeTags, TrimsEveryTextAndKeepsTheRest) {
  TagSet t;
  std::string* texts[] = {&t.title, &t.artist, &t.albumArtist, &t.album, &t.year, &t.genre, &t.writers,
                          &t.producers, &t.isrc, &t.label, &t.copyright, &t.upc, &t.feat};
  // Written through pointers into t, so this must run before t is copied or normalized.
  for (auto* s : texts) *s = "\uFEFF\t value \u3000";
  t.trackNo = 3;
  t.trackTotal = 4;
  t.discNo = 1;
  // The largest 32-bit value shows that numbers pass through unclamped.
  t.discTotal = 4294967295u;
  t.explicit_ = true;
  t.cover = CoverArt{" image/png ", {1, 2, 3}};
  const TagSet before = t;
  TagSet n = normalize_tags(t);
  std::string* out[] = {&n.title, &n.artist, &n.albumArtist, &n.album, &n.year, &n.genre, &n.writers,
                        &n.producers, &n.isrc, &n.label, &n.copyright, &n.upc, &n.feat};
  for (auto* s : out) EXPECT_EQ(*s, "value");
  EXPECT_EQ(n.trackNo, 3u);
  EXPECT_EQ(n.trackTotal, 4u);
  EXPECT_EQ(n.discNo, 1u);
  EXPECT_EQ(n.discTotal, 4294967295u);
  EXPECT_TRUE(n.explicit_);
  ASSERT_TRUE(n.cover);
  EXPECT_EQ(n.cover->mime, " image/png ");  // the MIME text is not trimmed
  EXPECT_EQ(n.cover->data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(t.title, before.title);  // the input is unchanged
}

TEST(NormalizeTags, DropsACoverWithoutBytes) {
  TagSet t;
  t.cover = CoverArt{"image/jpeg", {}};
  EXPECT_FALSE(normalize_tags(t).cover.has_value());
}

TEST(ChangedFields, FreshSetsAgree) { EXPECT_TRUE(changed_fields(TagSet{}, TagSet{}).empty()); }

TEST(ChangedFields, TextsCompareTrimmedAndCaseSensitive) {
  TagSet a, b;
  a.title = " Title ";
  b.title = "Title";
  EXPECT_TRUE(changed_fields(a, b).empty());
  a.title = "title";
  EXPECT_EQ(changed_fields(a, b), std::vector<std::string>{"title"});
}

TEST(ChangedFields, CoversCompareByBytesOnly) {
  TagSet a, b;
  a.cover = CoverArt{"image/jpeg", {1, 2}};
  b.cover = CoverArt{"image/png", {1, 2}};
  EXPECT_TRUE(changed_fields(a, b).empty());
  // The cover is changed before the title, yet "title" is expected first: keys follow the field
  // order, not the order of edits.
  b.cover->data = {1, 3};
  b.title = "x";
  EXPECT_EQ(changed_fields(a, b), (std::vector<std::string>{"title", "cover"}));
  // Absent and present-but-empty both digest to "", yet they differ.
  a.cover.reset();
  // Without this, "title" would be reported beside "cover" below.
  b.title.clear();
  b.cover->data.clear();
  EXPECT_EQ(changed_fields(a, b), std::vector<std::string>{"cover"});
  EXPECT_EQ(changed_fields(b, a), std::vector<std::string>{"cover"});
}

TEST(ChangedFields, NumbersReportedOneByOneInFixedOrder) {
  TagSet a, b;
  // Set in the opposite order to the one expected back.
  b.discNo = 2;
  b.trackTotal = 9;
  auto keys = changed_fields(a, b);
  EXPECT_EQ(keys, (std::vector<std::string>{"trackTotal", "discNo"}));
  EXPECT_EQ(join_keys(keys), "trackTotal, discNo");
}

TEST(ChangedFields, EveryFieldInKeyOrder) {
  TagSet a, b;
  std::string* texts[] = {&b.title, &b.artist, &b.albumArtist, &b.album, &b.year, &b.genre, &b.writers,
                          &b.producers, &b.isrc, &b.label, &b.copyright, &b.upc, &b.feat};
  for (auto* s : texts) *s = "x";
  b.trackNo = b.trackTotal = b.discNo = b.discTotal = 1;
  b.explicit_ = true;
  b.cover = CoverArt{"image/jpeg", {9}};
  // The expectation is tag_keys itself, so a key added there fails this test until the field
  // behind it is set above and compared by changed_fields.
  std::vector<std::string> all(std::begin(tag_keys), std::end(tag_keys));
  EXPECT_EQ(changed_fields(a, b), all);
}

}  // namespace
}  // namespace zavrin
