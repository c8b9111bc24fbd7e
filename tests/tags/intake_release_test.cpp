/*
 * Builds small MP3 files in a temporary folder and checks what the intake functions report about
 * them: which files are found, in which order, and which release-wide values come out of their
 * tags. A test describes a file as a Song, mp3() turns it into bytes, and the fixture writes those
 * bytes and hands the paths to read_release(). The result is then compared by file name through
 * names() or field by field. The last tests drive the thread entry points through a callback and
 * the file name parser with plain strings.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "id3_build.h"
#include "tags/intake.h"

namespace zavrin {
namespace {

using namespace test;

// Numbers are kept as text so that a test can give a tag value such as "1/4" as it stands. Tests
// fill the fields with designated initializers, which C++ accepts only in declaration order, so
// moving a field can stop them from compiling.
struct Song {
  std::string title, album, album_artist, artist, genre, trck, tpos;
  ByteVec cover;
  std::string cover_mime = "image/jpeg";
};

// A small MP3: an ID3v2.3 tag with the given frames and a few silent frames.
ByteVec mp3(const Song& s) {
  ByteVec f;
  // An empty value adds no frame, so "" in a test means that the tag lacks the field, not that it
  // holds an empty text.
  auto add = [&](const char* id, const std::string& v) {
    if (!v.empty()) append(f, id3_text(3, id, v));
  };
  add("TIT2", s.title);
  add("TALB", s.album);
  add("TPE2", s.album_artist);
  add("TPE1", s.artist);
  add("TCON", s.genre);
  add("TRCK", s.trck);
  add("TPOS", s.tpos);
  if (!s.cover.empty()) append(f, apic(3, s.cover_mime, 3, s.cover));
  ByteVec file = id3_tag(3, f);
  // The file needs audio to count as a track: with the tag alone the reader answers "no audio in
  // this MP3".
  for (int k = 0; k < 4; ++k) {
    ByteVec frame{0xFF, 0xFB, 0x90, 0x44};
    // 144 * 128000 / 44100 = 417.96, rounded down, is the length this header stands for, so the
    // next header begins exactly where a reader looks for it.
    frame.resize(417, 0);
    append(file, frame);
  }
  return file;
}

std::vector<std::string> names(const IntakeResult& r) {
  std::vector<std::string> out;
  for (const auto& t : r.tracks) out.push_back(t.file_name);
  return out;
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own TempDir and
// file names may repeat between tests.
class Intake : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path song(const std::string& name, const Song& s = {}) { return dir.write(name, mp3(s)); }
  IntakeResult read(std::vector<std::filesystem::path> paths) { return read_release(paths); }
};

// "deeper" lies two levels down, a leading dot hides files and folders alike, and the text and
// picture files are no audio, which leaves five names. "track 2" comes before "Track 10" because
// digits compare as numbers and letter case does not count; plain byte order would put it last.
TEST_F(Intake, WalksOneLevelOfSubfoldersInNaturalOrder) {
  song("album/Disc 2/a.mp3");
  song("album/Disc 1/b.mp3");
  song("album/Disc 1/deeper/c.mp3");
  song("album/Track 10.mp3");
  song("album/track 2.mp3");
  song("album/Track 1.mp3");
  song("album/.hidden.mp3");
  song("album/.cache/d.mp3");
  dir.write("album/notes.txt", bytes("hello"));
  dir.write("album/cover.jpg", bytes("\xff\xd8"));
  std::vector<std::filesystem::path> found;
  collect_audio_files({dir.path() / "album"}, 0, found);
  std::vector<std::string> rel;
  for (auto& p : found) rel.push_back(std::filesystem::relative(p, dir.path() / "album").string());
  EXPECT_EQ(rel, (std::vector<std::string>{"Disc 1/b.mp3", "Disc 2/a.mp3", "Track 1.mp3", "track 2.mp3",
                                           "Track 10.mp3"}));
}

TEST_F(Intake, SkipsLinksAndCountsEachSongOnce) {
  auto a = song("set/01 a.mp3");
  song("set/02 b.mp3");
  std::filesystem::create_symlink(a, dir.path() / "set" / "03 link.mp3");
  std::filesystem::create_directory_symlink(dir.path() / "set", dir.path() / "linked-folder");
  // Six paths lead to two songs: the folder, three spellings of its first song, a link to the
  // folder and a path that does not exist. The missing path neither throws nor adds a row.
  auto r = read({dir.path() / "set", a, dir.path() / "set" / "." / "01 a.mp3",
                 dir.path() / "set" / ".." / "set" / "01 a.mp3", dir.path() / "linked-folder",
                 dir.path() / "missing.mp3"});
  // "." is no component; a path through ".." is another path to the same file, which
  // is read once: two rows for one file would overwrite each other's tags at the save.
  EXPECT_EQ(names(r), (std::vector<std::string>{"01 a.mp3", "02 b.mp3"}));
  // A dropped "folder/." is that folder, not a hidden name.
  EXPECT_EQ(names(read({dir.path() / "set" / "."})), (std::vector<std::string>{"01 a.mp3", "02 b.mp3"}));
  auto twice = read({dir.path() / "set", a, a});
  EXPECT_EQ(names(twice), (std::vector<std::string>{"01 a.mp3", "02 b.mp3"}));
}

TEST_F(Intake, AnAddLeavesOutTheSongsTheReleaseHolds) {
  const auto one = song("a/1.mp3");
  const auto two = song("a/2.mp3");
  song("b/3.mp3");
  // A hard link is a second name for the same file, so comparing paths cannot recognise it; the
  // identity of the file has to be compared.
  std::filesystem::create_hard_link(one, dir.path() / "b" / "1 linked.mp3");
  const std::vector<std::filesystem::path> in_release{one, two};
  struct Case {
    const char* what;
    std::vector<std::filesystem::path> added;
    std::vector<std::string> read;
    // How many added songs the release already holds. Folder "a" has both of them, so adding it
    // again gives no tracks and a count of 2.
    std::size_t already;
  } cases[] = {
      {"the same folder again", {dir.path() / "a"}, {}, 2},
      {"one of its songs named with \".\"", {dir.path() / "a" / "." / "2.mp3"}, {}, 1},
      {"one of its songs reached through \"..\" (the same file)", {dir.path() / "b" / ".." / "a" / "1.mp3"}, {}, 1},
      {"another folder with a hard link to one of its songs", {dir.path() / "b"}, {"3.mp3"}, 1},
      {"a song it does not hold", {dir.path() / "b" / "3.mp3"}, {"3.mp3"}, 0},
  };
  for (const Case& c : cases) {
    const IntakeResult r = read_release(c.added, in_release);
    EXPECT_EQ(names(r), c.read) << c.what;
    EXPECT_EQ(r.already_in_release, c.already) << c.what;
    EXPECT_TRUE(r.unreadable.empty()) << c.what;
  }
  // A save replaces a song by a new file under the same name: its path still counts.
  std::filesystem::copy_file(one, dir.path() / "new.mp3");
  // After the rename the path in in_release names a different file than before, while the old one
  // lives on as "b/1 linked.mp3". A match by file identity remembered from earlier would miss it.
  std::filesystem::rename(dir.path() / "new.mp3", one);
  const IntakeResult again = read_release({one}, in_release);
  EXPECT_TRUE(again.tracks.empty());
  EXPECT_EQ(again.already_in_release, 1u);
  // A song of the release that is gone leaves the others alone.
  const IntakeResult gone = read_release({dir.path() / "b" / "3.mp3"}, {dir.path() / "missing.mp3"});
  EXPECT_EQ(names(gone), (std::vector<std::string>{"3.mp3"}));
  EXPECT_EQ(gone.already_in_release, 0u);
}

// Numbered tracks come first, by number; the three with number 1 follow their names (a, y, z).
// Tracks without a TRCK frame go last, again by name.
TEST_F(Intake, TrackOrder) {
  song("o/b.mp3", {.trck = "2"});
  song("o/a.mp3", {.trck = "1"});
  song("o/Outro.mp3");
  song("o/03 Outro.mp3");
  song("o/z.mp3", {.trck = "1"});
  song("o/y.mp3", {.trck = "1/4"});
  auto r = read({dir.path() / "o"});
  EXPECT_EQ(names(r), (std::vector<std::string>{"a.mp3", "y.mp3", "z.mp3", "b.mp3", "03 Outro.mp3", "Outro.mp3"}));
  // A track without a number keeps its tag total out.
  EXPECT_EQ(r.tracks[1].track_no, 1);
  EXPECT_EQ(r.tracks[1].track_total, 4);
  // Index 4 is "03 Outro.mp3": the 03 in its name does not become its track number.
  EXPECT_EQ(r.tracks[4].track_no, 0);
  EXPECT_EQ(r.tracks[4].track_total, 0);
}

// A later value must pass the leader, not just equal it. In A, B, B, A the third song puts B ahead
// with 2, and the last A only draws level, so B stays. Missing albums do not compete: two of them
// lose to a single "C".
TEST_F(Intake, MostCommonValuesKeepTheFirstLeader) {
  struct Case {
    std::vector<std::string> albums;
    std::string want;
  } cases[] = {
      {{"A", "B", "B", "A"}, "B"},
      {{"A", "A", "B", "B"}, "A"},
      {{"", "", "C"}, "C"},
      {{"", ""}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string folder = "m" + std::to_string(n++);
    // Files are named 1, 2, 3 and so on, so name order repeats the order of the list, on which the
    // ties depend.
    for (std::size_t k = 0; k < c.albums.size(); ++k)
      song(folder + "/" + std::to_string(k + 1) + ".mp3", {.album = c.albums[k]});
    EXPECT_EQ(read({dir.path() / folder}).album, c.want) << folder;
  }
}

// One album artist outweighs two equal track artists in "x". Only where no song has an album
// artist, as in "y", does the most common artist decide.
TEST_F(Intake, ReleaseArtistPrefersAlbumArtist) {
  song("x/1.mp3", {.album_artist = "X", .artist = "Y"});
  song("x/2.mp3", {.artist = "Y"});
  EXPECT_EQ(read({dir.path() / "x"}).artist, "X");
  song("y/1.mp3", {.artist = "Y"});
  song("y/2.mp3", {.artist = "Y"});
  song("y/3.mp3", {.artist = "Z"});
  EXPECT_EQ(read({dir.path() / "y"}).artist, "Y");
}

// Tracks that agree with the release genre report an empty one, so "" here means "same as the
// release", not "no genre in the tag".
TEST_F(Intake, GenreOfATrackIsKeptOnlyWhenItDiffers) {
  song("g/1.mp3", {.genre = "Pop"});
  song("g/2.mp3", {.genre = "Pop"});
  song("g/3.mp3", {.genre = "Jazz"});
  auto r = read({dir.path() / "g"});
  EXPECT_EQ(r.genre, "Pop");
  ASSERT_EQ(r.tracks.size(), 3u);
  EXPECT_EQ(r.tracks[0].genre, "");
  EXPECT_EQ(r.tracks[2].genre, "Jazz");
}

TEST_F(Intake, CoverOfTheFirstTrackInTrackOrder) {
  ByteVec cmyk{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x20, 0x00, 0x40, 0x04};
  cmyk.resize(64, 0);
  ByteVec rgb = cmyk;
  // The two pictures differ in this byte alone, so the comparison of the data at the end shows
  // which song's cover was taken.
  rgb[11] = 3;
  song("c/2.mp3", {.trck = "2", .cover = rgb});
  song("c/1.mp3", {.trck = "1", .cover = cmyk, .cover_mime = "image/png"});
  auto r = read({dir.path() / "c"});
  ASSERT_TRUE(r.cover);
  EXPECT_EQ(r.cover->mime, "image/jpeg");  // by the bytes, not the tag
  EXPECT_TRUE(r.cover->cmyk);
  ASSERT_TRUE(r.cover->size);
  EXPECT_EQ(*r.cover->size, (PictureSize{64, 32}));
  EXPECT_EQ(r.cover->data, cmyk);
}

// The count is the highest disc number or total met: 2 and "1/3" give 3. A song without TPOS is on
// disc 1 of 1. Disc 2 stays ahead of disc 1 here, as the songs have no track numbers and keep name
// order.
TEST_F(Intake, DiscCount) {
  song("d/1.mp3", {.tpos = "2"});
  song("d/2.mp3", {.tpos = "1/3"});
  auto r = read({dir.path() / "d"});
  EXPECT_EQ(r.discs, 3);
  EXPECT_EQ(r.tracks[0].disc_no, 2);
  EXPECT_EQ(r.tracks[1].disc_no, 1);
  song("e/1.mp3");
  auto e = read({dir.path() / "e"});
  EXPECT_EQ(e.discs, 1);
  EXPECT_EQ(e.tracks[0].disc_no, 1);
}

// Each value fits an unsigned 32-bit integer but not a signed one: 4294967295 would turn into -1
// and 2147483648 into the lowest negative number. The limit, 2147483647, is reported instead.
TEST_F(Intake, HugeNumbersClampInsteadOfTurningNegative) {
  song("h/1.mp3", {.trck = "4294967295/3000000000", .tpos = "2147483648/4294967295"});
  auto r = read({dir.path() / "h"});
  ASSERT_EQ(r.tracks.size(), 1u);
  EXPECT_EQ(r.tracks[0].track_no, 2147483647);
  EXPECT_EQ(r.tracks[0].track_total, 2147483647);
  EXPECT_EQ(r.tracks[0].disc_no, 2147483647);
  EXPECT_EQ(r.discs, 2147483647);
}

TEST_F(Intake, UnreadableFilesAreListedInOrderMet) {
  song("u/1.mp3", {.title = "Good"});
  dir.write("u/2.mp3", id3_tag(3, id3_text(3, "TIT2", "tags only")));
  dir.write("u/3.wav", bytes("RIFF\0\0\0\0AIFF"));
  auto r = read({dir.path() / "u"});
  ASSERT_EQ(r.tracks.size(), 1u);
  EXPECT_EQ(r.tracks[0].title, "Good");
  EXPECT_EQ(r.tracks[0].format, "mp3");
  EXPECT_EQ(r.tracks[0].file_size, std::filesystem::file_size(dir.path() / "u" / "1.mp3"));
  // The time is in milliseconds; a count of seconds would be around 2e9 and fail here.
  EXPECT_GT(r.tracks[0].modified_ms, 1.0e12);
  ASSERT_EQ(r.unreadable.size(), 2u);
  EXPECT_EQ(r.unreadable[0].file_name, "2.mp3");
  EXPECT_EQ(r.unreadable[0].message, "no audio in this MP3");
  EXPECT_EQ(r.unreadable[1].file_name, "3.wav");
  EXPECT_FALSE(r.unreadable[1].message.empty());
}

TEST_F(Intake, ModificationTimeBefore1970CountsAsZero) {
  auto old = song("old/1.mp3");
  auto recent = song("old/2.mp3");
  using namespace std::chrono;
  // The file clock may count from another moment than the system clock, so 1970 is converted
  // instead of being taken as the file clock's zero.
  const auto epoch = std::filesystem::file_time_type::clock::from_sys(system_clock::time_point{});
  std::filesystem::last_write_time(old, epoch - hours(24 * 365));
  std::filesystem::last_write_time(recent, epoch + seconds(1) + milliseconds(250));
  auto r = read({dir.path() / "old"});
  ASSERT_EQ(r.tracks.size(), 2u);
  EXPECT_EQ(r.tracks[0].modified_ms, 0.0);
  EXPECT_DOUBLE_EQ(r.tracks[1].modified_ms, 1250.0);
}

// A folder without audio and a missing path are not reported as unreadable. The disc count is 0
// here, whereas a single untagged song already gives 1.
TEST_F(Intake, NothingFound) {
  dir.write("n/readme.txt", bytes("x"));
  auto r = read({dir.path() / "n", dir.path() / "nowhere"});
  EXPECT_EQ(r.discs, 0);
  EXPECT_TRUE(r.tracks.empty());
  EXPECT_TRUE(r.unreadable.empty());
  EXPECT_FALSE(r.cover);
}

// Both entry points are called directly and the plain counter is read right after, so they must
// post before they return. The flag tells the receiver whether the result is a new release or an
// addition.
TEST_F(Intake, ReaderThreadPostsExactlyOnce) {
  song("t/1.mp3");
  int posts = 0;
  bool add_seen = false;
  IntakePoster post = [&](IntakeResult&& r, bool add) {
    ++posts;
    add_seen = add;
    EXPECT_EQ(r.tracks.size(), 1u);
    return false;  // the loop has ended: the result is dropped quietly
  };
  read_release_thread({dir.path() / "t"}, post);
  EXPECT_EQ(posts, 1);
  EXPECT_FALSE(add_seen);
  add_tracks_thread({dir.path() / "t"}, {}, post);
  EXPECT_EQ(posts, 2);
  EXPECT_TRUE(add_seen);
}

// 0 means that the name gives no number. Up to three digits count, so 999 passes and 2024 does
// not. Leading blanks, the no-break space among them, and folders are skipped, and a letter may
// follow the digits directly.
TEST(NumberFromFileName, Table) {
  struct Case {
    const char* name;
    std::uint32_t n;
  } cases[] = {
      {"01 Song.wav", 1}, {"2024 Song.wav", 0}, {"\u00A0 7x.mp3", 7}, {"x1.mp3", 0},
      {"000.mp3", 0},     {"999 a.mp3", 999},   {"/music/12 b.mp3", 12}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(number_from_file_name(c.name), c.n) << c.name;
}

}  // namespace
}  // namespace zavrin
