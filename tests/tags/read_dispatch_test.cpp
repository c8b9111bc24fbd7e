/*
 * Checks the steps of a read in turn: the format key taken from a file name, opening, reads
 * bounded by the file's size, decoding of numbers, and last the whole read of a song. Running out
 * of bytes shows in two ways. read_at past the end succeeds with no bytes, while ByteReader gives
 * 0 and remembers it, so a caller must ask cut_short before trusting a zero. Offsets near
 * UINT64_MAX recur because a plain sum of offset and length would wrap there and look valid.
 */
#include <gtest/gtest.h>

#include "read_fixture.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using namespace test;

// Only the last dot of the last path part counts, letter case does not, and several endings share
// one key. A dot that opens the name starts no ending, so ".mp3" has none, while "..mp3" has the
// stem "." and does.
TEST(FormatOfPath, Table) {
  struct Case {
    const char* path;
    const char* key;  // nullptr = none
  } cases[] = {
      {"song.WAVE", "wav"},  {"song.Mp4", "m4a"},   {"song.alac", "m4a"}, {"a.wav", "wav"},
      {"a.aif", "aiff"},     {"a.AIFC", "aiff"},    {"a.aiff", "aiff"},   {"a.flac", "flac"},
      {"a.mp3", "mp3"},      {"a.m4a", "m4a"},      {".mp3", nullptr},    {"song.", nullptr},
      {"song", nullptr},     {"..", nullptr},       {"a.ogg", nullptr},   {"dir.mp3/song", nullptr},
      {"x.tar.flac", "flac"}, {"/music/x.Mp3", "mp3"}, {"bad\xff.mp3", nullptr}, {"..mp3", "mp3"},
  };
  for (const auto& c : cases) {
    auto got = format_of_path(c.path);
    if (c.key) {
      ASSERT_TRUE(got) << c.path;
      EXPECT_EQ(*got, c.key) << c.path;
    } else {
      EXPECT_FALSE(got) << c.path;
    }
  }
}

TEST(ReadAt, CutsRequestsToTheFile) {
  TempDir dir;
  auto path = dir.write("f.bin", bytes("0123456789"));
  auto song = open_for_read(path);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->size, 10u);
  struct Case {
    std::uint64_t offset, count;
    const char* want;
  } cases[] = {
      {0, 4, "0123"}, {8, 100, "89"}, {10, 1, ""}, {11, 1, ""}, {UINT64_MAX, 5, ""}, {3, 0, ""},
      {2, UINT64_MAX, "23456789"},
  };
  // An offset at or past the end is no error but an empty result. Offset 8 with count 100 is cut
  // to the 2 bytes left of 10, and offset 2 with count UINT64_MAX must be cut without adding the
  // two, as the sum wraps to 1.
  for (const auto& c : cases) {
    auto r = read_at(song->file, song->size, c.offset, c.count);
    ASSERT_TRUE(r);
    EXPECT_EQ(std::string(r->begin(), r->end()), c.want) << c.offset << "+" << c.count;
  }
  // A size given smaller than the file limits the read.
  auto r = read_at(song->file, 5, 3, 10);
  // Offset 3 in a stated size of 5 leaves bytes 3 and 4.
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(r->begin(), r->end()), "34");
}

TEST(ReadAt, ReusingAScratchBufferViewsOnlyWhatWasRead) {
  TempDir dir;
  auto song = open_for_read(dir.write("f.bin", bytes("abcdefghij")));
  ASSERT_TRUE(song);
  std::vector<std::uint8_t> scratch;
  // The result views the scratch buffer, so it is compared before the next call overwrites those
  // bytes.
  auto big = read_at_reusing(song->file, song->size, 0, 8, scratch);
  ASSERT_TRUE(big);
  EXPECT_EQ(std::string(big->begin(), big->end()), "abcdefgh");
  // A shorter read into the grown buffer sees only its own bytes.
  auto tail = read_at_reusing(song->file, song->size, 7, 100, scratch);
  ASSERT_TRUE(tail);
  EXPECT_EQ(std::string(tail->begin(), tail->end()), "hij");
  EXPECT_TRUE(read_at_reusing(song->file, song->size, 10, 5, scratch)->empty());
  std::vector<std::uint8_t> huge(9u << 20);
  trim_scratch(huge);
  EXPECT_EQ(huge.capacity(), 0u);
  // The buffer still has the 8 bytes of the first read, since the shorter reads after it did not
  // shrink it.
  trim_scratch(scratch);
  EXPECT_GE(scratch.size(), 8u);  // small buffers are kept for the next song
}

