// Where a save writes and what it replaces: songs reached through links, folders whose
// names are not UTF-8, names at the file-name limit, and a song that another program
// rewrites in place (same size) after any step before the rename.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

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

FileMark mark_of(const fs::path& p) {
  auto fi = stat_path(p);
  EXPECT_TRUE(fi.ok());
  return fi.ok() ? file_mark_from_times(fi->mtime_sec, fi->mtime_nsec, fi->size) : FileMark{};
}

SaveJob job_of(const fs::path& p, bool exists = true) {
  SaveJob job;
  job.album = "Night Drive";
  job.album_artist = "Mara Vell";
  SongSaveItem item;
  item.path = p;
  if (exists) item.mark = mark_of(p);
  item.title = "New";
  job.songs.push_back(item);
  return job;
}

std::string title_of(const fs::path& p) {
  auto f = open_for_read(p);
  if (!f.ok()) return "(cannot open)";
  auto parsed = read_tags(f->file, f->size, *format_of_path(p));
  return parsed.ok() ? parsed->tags.title : "(cannot read)";
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A last-write time well in the past, so that a rewrite now always changes it.
void age(const fs::path& p) {
  fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
}

TEST(SaveReviewPaths, LinksAreFollowedAndTheTemporaryFileSitsBesideTheRealSong) {
  TempDir dir;
  fs::create_directories(dir / "masters");
  fs::create_directories(dir / "album");
  const fs::path real = dir / "masters" / "take 3.wav";
  write_file(real, simple_wav(noise(5000)));
  fs::create_symlink("../masters/take 3.wav", dir / "album" / "hop.wav");  // relative
  fs::create_symlink(dir / "album" / "hop.wav", dir / "album" / "01.wav");  // a chain
  std::vector<fs::path> temps;
  SaveHooks hooks;
  hooks.after_step = [&](SaveStep step, const fs::path& song, const fs::path& temp) {
    if (step == SaveStep::TempWritten) {
      temps.push_back(temp);
      EXPECT_EQ(song, fs::canonical(real));
      EXPECT_TRUE(fs::exists(temp));
    }
  };
  SaveJob job = job_of(dir / "album" / "01.wav");
  auto r = save_song(job, job.songs[0], &hooks);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.path, dir / "album" / "01.wav");
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_EQ(temps[0].parent_path(), fs::canonical(dir / "masters"));
  EXPECT_TRUE(fs::is_symlink(dir / "album" / "01.wav"));
  EXPECT_TRUE(fs::is_symlink(dir / "album" / "hop.wav"));
  EXPECT_EQ(fs::read_symlink(dir / "album" / "hop.wav"), fs::path("../masters/take 3.wav"));
  EXPECT_EQ(title_of(real), "New");
  EXPECT_EQ(entries(dir / "masters"), std::vector<std::string>{"take 3.wav"});
  EXPECT_EQ(entries(dir / "album"), (std::vector<std::string>{"01.wav", "hop.wav"}));
  // The mark is the real file's, so the next save of the same item passes its checks.
  EXPECT_EQ(*r.mark, mark_of(real));
}

TEST(SaveReviewPaths, DanglingLinkFailsAndCreatesNothing) {
  TempDir dir;
  fs::create_symlink(dir / "gone.wav", dir / "song.wav");
  SaveJob job = job_of(dir / "song.wav", false);
  auto r = save_song(job, job.songs[0]);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.outcome, SaveOutcome::Changed);  // the file it named is gone
  EXPECT_EQ(r.message, "the song is no longer there");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"song.wav"});
  EXPECT_TRUE(fs::is_symlink(dir / "song.wav"));
}

TEST(SaveReviewPaths, FolderNameThatIsNotUtf8AndANameOf255Bytes) {
  TempDir dir;
  const fs::path odd = dir.path() / std::string("Caf\xE9 \xFF");  // Latin-1 bytes
  fs::create_directories(odd);
  const fs::path p = odd / (std::string(251, 'a') + ".wav");  // 255 bytes
  write_file(p, simple_wav(noise(3000)));
  SaveJob job = job_of(p);
  auto r = save_song(job, job.songs[0]);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(title_of(p), "New");
  EXPECT_EQ(entries(odd).size(), 1u);
}

TEST(SaveReviewPaths, PermissionBitsOfTheSongAreKept) {
  for (unsigned mode : {0600u, 0640u, 0604u, 0664u, 0755u}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const fs::path p = dir / "song.flac";
    write_file(p, simple_flac(noise(3000), {{4, vorbis_body("x", {"TITLE=Old"})}}));
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    SaveJob job = job_of(p);
    auto r = save_song(job, job.songs[0]);
    ASSERT_TRUE(r.ok) << r.message;
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// Another program rewrites ten bytes of the song in place (its size stays the same)
// right after a step up to the last check: the save must not rename over the song,
// which keeps the other program's bytes, and leaves no temporary file. (A write
// between the last check and the rename itself is the one that cannot be seen.)
TEST(SaveReviewPaths, SongRewrittenInPlaceAfterAnyStepIsNeverReplaced) {
  for (const char* name : {"song.wav", "song.mp3", "song.flac", "song.m4a", "song.aiff"}) {
    for (auto step = SaveStep::SongOpened; step <= SaveStep::ChunksInPlace;
         step = static_cast<SaveStep>(static_cast<int>(step) + 1)) {
      SCOPED_TRACE(std::string(name) + " after step " + std::to_string(static_cast<int>(step)));
      TempDir dir;
      const fs::path p = dir / name;
      const Bytes audio = noise(60000);
      const std::string n(name);
      if (n == "song.wav") write_file(p, simple_wav(audio));
      if (n == "song.aiff") write_file(p, simple_aiff(audio));
      if (n == "song.mp3") write_file(p, simple_mp3(audio));
      if (n == "song.flac") write_file(p, simple_flac(audio, {}));
      if (n == "song.m4a") write_file(p, simple_m4a(audio, true));
      age(p);
      SaveJob job = job_of(p);
      Bytes theirs;
      SaveHooks hooks;
      hooks.after_step = [&](SaveStep s, const fs::path& song, const fs::path&) {
        if (s != step) return;
        {
          std::fstream f(song, std::ios::in | std::ios::out | std::ios::binary);
          f.seekp(-1000, std::ios::end);
          f.write("0123456789", 10);
        }
        theirs = read_file(song);
      };
      auto r = save_song(job, job.songs[0], &hooks);
      ASSERT_FALSE(theirs.empty());
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.outcome == SaveOutcome::Changed || r.outcome == SaveOutcome::Failed)
          << int(r.outcome) << " " << r.message;
      EXPECT_EQ(read_file(p), theirs);
      EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});
    }
  }
}

}  // namespace
}  // namespace zavrin
