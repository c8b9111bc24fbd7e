// An M4A save rebuilds moov, udta and meta from the children it can walk; when a
// child claims to run past its parent, the children after it cannot be walked, so the
// song is refused rather than rebuilt without them. A tail too short to be an atom
// (the zero word QuickTime ends a udta with) is no such loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "save_fixtures.h"
#include "tags/read.h"
#include "tags/save/job.h"
#include "tags/save/song.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

Bytes bad_child() {
  Bytes b;
  u32be(b, 0x00FFFFF0u);  // claims far more than its parent holds
  put(b, "junk");
  b.resize(16, 0);
  return b;
}

// ftyp, mdat, moov with one track (its chunk offsets into the mdat) and the udta given.
Bytes m4a_with_udta(const Bytes& audio, const Bytes& udta_body) {
  Bytes f = ftyp();
  const auto payload = static_cast<std::uint32_t>(f.size() + 8);
  Bytes moov = moov_with({payload, payload + 100}, {}, false);
  Bytes udta = atom("udta", udta_body);
  Bytes body(moov.begin() + 8, moov.end());
  put(body, udta);
  return cat({f, atom("mdat", audio), atom("moov", body)});
}

Bytes meta_of(std::initializer_list<Bytes> children) {
  Bytes m{0, 0, 0, 0};
  for (const auto& c : children) put(m, c);
  return atom("meta", m);
}

Bytes hdlr() {
  Bytes h(8, 0);
  put(h, "mdirappl");
  h.resize(h.size() + 9, 0);
  return atom("hdlr", h);
}

SongSaveResult save_file(const fs::path& p) {
  SaveJob job;
  job.album = "Night Drive";
  SongSaveItem item = item_with_current_mark(p);
  item.title = "New";
  job.songs.push_back(item);
  return save_song(job, job.songs[0]);
}

TEST(SaveReviewM4aWalk, UdtaOrMetaThatCannotBeWalkedIsRefused) {
  const Bytes ilst = atom("ilst", text_item("\xA9nam", "Old"));
  const Bytes chapters = atom("chpl", Bytes(20, 7));
  const struct {
    const char* what;
    Bytes udta_body;
  } cases[] = {
      {"udta", cat({bad_child(), chapters, meta_of({hdlr(), ilst})})},
      {"meta", cat({chapters, meta_of({hdlr(), bad_child(), atom("keep", Bytes(9, 1)), ilst})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path p = dir / "song.m4a";
    write_file(p, m4a_with_udta(noise(4000), c.udta_body));
    const Bytes before = read_file(p);
    auto r = save_file(p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.outcome, SaveOutcome::Failed);
    EXPECT_EQ(r.message, "this file is cut short or damaged");
    EXPECT_EQ(read_file(p), before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"song.m4a"});
  }
}

TEST(SaveReviewM4aWalk, ZeroWordAtTheEndOfTheUdtaSavesAndKeepsItsChildren) {
  TempDir dir;
  const fs::path p = dir / "song.m4a";
  const Bytes chapters = atom("chpl", Bytes(20, 7));
  write_file(p, m4a_with_udta(noise(4000), cat({chapters, meta_of({hdlr()}), Bytes(4, 0)})));
  auto r = save_file(p);
  ASSERT_TRUE(r.ok) << r.message;
  const Bytes after = read_file(p);
  EXPECT_NE(std::search(after.begin(), after.end(), chapters.begin(), chapters.end()), after.end());
  auto f = open_for_read(p);
  ASSERT_TRUE(f.ok());
  auto parsed = read_tags(f->file, f->size, "m4a");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->tags.title, "New");
}

}  // namespace
}  // namespace zavrin
