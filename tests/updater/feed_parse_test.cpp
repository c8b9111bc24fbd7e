/*
 * Feeds short texts to the update feed parser and to the functions that act on its result:
 * comparing versions, choosing the installer and accepting a test feed address. The parser is
 * strict about the top level and lenient inside the file list, where odd lines are skipped or give
 * empty fields. No network or updater record is involved.
 */
#include <gtest/gtest.h>

#include "updater/feed.h"
#include "updater/record.h"

namespace zavrin {
namespace {

TEST(UpdateFeed, ReadsTheSubsetOfYaml) {
  auto feed = parse_update_feed(
      "# a comment\r\n"
      "version: 'v2.1.0'\r\n"
      "files:\n"
      "  - url: Zavrin-2.1.0.run\n"
      "    sha512: \"abc==\"\n"
      "\n"
      "    # an indented comment does not end the list\n"
      "    size: +123\n"
      "  - url: other.bin\n"
      "    size: '77'\n"
      "  -\n"
      "  - no colon here\n"
      "path: Zavrin-2.1.0.run\n"
      "sha512: top==\n"
      "releaseDate: '2026-01-01T00:00:00Z'");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->version, "v2.1.0");
  EXPECT_EQ(feed->path, "Zavrin-2.1.0.run");
  EXPECT_EQ(feed->sha512, "top==");
  // Four lines start with a dash but only three entries come out: the bare "-" opens none.
  ASSERT_EQ(feed->files.size(), 3u);
  EXPECT_EQ(feed->files[0], (FeedFile{"Zavrin-2.1.0.run", "abc==", 123}));
  EXPECT_EQ(feed->files[1], (FeedFile{"other.bin", "", 0}));  // a quoted size is not a number
  EXPECT_EQ(feed->files[2], (FeedFile{}));                    // "- no colon here" opens an empty entry
}

// One top-level line without a colon spoils the whole feed, though the version was already read;
// in the file list such a line is tolerated. A missing or empty version is refused too.
TEST(UpdateFeed, InvalidTexts) {
  EXPECT_FALSE(parse_update_feed("version: 2.1\nno colon line\n"));
  EXPECT_FALSE(parse_update_feed("path: x.run\n"));
  EXPECT_FALSE(parse_update_feed("version: ''\n"));
  EXPECT_FALSE(parse_update_feed(""));
}

TEST(UpdateFeed, ListStateAndIndentation) {
  // Indented lines before "files", a pair before the first "- ", a tab-indented
  // line ending the list, and the last of two version lines counting.
  auto feed = parse_update_feed(
      "version: 1\n"
      "  url: ignored.run\n"
      "files:\n"
      "    url: before-dash.run\n"
      "  - url: a.run\n"
      "\tother: x\n"
      "  - url: after-tab.run\n"
      "version: \"2.5\"\n");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->version, "2.5");
  // before-dash.run has no open entry to belong to, and after-tab.run comes after the tabbed line
  // has closed the list, so only a.run stays.
  ASSERT_EQ(feed->files.size(), 1u);
  EXPECT_EQ(feed->files[0].url, "a.run");
}

// The first two rows are the largest 64-bit value and one more, which gives 0 instead of wrapping
// or stopping at the maximum. An unreadable size doesn't make the feed invalid; it counts as not
// stated.
TEST(UpdateFeed, Sizes) {
  struct Case {
    const char* text;
    std::uint64_t size;
  } cases[] = {
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},
      {"+5", 5},
      {"+", 0},
      {"-5", 0},
      {"12a", 0},
      {"\"12\"", 0},
      {"", 0},
      {" 42 ", 42},
  };
  for (const auto& c : cases) {
    auto feed = parse_update_feed(std::string("version: 1\nfiles:\n  - size: ") + c.text + "\n");
    ASSERT_TRUE(feed) << c.text;
    ASSERT_EQ(feed->files.size(), 1u);
    EXPECT_EQ(feed->files[0].size, c.size) << c.text;
  }
}

// Missing parts count as 0 and any run of small leading "v"s is dropped. A capital "V", a suffix,
// a fourth part or a number beyond 64 bits gives no version at all.
TEST(UpdateFeed, Versions) {
  struct Case {
    const char* text;
    std::optional<Version> v;
  } cases[] = {
      {"2", Version{2, 0, 0}},
      {"2.1", Version{2, 1, 0}},
      {"v2.0.1", Version{2, 0, 1}},
      {"vv3.0", Version{3, 0, 0}},
      {" 2.0.0 ", Version{2, 0, 0}},
      {"V2.0.1", std::nullopt},
      {"2.0.0-beta", std::nullopt},
      {"2.0.0+build", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"2..1", std::nullopt},
      {"", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"18446744073709551615.0.0", Version{18446744073709551615ull, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.v) << c.text;

  EXPECT_TRUE(feed_is_newer("2.1", "2.0.0"));
  EXPECT_TRUE(feed_is_newer("v2.0.1", "2.0.0"));
  // 2.0 fills up to 2.0.0, so it is equal and not newer.
  EXPECT_FALSE(feed_is_newer("2.0", "2.0.0"));
  EXPECT_FALSE(feed_is_newer("2.0.0", "2.0.0"));
  // The suffix makes the version unreadable, and an unreadable version is never newer, even with a
  // 3 in front.
  EXPECT_FALSE(feed_is_newer("3.0.0-rc1", "2.0.0"));
  EXPECT_FALSE(feed_is_newer("1.9.9", "2.0.0"));
}

TEST(UpdateFeed, InstallerChoice) {
  UpdateFeed feed;
  feed.version = "2.1";
  // The first entry with the right ending wins, whatever its case: the .RUN file is taken before
  // second.run.
  feed.files = {{"notes.txt", "n", 1}, {"Zavrin-2.1.RUN", "d", 9}, {"second.run", "e", 3}};
  feed.path = "top.run";
  feed.sha512 = "t";
  auto c = choose_installer(feed, ".run");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->url, "Zavrin-2.1.RUN");
  EXPECT_EQ(c->sha512, "d");
  EXPECT_EQ(c->size, 9u);

  // With no fitting entry the top-level path and sha512 are used. The top level carries no size,
  // so it comes out as 0, not stated.
  feed.files = {{"notes.txt", "n", 1}};
  c = choose_installer(feed, ".run");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->url, "top.run");
  EXPECT_EQ(c->sha512, "t");
  EXPECT_EQ(c->size, 0u);

  // The fallback must have the right ending as well.
  feed.path = "top.exe";
  EXPECT_FALSE(choose_installer(feed, ".run"));
}

TEST(UpdateFeed, TestFeedBaseForm) {
  struct Case {
    const char* value;
    bool taken;
  } cases[] = {
      {"http://127.0.0.1:8080/", true},
      {"http://127.0.0.1:1/", true},
      {"http://127.0.0.1:/", false},
      {"http://127.0.0.1:8080", false},
      {"http://localhost:8080/", false},
      {"http://127.0.0.1:8080/feed/", false},
      {"https://127.0.0.1:8080/", false},
      {"http://127.0.0.1:80a0/", false},
  };
  for (const auto& c : cases) {
    auto base = test_feed_base(std::string(c.value));
    EXPECT_EQ(base.has_value(), c.taken) << c.value;
    if (c.taken) {
      EXPECT_EQ(*base, c.value);
    }
  }
  EXPECT_FALSE(test_feed_base(std::nullopt));
}

}  // namespace
}  // namespace zavrin
