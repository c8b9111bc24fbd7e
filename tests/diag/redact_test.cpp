#include <gtest/gtest.h>

#include "diag/redact.h"
#include "support/fake_world.h"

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
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedactTable,
    ::testing::Values(
        RedactCase{"Saved C:\\Users\\Anna\\Music\\01 Intro.wav", "Saved ~\\Music\\<file>.wav"},
        RedactCase{"opened C:/Users/Anna/Desktop/mix.MP3 (copy)", "opened ~/Desktop/<file>.mp3 (copy)"},
        RedactCase{"C:\\Users\\Annabel\\x.txt", "~bel\\x.txt"},
        RedactCase{"c:\\users\\anna\\x.txt", "c:\\users\\anna\\x.txt"},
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
        RedactCase{"/a/My Song.m4a.tmp", "/a/<file>.tmp"},
        RedactCase{"no slash here song.wav", "no slash here song.wav"},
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
