#include <gtest/gtest.h>

#include "diag/redact.h"
#include "support/fake_world.h"
#include "util/utf8.h"

namespace zavrin::test {
namespace {

struct RedactCase {
  const char* text;
  const char* expected;
};

class RedactTable : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactTable, HomeFoldersEmailsDisksFilesNames) {
  std::vector<std::string> names = {"Anna Lind", "Anna"};
  std::vector<std::string> homes = {"C:\\Users\\Anna"};
  EXPECT_EQ(redact(names, GetParam().text, homes, "support@zavrin.app"), GetParam().expected);
  // The report redacts lines that were redacted when they were logged.
  EXPECT_EQ(redact(names, GetParam().expected, homes, "support@zavrin.app"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedactTable,
    ::testing::Values(
        RedactCase{"Saved C:\\Users\\Anna\\Music\\01 Intro.wav", "Saved ~\\Music\\<file>.wav"},
        RedactCase{"opened C:/Users/Anna/Desktop/mix.MP3 (copy)", "opened ~/Desktop/<file>.mp3 (copy)"},
        RedactCase{"C:\\Users\\Annabel\\x.txt", "~bel\\x.txt"},
        // The home folder's case counts; the name in it is found in any case.
        RedactCase{"c:\\users\\anna\\x.txt", "c:\\users\\<name>\\x.txt"},
        RedactCase{"by Anna Lind and Anna", "by <name> and <name>"}, RedactCase{"Annalise", "Annalise"},
        RedactCase{"Anna's song", "<name>'s song"}, RedactCase{"AnnaAnna", "AnnaAnna"},
        RedactCase{"Anna,Anna", "<name>,<name>"},
        RedactCase{"/Volumes/Music HD/Songs/a.flac", "/Volumes/<disk>/Songs/<file>.flac"},
        RedactCase{"at /Volumes/Backup and more", "at /Volumes/<disk>"},
        RedactCase{"/Volumes/A/x /Volumes/B/y", "/Volumes/<disk>/x /Volumes/B/y"},
        RedactCase{"/x/song.wave", "/x/<file>.wave"}, RedactCase{"/x/a.mp3x.mp3", "/x/a.mp3x.mp3"},
        RedactCase{"/x/a.flac, b.mp3", "/x/<file>.flac, b.mp3"},
        RedactCase{"'C:\\Temp\\b.tmp'", "'C:\\Temp\\<file>.tmp'"},
        RedactCase{"/a/b.aiff: done", "/a/<file>.aiff: done"},
        RedactCase{"/a/b.jpeg\"/c.png", "/a/<file>.jpeg\"/<file>.png"},
        RedactCase{"/a/My Song.m4a.tmp", "/a/<file>.m4a.tmp"},
        // A file name without a folder: the text's first segment is looked at too.
        RedactCase{"no slash here song.wav", "<file>.wav"},
        RedactCase{"(me@home.org),", "(<email>),"}, RedactCase{"@home.org", "@<email>"},
        RedactCase{"me@localhost", "me@localhost"}, RedactCase{"a@b@c.d", "a@b@c.d"},
        RedactCase{"support@zavrin.app", "support@zavrin.app"},
        RedactCase{"<support@zavrin.app>.", "<support@zavrin.app>."},
        RedactCase{"mailto:support@zavrin.app", "mailto:support@zavrin.app"},
        // Ending with the support address is not being it.
        RedactCase{"anna.support@zavrin.app", "<email>"},
        RedactCase{"x-support@zavrin.app", "<email>"},
        RedactCase{"mailto:evil-support@zavrin.app", "<email>"},
        RedactCase{"write\nme@home.org now", "<email> now"},
        RedactCase{"a  b@c.de", "a  <email>"},
        RedactCase{"", ""}, RedactCase{"plain words only", "plain words only"},
        RedactCase{"@.", "@."}));

// What a first version let through: file names without a folder or followed by
// punctuation, folder names under another root, names in another case or
// composed another way, and file links with %-escapes. The names are those of an
// open release: its title, artist and track titles.
class RedactGaps : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactGaps, CaughtNow) {
  std::vector<std::string> names = {"My Unreleased Song", "\xC3\x89lodie Brun", "DJ Shadow", "Artist", "Album"};
  sort_redaction_names(names);
  std::vector<std::string> homes = {"/home/anna lind"};
  EXPECT_EQ(redact(names, GetParam().text, homes, "support@zavrin.app"), GetParam().expected);
  EXPECT_EQ(redact(names, GetParam().expected, homes, "support@zavrin.app"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedactGaps,
    ::testing::Values(
        RedactCase{"01 My Unreleased Song.wav", "<file>.wav"},
        RedactCase{"\"01 Demo.wav\" could not be saved", "\"<file>.wav\" could not be saved"},
        RedactCase{"saved /x/01 Demo.wav.", "saved /x/<file>.wav."},
        RedactCase{"/x/a.wav;/x/b.flac", "/x/<file>.wav;/x/<file>.flac"},
        RedactCase{"/x/take.wav.bak", "/x/<file>.wav.bak"},
        RedactCase{"/x/a.mp3_old and more", "/x/<file>.mp3_old and more"},
        // A folder name holding a listed name goes whole, under any root.
        RedactCase{"/srv/studio/Artist - Album/01 Intro.wav", "/srv/studio/<name>/<file>.wav"},
        RedactCase{"/srv/Album (Deluxe) [2024]/x", "/srv/<name>/x"},
        RedactCase{"D:\\Mix\\DJ Shadow Edits\\x.flac", "D:\\Mix\\<name>\\<file>.flac"},
        RedactCase{"/srv/Album notes", "/srv/<name> notes"},  // the last piece is not a folder
        RedactCase{"Album/x", "<name>/x"},
        // Letter case and composition do not hide a name.
        RedactCase{"by DJ SHADOW and dj shadow", "by <name> and <name>"},
        RedactCase{"\xC3\x89LODIE BRUN's take", "<name>'s take"},
        RedactCase{"E\xCC\x81lodie Brun sings", "<name> sings"},  // E + combining acute
        RedactCase{"Elodie Brun", "Elodie Brun"},                  // no accent: another name
        RedactCase{"E\xCC\x81\xCC\xA3lodie Brun", "E\xCC\x81\xCC\xA3lodie Brun"},  // a second mark: not it
        RedactCase{"DJ Shadowland", "DJ Shadowland"},
        RedactCase{"Saved My Unreleased Song.", "Saved <name>."},
        // File links are read with their %-escapes undone.
        RedactCase{"open file:///home/anna%20lind/Music/01%20Intro.wav",
                   "open file://~/Music/<file>.wav"},
        RedactCase{"file:///srv/DJ%20Shadow/a%2Ewav", "file:///srv/<name>/<file>.wav"},
        RedactCase{"file:///x/%C3%89lodie%20Brun", "file:///x/<name>"},
        RedactCase{"file:///x/%FF%20y", "file:///x/\xEF\xBF\xBD y"},
        RedactCase{"FILE:///home/anna%20lind/x", "FILE://~/x"},
        // A line break stays escaped (one note, one line); other links are not ours.
        RedactCase{"file:///x/a%0D%0Ab", "file:///x/a%0D%0Ab"},
        RedactCase{"mailto:me?body=Hi%0D%0Athere", "mailto:me?body=Hi%0D%0Athere"},
        RedactCase{"100% sure, file:///a%2", "100% sure, file:///a%2"}));

TEST(Redact, CaselessForms) {
  EXPECT_EQ(utf8::caseless("DJ Shadow"), "dj shadow");
  EXPECT_EQ(utf8::caseless("E\xCC\x81LODIE"), "\xC3\xA9lodie");
  EXPECT_EQ(utf8::caseless("Stra\xC3\x9F" "e"), "strasse");  // full folding: ß is ss
  EXPECT_EQ(utf8::percent_decode("a%20b%2fc%zz%4"), "a b/c%zz%4");
}

TEST(Redact, HomeWithForwardSlashesToo) {
  std::vector<std::string> homes = {"C:\\Users\\Anna"};
  EXPECT_EQ(redact_home("C:/Users/Anna/x and C:\\Users\\Anna\\y", homes), "~/x and ~\\y");
  EXPECT_EQ(redact_home("/ab/x", {"/ab"}), "~/x");
}

TEST(Redact, HomeValuesFromEnvironment) {
  std::map<std::string, std::string> env = {{"HOME", "/home/anna"}, {"USERPROFILE", "/home/anna/win"}};
  EnvLookup lookup = [&](std::string_view n) -> std::optional<std::string> {
    auto it = env.find(std::string(n));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(home_values(lookup), (std::vector<std::string>{"/home/anna/win", "/home/anna"}));
  EXPECT_EQ(redact({}, "/home/anna/win/a and /home/anna/b", home_values(lookup), ""), "~/a and ~/b");
  env = {{"HOME", "/h"}};
  EXPECT_TRUE(home_values(lookup).empty());
  env = {{"HOME", "/home/\xFF"}};
  EXPECT_TRUE(home_values(lookup).empty());
}

TEST(Redact, UnicodeLettersAreWordCharacters) {
  std::vector<std::string> names = {"Anna"};
  EXPECT_EQ(redact_names("\xC3\xA9" "Anna", names), "\xC3\xA9" "Anna");  // é before it
  EXPECT_EQ(redact_names("Anna\xD9\xA3", names), "Anna\xD9\xA3");           // Arabic-Indic digit three
  EXPECT_EQ(redact_names("Anna\xE2\x85\xA0", names), "Anna\xE2\x85\xA0");   // Roman numeral one (Nl)
  EXPECT_EQ(redact_names("Anna\xE2\x80\x94x", names), "<name>\xE2\x80\x94x");  // em dash is not
}

TEST(RedactionNames, CleanSortAndMerge) {
  EXPECT_EQ(clean_redaction_name(" Anna "), "Anna");
  EXPECT_EQ(clean_redaction_name("\xE3\x80\x80" "Anna\xC2\xA0"), "Anna");  // ideographic space, no-break space
  EXPECT_FALSE(clean_redaction_name("Jo"));
  EXPECT_FALSE(clean_redaction_name("  \xC3\xA9\xC3\xA9  "));  // two characters, four bytes
  EXPECT_EQ(clean_redaction_name("\xC3\xA9\xC3\xA9\xC3\xA9"), "\xC3\xA9\xC3\xA9\xC3\xA9");

  auto list = merge_redaction_names({}, {" Anna ", "Jo"});
  EXPECT_EQ(list, (std::vector<std::string>{"Anna"}));
  list = merge_redaction_names(list, {"Anna"});
  EXPECT_EQ(list, (std::vector<std::string>{"Anna"}));
  list = merge_redaction_names(list, {"\xC3\x89lodie", "Bartholomew", "Bob", "Amy", "anna"});
  EXPECT_EQ(list, (std::vector<std::string>{"Bartholomew", "\xC3\x89lodie", "Anna", "anna", "Amy", "Bob"}));
}

TEST(RedactionNames, DroppedBeforeStartAndKeptOnceAfter) {
  FakeWorld w;
  Diagnostics before(w.services());
  before.add_redaction_names({"Anna Lind"});
  EXPECT_FALSE(before.snapshot());

  w.env = {{"USER", "anna"}, {"COMPUTERNAME", "studio.local.local"}, {"USERDOMAIN", "studio"}};
  w.system_names = {"box.local", "Anna Lind"};
  auto d = w.started();
  DiagLock lock(*d, DiagLock::Mode::Wait);
  EXPECT_EQ(lock.state()->redaction_names,
            (std::vector<std::string>{"studio.local.local", "Anna Lind", "box.local", "studio", "anna", "box"}));
}

}  // namespace
}  // namespace zavrin::test