TEST(ReadAt, CountsTheBytesItHandsOut) {
  TempDir dir;
  auto song = open_for_read(dir.write("f.bin", ByteVec(1000, 1)));
  ASSERT_TRUE(song);
  // The counter carries on from earlier reads, so only a difference means anything. Asking for 500
  // bytes at 900 of 1000 counts 100, the bytes handed out.
  const auto before = read_at_byte_count();
  ASSERT_TRUE(read_at(song->file, song->size, 900, 500));
  EXPECT_EQ(read_at_byte_count() - before, 100u);
}

TEST(OpenForRead, RefusesFoldersAndMissingFiles) {
  TempDir dir;
  auto folder = open_for_read(dir.path());
  ASSERT_FALSE(folder);
  auto missing = open_for_read(dir.path() / "missing.wav");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().code, 0);
  EXPECT_FALSE(missing.error().message.empty());
}

TEST(ByteReader, ReadsInsideAndTellsAShortReadOutside) {
  const ByteVec b{1, 2, 3, 4, 5};
  ByteReader inside(b);
  EXPECT_EQ(inside.u32_be(1), 0x02030405u);
  EXPECT_EQ(inside.u32_le(0), 0x04030201u);
  EXPECT_EQ(inside.u16_be(3), 0x0405u);
  EXPECT_EQ(inside.u24_be(2), 0x030405u);
  EXPECT_EQ(inside.u8(4), 5u);
  EXPECT_FALSE(inside.cut_short());
  struct Case {
    std::uint64_t index;
  } outside[] = {{2}, {5}, {UINT64_MAX}, {UINT64_MAX - 2}};
  // Each case needs a new reader because the short mark stays set. Index 2 needs bytes 2 to 5 of a
  // 5-byte buffer, and UINT64_MAX - 2 plus 4 wraps to 1, which a plain end check would accept.
  for (const auto& c : outside) {
    ByteReader read(b);
    EXPECT_EQ(read.u32_be(c.index), 0u);
    EXPECT_TRUE(read.cut_short()) << c.index;
  }
  ByteReader wide(b);
  EXPECT_EQ(wide.u64_be(0), 0u);
  EXPECT_TRUE(wide.cut_short());
  // A short read is remembered past later reads that fit.
  EXPECT_EQ(wide.u8(0), 1u);
  EXPECT_TRUE(wide.cut_short());
}

TEST(ShortReads, GathersThePartsValuesAndAnyShortOne) {
  ShortReads reads;
  EXPECT_EQ(reads.take(Partial<int>{3, false}), 3);
  EXPECT_FALSE(reads.any());
  EXPECT_EQ(reads.take(Partial<std::string>{"x", true}), "x");
  // A complete part after a short one must not clear the mark.
  EXPECT_EQ(reads.take(Partial<int>{4, false}), 4);
  EXPECT_TRUE(reads.any());
}

TEST(CheckedArithmetic, Wraps) {
  EXPECT_EQ(add_u64(UINT64_MAX, 1), std::nullopt);
  EXPECT_EQ(add_u64(2, 3), std::optional<std::uint64_t>(5));
  EXPECT_EQ(sub_u64(2, 3), std::nullopt);
  EXPECT_EQ(sat_add_u64(UINT64_MAX - 1, 5), UINT64_MAX);
  // 6 + 4 ends exactly at 10 and fits, 7 + 4 does not, and 4 + UINT64_MAX would wrap to 3.
  EXPECT_TRUE(fits(10, 6, 4));
  EXPECT_FALSE(fits(10, 7, 4));
  EXPECT_FALSE(fits(10, 4, UINT64_MAX));
}

TEST(ReadTags, UnknownFormatIsRefusedAndAKnownOneReads) {
  TempDir dir;
  auto path = dir.write("x.ogg", bytes("OggS"));
  // The key is passed by hand, since the name x.ogg yields none. Code 0 sets this refusal apart
  // from a failed open, whose code is not 0.
  auto r = read_file(path, "ogg");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Zavrin doesn’t read this kind of file");
  EXPECT_EQ(r.error().code, 0);
  ByteVec mp3{0xFF, 0xFB, 0x90, 0x44};
  mp3.resize(2000, 0);
  auto ok = read_file(dir.write("a.mp3", mp3));
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace zavrin
