// Damaged song files: whatever bytes a song holds, a save either succeeds with the
// new file verified or fails leaving the song byte for byte as it was, with no
// temporary file; it never crashes or reads out of bounds (run under the sanitizers).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "platform/files.h"
#include "save_fixtures.h"
#include "tags/save/job.h"
#include "tags/save/song.h"

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

Bytes fixture(const std::string& ext) {
  Bytes audio = noise(600, 3);
  Bytes t2{0};
  put(t2, "Old");
  if (ext == ".wav") {
    Bytes info{'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    return simple_wav(audio, {chunk("LIST", info, true), chunk("id3 ", id3v23(raw_frame("TIT2", t2)), true)});
  }
  if (ext == ".aiff") return simple_aiff(audio, {chunk("NAME", Bytes{'O'}, false), chunk("ID3 ", id3v23({}), false)});
  if (ext == ".flac")
    return simple_flac(audio, {{4, vorbis_body("v", {"TITLE=Old", "X=y"})},
                               {6, picture_body(4, "image/png", Bytes{1, 2, 3})},
                               {1, Bytes(16, 0)}});
  if (ext == "-id3.flac") {
    // An ID3v2 tag in front of "fLaC", which a save keeps.
    Bytes tpub{0};
    put(tpub, "Label");
    Bytes b = id3v23(raw_frame("TPUB", tpub));
    put(b, simple_flac(audio, {{4, vorbis_body("v", {"ARTIST=A", "ARTIST=B", "NOEQUALS"})}}));
    return b;
  }
  if (ext == ".mp3") return simple_mp3(audio, id3v23(raw_frame("TIT2", t2)), true);
  return simple_m4a(audio, ext == ".m4a", text_item("\xA9nam", "Old"));
}

TEST(SaveDamaged, EveryOutcomeIsAVerifiedSaveOrAnUntouchedSong) {
  std::mt19937 rng(20241219);
  for (std::string ext : {".wav", ".aiff", ".flac", "-id3.flac", ".mp3", ".m4a", ".mp4"}) {
    const Bytes clean = fixture(ext);
    int saved = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
      Bytes b = clean;
      // A few bytes changed in the first 200 (where the headers and tags live), and
      // now and then the file cut short.
      int flips = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < flips; ++i) {
        std::size_t at = rng() % std::min<std::size_t>(b.size(), 200);
        b[at] = static_cast<std::uint8_t>(rng());
      }
      if (rng() % 5 == 0) b.resize(rng() % b.size());
      TempDir dir;
      fs::path p = dir / ("song" + ext);
      write_file(p, b);
      SaveJob job;
      SongSaveItem item = item_with_current_mark(p);
      item.title = "New title";
      job.songs.push_back(item);
      auto r = save_song(job, item);
      if (r.ok) {
        ++saved;
      } else {
        ++refused;
        ASSERT_EQ(read_file(p), b) << ext << " round " << round << ": " << r.message;
      }
      ASSERT_EQ(dir.names(), std::vector<std::string>{"song" + ext}) << ext << " round " << round;
    }
    std::printf("%s: %d saved, %d refused\n", ext.c_str(), saved, refused);
    // Both kinds of outcome are met, so the damage is neither always fatal nor always harmless.
    EXPECT_GT(saved, 0) << ext;
    EXPECT_GT(refused, 0) << ext;
  }
}

}  // namespace
}  // namespace zavrin
