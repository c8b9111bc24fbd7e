// The text fixes against the store rules' own examples, plus the Unicode cases where a
// regular-expression engine port goes wrong.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>

#include "fixes/fixes.h"

namespace zavrin {
namespace {

struct Case {
  std::string in;
  std::string out;
};

TEST(StripLeftovers, Examples) {
  const Case cases[] = {
      {"Song (Final)", "Song"},
      {"Song v2", "Song"},
      {"Song_final_v2", "Song"},
      {"Song - Final Master v3", "Song"},
      {"Song FINAL", "Song"},
      {"Song Final", "Song Final"},
      {"FINAL", "FINAL"},
      {"Demo 2", "Demo 2"},
      {"SONG FINAL", "SONG FINAL"},
      {"Song [Mastered v2]", "Song"},
      {"Song (v3)", "Song"},
      {"Song - wip", "Song"},
      {"Song_bounce", "Song"},
      {"Song final 2", "Song"},
      {"Song ver. 3", "Song ver. 3"},  // a spelled-out version only counts after a leftover word
      {"Song final ver. 3", "Song"},
      {"Song.v4", "Song"},
      // Nothing may be left empty.
      {"v2", "v2"},
      {"(Final)", "(Final)"},
      // A leftover word only counts at a word start written in ASCII: "Cafémaster 2"
      // ends in the word "master" followed by a version.
      {"Cafémaster 2", "Café"},
      {"Remaster 2", "Remaster 2"},
      // Only the very end counts; a line break before the end is not the end.
      {"Song v2\n", "Song"},  // trailing white space belongs to the match
      {"Song (Final)\nx", "Song (Final)\nx"},
      // U+0085 is white space to the patterns.
      {"Song\u0085v2", "Song"},
      // Case is ignored letter by letter, never through a ligature's folding.
      {"Song - \uFB01nal", "Song - \uFB01nal"},
      {"Song - FINAL", "Song"},
      {"Song - maſter", "Song"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_leftovers(c.in), c.out) << c.in;
}

TEST(IsShouting, Examples) {
  const std::pair<std::string, bool> cases[] = {
      {"LOVE", true},   {"VIII", false},         {"USA", false},     {"LOVE 2", true},
      {"HELLO world", false}, {" VIII ", false}, {"ÉTÉ!", false},    {"ÇA VA", true},
      {"1234", false},  {"STRASSE", true},       {"STRAßE", false},  {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_shouting(text), want) << text;
}

TEST(TitleCase, Examples) {
  const Case cases[] = {
      {"THE END OF DJ SHADOW", "The End of DJ Shadow"},
      {"part one: the beginning", "Part One: The Beginning"},
      {"hip-hop", "Hip-Hop"},
      {"rock'n'roll", "Rock'n'roll"},
      {"rock\u2019n\u2019roll", "Rock\u2019n\u2019roll"},
      {"all of us", "All of US"},
      {"love me (the remix)", "Love Me (the Remix)"},
      {"the a", "The A"},
      {"songs of love - the end", "Songs of Love - The End"},
      {"r&b for you", "R&B for You"},
      {"  two  blanks ", "  Two  Blanks "},
      {"[intro] of the night", "[Intro] of the Night"},
      {"élan vital", "Élan Vital"},
      {"2pac of", "2pac Of"},
  };
  for (const Case& c : cases) EXPECT_EQ(title_case(c.in), c.out) << c.in;
}

TEST(TitleCase, IgnoresTheProcessLocale) {
  // Under a Turkish locale "I" lower-cases to a dotless ı; the fixes use the root locale.
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(title_case("THE END"), "The End");
  EXPECT_EQ(title_case("IN THE WIND"), "In the Wind");
  EXPECT_EQ(normalize_genre("INDIE"), "Indie Pop");
  EXPECT_EQ(title_from_file_name("01 IRIS.wav", ""), "Iris");
  icu::Locale::setDefault(before, status);
}

TEST(NormalizeGenre, Examples) {
  const Case cases[] = {
      {"R&B", "R&B/Soul"},       {"Hip Hop", "Hip-Hop/Rap"},  {"Lo-Fi", "Hip-Hop/Rap"},
      {"Singer-Songwriter", "Singer/Songwriter"},             {"Pop", ""},
      {"R&B/Soul", ""},          {"rnb", "R&B/Soul"},         {"R and B", "R&B/Soul"},
      {"Soul", "R&B/Soul"},      {"Trap", "Hip-Hop/Rap"},     {"hip-hop/rap", "Hip-Hop/Rap"},
      {"EDM", "Electronic"},     {"Electronica", "Electronic"}, {"Alt.", "Alternative"},
      {"K-pop", "K-Pop"},        {"Indie", "Indie Pop"},      {"Afrobeat", "Afrobeats"},
      {"", ""},                  {"Rock", ""},                {"!!!", ""},
      {"\u212A-Pop", "K-Pop"},   // Kelvin sign lower-cases to k
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_genre(c.in), c.out) << c.in;
}

TEST(StoreGenres, OrderAndCount) {
  const auto& g = store_genres();
  ASSERT_EQ(g.size(), 25u);
  EXPECT_EQ(g.front(), "Pop");
  EXPECT_EQ(g[1], "R&B/Soul");
  EXPECT_EQ(g[8], "Singer/Songwriter");
  EXPECT_EQ(g.back(), "Children's Music");
}

TEST(MergeNames, Examples) {
  EXPECT_EQ(merge_names("Bob", "bob"), "Bob");
  EXPECT_EQ(merge_names("", "Bob"), "Bob");
  EXPECT_EQ(merge_names("Ann, Bob", "Bob"), "Ann, Bob, Bob");
  EXPECT_EQ(merge_names(" Ann ", ""), "Ann");
  EXPECT_EQ(merge_names("", ""), "");
  EXPECT_EQ(merge_names("ÉMILE", "émile"), "ÉMILE");
}

TEST(FindFeat, Clauses) {
  struct FeatCase {
    std::string text;
    bool found;
    std::string names;
    std::string before;
    std::string after;
  };
  const FeatCase cases[] = {
      {"Song (feat. Bob)", true, "Bob", "Song", ""},
      {"Song [ft Bob & Cy] (Live)", true, "Bob & Cy", "Song", " (Live)"},
      {"Song FEATURING Bob", true, "Bob", "Song", ""},
      {"Song feat. Bob (Radio Edit)", true, "Bob", "Song", " (Radio Edit)"},
      {"Song feat. Bob (Radio Edit) [Live]", true, "Bob", "Song", " (Radio Edit) [Live]"},
      {"Song ft. (Bob)", true, "(Bob)", "Song", ""},
      {"Song ft. Bob (x) y", true, "Bob (x) y", "Song", ""},
      {"Song\u0085feat.\u0085Bob", true, "Bob", "Song", ""},
      {"Song feat. Bob\nMore", false, "", "", ""},
      {"Song feat. Bob\n", false, "", "", ""},
      {"Song feat. Bob\u2028Cy", true, "Bob\u2028Cy", "Song", ""},  // only a line feed stops the names  // the end is the very end, not before a final line break
      {"Song featuringBob", false, "", "", ""},
      {"Song", false, "", "", ""},
      {"Café ☕ feat. Zoë (Live)", true, "Zoë", "Café ☕", " (Live)"},  // byte offsets
  };
  for (const FeatCase& c : cases) {
    auto m = find_feat(c.text);
    ASSERT_EQ(m.has_value(), c.found) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->names, c.names) << c.text;
    EXPECT_EQ(c.text.substr(0, m->start), c.before) << c.text;
    EXPECT_EQ(c.text.substr(m->end), c.after) << c.text;
  }
}

TEST(FixTitle, Examples) {
  struct TitleCase {
    std::string title;
    std::string feat;
    bool explicit_in;
    std::string title_out;
    std::string feat_out;
    bool explicit_out;
    std::vector<std::string> keys;
  };
  const TitleCase cases[] = {
      {"Song (ft. Bob)", "", false, "Song", "Bob", false, {"feat"}},
      {"(Explicit)", "", false, "", "", true, {"explicit"}},
      {"Song (Explicit) [Explicit]", "", false, "Song [Explicit]", "", true, {"explicit"}},
      {"Song [Dirty] feat. Bob", "", false, "Song", "Bob", true, {"explicit", "feat"}},
      {"Song feat. Bob (Radio Edit)", "", false, "Song (Radio Edit)", "Bob", false, {"feat"}},
      {"Song (feat. Bob))", "Ann", false, "Song)", "Ann, Bob", false, {"feat"}},
      {"Song ft. Bob)]", "", false, "Song", "Bob", false, {"feat"}},
      {"feat. Bob", "", false, "feat. Bob", "", false, {}},
      {"(feat. Bob) Song", "", false, "(feat. Bob) Song", "", false, {}},
      {"SONG FINAL", "", false, "Song Final", "", false, {"caps"}},
      {"LOVE SONG (feat. BOB) v2", "", true, "Love Song", "BOB", true, {"feat", "leftovers", "caps"}},
      {" Song ", "x", false, "Song", "x", false, {}},
      {"Song (Explicit Version)", "", false, "Song", "", true, {"explicit"}},
  };
  for (const TitleCase& c : cases) {
    TitleFixes f = fix_title(c.title, c.feat, c.explicit_in);
    EXPECT_EQ(f.title, c.title_out) << c.title;
    EXPECT_EQ(f.feat, c.feat_out) << c.title;
    EXPECT_EQ(f.explicit_, c.explicit_out) << c.title;
    EXPECT_EQ(f.keys, c.keys) << c.title;
  }
}

TEST(TitleFromFileName, Examples) {
  struct NameCase {
    std::string file;
    std::string artist;
    std::string title;
  };
  const NameCase cases[] = {
      {"01 - ann - my_song.wav", "Ann", "My Song"},
      {"A1_intro.flac", "", "Intro"},
      {"Track 5.mp3", "", "Track 5"},
      // The artist prefix is measured in the file name, not in its lower-cased form,
      // which is longer for "İ".
      {"İnci - Song.wav", "İnci", "Song"},
      {"03. Ann - SONG FINAL v2.wav", "ann", "Song"},
      {"12)   love__me   (feat. Bob).m4a", "", "Love Me"},
      {"my song (explicit).mp3", "", "My Song"},
      {"b12 - Side Two.aiff", "", "Side Two"},
      {"2024 Song.wav", "", "2024 Song"},
      {"Ann - Song.wav", "Bob", "Ann - Song"},
      {"noext", "", "Noext"},
      {"file.toolong1", "", "File.toolong1"},
      {"song.wav\n", "", "Song.wav"},  // an extension must end the name
  };
  for (const NameCase& c : cases) EXPECT_EQ(title_from_file_name(c.file, c.artist), c.title) << c.file;
}

}  // namespace
}  // namespace zavrin
