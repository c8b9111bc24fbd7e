// Reading a song with its two ends read up front (as the intake does) gives exactly
// what reading it straight from the file gives, for every format, whole or damaged,
// with ends of any size; and only reads wholly inside an end are served from memory.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "save_fixtures.h"
#include "tags/read.h"
#include "tags/util/io.h"
#include "tags/util/window.h"

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

// The picture lies between two text frames, so a reader that steps over its 3000 bytes wrongly
// loses the artist. The bytes before the picture are the text encoding, the type name with its
// zero, picture type 3 and an empty description.
Bytes with_picture_tag() {
  Bytes t2{0};
  put(t2, "Old");
  Bytes pic{0, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0};
  put(pic, noise(3000, 9));
  return id3v23(cat({raw_frame("TIT2", t2), raw_frame("APIC", pic), raw_frame("TPE1", t2)}));
}

// The ending of the name matters: read takes the format from it.
struct Fixture {
  const char* name;
  Bytes bytes;
};

std::vector<Fixture> fixtures() {
  const Bytes audio = noise(20000, 4);
  // One INAM item of 4 bytes, its size little-endian and its closing zero counted.
  Bytes info{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0};
  return {
      {"a.wav", simple_wav(audio, {chunk("LIST", info, true)})},
      {"b.wav", [&] {
         // The tag goes on after the finished WAV, so it lies at the end of the file, behind the
         // audio.
         Bytes b = simple_wav(audio);
         put(b, chunk("id3 ", with_picture_tag(), true));
         return b;
       }()},
      {"c.aiff", simple_aiff(audio, {chunk("NAME", Bytes{'O', 'l', 'd'}, false), chunk("ID3 ", with_picture_tag(), false)})},
      {"d.flac", simple_flac(audio, {{4, vorbis_body("v", {"TITLE=Old", "ARTIST=A"})},
                                     {6, picture_body(3, "image/png", noise(5000, 5))},
                                     {1, Bytes(300, 0)}})},
      {"e.mp3", simple_mp3(audio, with_picture_tag(), true)},
      {"f.m4a", simple_m4a(audio, true, text_item("\xA9nam", "Old"))},
      {"g.m4a", simple_m4a(audio, false, text_item("\xA9nam", "Old"))},
  };
}

// The differences between two reads of one song; empty when they read alike.
std::string differences(const Result<ParsedFile, IoError>& a, const Result<ParsedFile, IoError>& b) {
  // A failed read compares by its message, with "read" standing for success. Two reads that fail
  // alike therefore count as equal, and one failure against one success does not.
  if (!a.ok() || !b.ok()) {
    const std::string ea = a.ok() ? "read" : a.error().message, eb = b.ok() ? "read" : b.error().message;
    return ea == eb ? "" : ea + " / " + eb;
  }
  std::string d;
  if (a->format != b->format) d += " format";
  if (a->duration != b->duration) d += " duration";
  if (a->audio != b->audio) d += " audio";
  for (const auto& f : changed_fields(normalize_tags(a->tags), normalize_tags(b->tags))) d += " " + f;
  // Presence is compared first, so the second half looks into both covers only when both exist.
  if (a->tags.cover.has_value() != b->tags.cover.has_value() ||
      (a->tags.cover && (a->tags.cover->data != b->tags.cover->data || a->tags.cover->mime != b->tags.cover->mime)))
    d += " cover bytes";
  return d;
}

// Without ends this is the plain read the others are measured against. The name must have a known
// ending, as the key is used unchecked.
Result<ParsedFile, IoError> read(const fs::path& p, const ReadOptions& options, std::optional<std::pair<std::size_t, std::size_t>> ends) {
  auto song = open_for_read(p);
  if (!song.ok()) return err(song.error());
  if (!ends) return read_tags(song->file, song->size, *format_of_path(p), options);
  SongEnds::ask_ahead(song->file, song->size, ends->first, ends->second);
  // Must stay alive until read_tags returns, because the reads find it by themselves and nothing
  // passes it on. It goes away with this call, which lets the next one take its place on the
  // thread.
  SongEnds in_place(song->file, song->size, ends->first, ends->second);
  EXPECT_TRUE(in_place.in_place());
  return read_tags(song->file, song->size, *format_of_path(p), options);
}

TEST(SongEnds, ReadsAsTheFileItselfWholeOrDamaged) {
  // From ends of a single byte, which hardly serve a read, to 1 MiB each, which take in a whole
  // fixture.
  const std::pair<std::size_t, std::size_t> sizes[] = {{1, 1}, {7, 5}, {100, 3}, {4096, 4096},
                                                      {SongEnds::default_head, SongEnds::default_tail},
                                                      {1 << 20, 1 << 20}};
  // The fixed seed makes a failing round repeat.
  std::mt19937 rng(77);
  TempDir dir;
  for (const auto& f : fixtures()) {
    // Round 0 leaves the song whole and must read. Later rounds may fail, as long as every way of
    // reading fails with the same message. With 7 songs, 40 rounds, 2 picture settings and 6 sizes
    // that makes 3360 comparisons.
    for (int round = 0; round < 40; ++round) {
      Bytes b = f.bytes;
      if (round > 0) {  // a few bytes changed near the ends, now and then cut short
        for (int i = 0; i < 3; ++i) {
          // Half the changes fall in the first 300 bytes and half in the last 300, where headers
          // and tags tend to lie. The second half needs a song of at least 300 bytes, or the
          // subtraction wraps.
          std::size_t at = rng() % 2 ? rng() % std::min<std::size_t>(b.size(), 300) : b.size() - 1 - rng() % 300;
          b[at] = static_cast<std::uint8_t>(rng());
        }
        // One round in four or so loses up to 399 bytes, so stated sizes run past the end.
        if (rng() % 4 == 0) b.resize(b.size() - rng() % 400);
      }
      const fs::path p = dir / f.name;
      write_file(p, b);
      for (bool pictures : {true, false}) {
        ReadOptions options;
        options.picture_bytes = pictures;
        const auto straight = read(p, options, std::nullopt);
        if (round == 0) {
          EXPECT_TRUE(straight.ok()) << f.name;
        }
        for (const auto& s : sizes)
          ASSERT_EQ(differences(read(p, options, s), straight), "")
              << f.name << " round " << round << " ends " << s.first << "/" << s.second;
      }
    }
  }
}

TEST(SongEnds, ServesOnlyReadsWhollyInsideAnEndOfItsOwnFile) {
  TempDir dir;
  const fs::path p = dir / "x.bin";
  write_file(p, Bytes(1000, 'a'));
  auto song = open_for_read(p);
  ASSERT_TRUE(song.ok());
  // A second handle on the same path, to show that the held ends belong to the opened file and not
  // to its name.
  auto other = open_for_read(p);
  ASSERT_TRUE(other.ok());
  SongEnds ends(song->file, song->size, 100, 100);
  ASSERT_TRUE(ends.in_place());
  SongEnds second(other->file, other->size, 100, 100);
  EXPECT_FALSE(second.in_place());  // one per thread
  {
    // Opening for reading as well as writing keeps the old content instead of emptying the file.
    // From here on an 'a' can only come from memory and a 'b' only from the file.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);  // the same file, changed in place
    f.write(std::string(1000, 'b').data(), 1000);
  }
  auto text = [&](const File& file, std::uint64_t at, std::uint64_t n) {
    auto r = read_at(file, 1000, at, n);
    return r.ok() ? std::string(r->begin(), r->end()) : "error";
  };
  EXPECT_EQ(text(song->file, 0, 100), std::string(100, 'a'));
  EXPECT_EQ(text(song->file, 950, 50), std::string(50, 'a'));
  EXPECT_EQ(text(song->file, 950, 500), std::string(50, 'a'));  // cut at the end of the file first
  // Bytes 90 to 99 are held, but the read runs to 109. It goes to the file as a whole and is not
  // pieced together, or the result would mix 'a' and 'b'.
  EXPECT_EQ(text(song->file, 90, 20), std::string(20, 'b'));    // across the head's edge: the file
  EXPECT_EQ(text(song->file, 500, 10), std::string(10, 'b'));
  EXPECT_EQ(text(other->file, 0, 10), std::string(10, 'b'));
}

}  // namespace
}  // namespace zavrin
