// A job saves several songs at once: a song that fails in the middle of the job is
// left as it was while the songs before and after it are saved, and the results and
// progress still come one per song, in job order, from the thread that runs the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "diag/fatal.h"
#include "save_fixtures.h"
#include "tags/read.h"
#include "tags/save/job.h"
#include "tags/save/run.h"
#include "tags/save/song.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

// Nine songs of three formats, each several copy blocks long.
std::vector<fs::path> album_in(const TempDir& dir) {
  std::vector<fs::path> songs;
  for (int i = 0; i < 9; ++i) {
    const Bytes audio = noise((2u << 20) + 1000u * static_cast<unsigned>(i), static_cast<unsigned>(i));
    const std::string name = "song" + std::to_string(i + 1);
    fs::path p;
    switch (i % 3) {
      case 0: p = dir / (name + ".wav"); write_file(p, simple_wav(audio)); break;
      case 1: p = dir / (name + ".flac"); write_file(p, simple_flac(audio, {})); break;
      default: p = dir / (name + ".mp3"); write_file(p, simple_mp3(audio)); break;
    }
    songs.push_back(p);
  }
  return songs;
}

SaveJob job_of(const std::vector<fs::path>& songs) {
  SaveJob job;
  job.album = "Night Drive";
  job.album_artist = "Mara Vell";
  job.cover = CoverArt{"", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}};
  std::uint32_t n = 0;
  for (const auto& p : songs) {
    SongSaveItem item = item_with_current_mark(p);
    item.title = "Track " + std::to_string(++n);
    item.track_no = n;
    job.songs.push_back(item);
  }
  return job;
}

std::string title_of(const fs::path& p) {
  auto f = open_for_read(p);
  if (!f.ok()) return "(unreadable)";
  auto parsed = read_tags(f->file, f->size, *format_of_path(p));
  return parsed.ok() ? normalize_tags(parsed->tags).title : "(unreadable)";
}

struct Seen {
  std::vector<SaveProgress> progress;
  std::vector<SongSaveResult> results;
  int finished = 0;
  bool off_thread = false;  // a post came from another thread than the job's
};

Seen run(SaveJob job, unsigned at_once, const SaveHooks* hooks = nullptr) {
  Seen seen;
  const auto me = std::this_thread::get_id();
  SaveSink sink;
  sink.progress = [&](SaveProgress p) {
    seen.off_thread |= std::this_thread::get_id() != me;
    seen.progress.push_back(p);
    return true;
  };
  sink.finished = [&](SaveFinished f) {
    seen.off_thread |= std::this_thread::get_id() != me;
    ++seen.finished;
    seen.results = std::move(f.results);
    return true;
  };
  run_save_job(std::move(job), sink, hooks, at_once);
  return seen;
}

// How the middle song (the fifth of nine) is changed by another program.
enum class Change { BeforeTheSave, WhileItIsWritten };

TEST(SaveJobOrder, ASongChangedMidJobIsLeftAloneAndTheOthersAreSaved) {
  for (Change change : {Change::BeforeTheSave, Change::WhileItIsWritten}) {
    for (unsigned at_once : {0u, 1u, 4u}) {
      SCOPED_TRACE(std::string(change == Change::BeforeTheSave ? "changed before" : "changed while written") +
                   ", " + std::to_string(at_once) + " at once");
      TempDir dir;
      const auto songs = album_in(dir);
      const fs::path middle = fs::canonical(songs[4]);
      SaveJob job = job_of(songs);
      SaveHooks hooks;
      Bytes theirs;
      if (change == Change::BeforeTheSave) {
        std::ofstream(songs[4], std::ios::app | std::ios::binary) << "x";
        theirs = read_file(songs[4]);
      } else {
        // Called on the thread saving that song, while others are being saved.
        hooks.after_step = [&](SaveStep step, const fs::path& song, const fs::path&) {
          if (step != SaveStep::TempWritten || song != middle) return;
          std::ofstream(song, std::ios::app | std::ios::binary) << "x";
          theirs = read_file(song);
        };
      }
      const Seen seen = run(std::move(job), at_once, &hooks);

      EXPECT_FALSE(seen.off_thread);
      ASSERT_EQ(seen.finished, 1);
      ASSERT_EQ(seen.progress.size(), songs.size());
      for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(seen.progress[i].saved, i + 1);
        EXPECT_EQ(seen.progress[i].total, songs.size());
      }
      ASSERT_EQ(seen.results.size(), songs.size());
      for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& r = seen.results[i];
        EXPECT_EQ(r.path, songs[i]) << i;
        if (i == 4) {
          EXPECT_FALSE(r.ok);
          EXPECT_FALSE(r.mark);
          EXPECT_EQ(r.outcome, SaveOutcome::Changed);
          EXPECT_EQ(r.message, change == Change::BeforeTheSave ? msg_changed_since_read() : msg_changed_while_saving());
          EXPECT_EQ(read_file(songs[i]), theirs);
        } else {
          EXPECT_TRUE(r.ok) << i << ": " << r.message;
          EXPECT_EQ(r.outcome, SaveOutcome::Saved);
          ASSERT_TRUE(r.mark) << i;
          EXPECT_EQ(*r.mark, mark_now(songs[i])) << i;
          EXPECT_EQ(title_of(songs[i]), "Track " + std::to_string(i + 1)) << i;
        }
      }
      EXPECT_EQ(dir.names().size(), songs.size());  // no temporary file is left
    }
  }
}

// A thread saving one song fails mid-song: the job still ends, that song gets a
// stand-in result and is left as it was, and the other songs are saved.
TEST(SaveJobOrder, AFailedSongThreadLeavesAStandInAndTheJobEnds) {
  TempDir dir;
  const auto songs = album_in(dir);
  const fs::path middle = fs::canonical(songs[4]);
  const Bytes before = read_file(songs[4]);
  SaveHooks hooks;
  hooks.after_step = [&](SaveStep step, const fs::path& song, const fs::path&) {
    if (step == SaveStep::TempWritten && song == middle) fatal("a save thread fails in a test");
  };
  const Seen seen = run(job_of(songs), 4, &hooks);

  ASSERT_EQ(seen.finished, 1);
  ASSERT_EQ(seen.progress.size(), songs.size());
  ASSERT_EQ(seen.results.size(), songs.size());
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const auto& r = seen.results[i];
    if (i == 4) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.outcome, SaveOutcome::Failed);
      EXPECT_EQ(r.message, "the save stopped unexpectedly");
      EXPECT_EQ(read_file(songs[i]), before);
    } else {
      EXPECT_TRUE(r.ok) << i << ": " << r.message;
      EXPECT_EQ(title_of(songs[i]), "Track " + std::to_string(i + 1)) << i;
    }
  }
}

// The same song twice in one job: the second waits for the first and then finds the
// file changed by it, as when the songs are saved one at a time.
TEST(SaveJobOrder, TheSameSongTwiceIsSavedOnceAndThenFoundChanged) {
  TempDir dir;
  auto songs = album_in(dir);
  std::vector<fs::path> twice{songs[0], songs[1], dir.path() / "." / songs[1].filename(), songs[2]};
  SaveJob job = job_of(twice);
  const Seen seen = run(std::move(job), 4);
  ASSERT_EQ(seen.results.size(), 4u);
  EXPECT_TRUE(seen.results[0].ok);
  EXPECT_TRUE(seen.results[1].ok) << seen.results[1].message;
  EXPECT_FALSE(seen.results[2].ok);
  EXPECT_EQ(seen.results[2].outcome, SaveOutcome::Changed);
  EXPECT_EQ(seen.results[2].message, msg_changed_since_read());
  EXPECT_TRUE(seen.results[3].ok);
  EXPECT_EQ(title_of(songs[1]), "Track 2");
}

TEST(SaveJobOrder, SongsStartAlongsideOthersOnlyApartAndWithRoomForAll) {
  const SongClaim a{"/m/a.wav", "/m/.a.wav.zavrin-1.tmp", 100};
  const SongClaim b{"/m/b.wav", "/m/.b.wav.zavrin-1.tmp", 200};
  const std::uint64_t margin = 64ull << 20;
  struct Case {
    const char* what;
    SongClaim next;
    std::vector<const SongClaim*> others;
    std::optional<std::uint64_t> available;
    bool starts;
  };
  const Case cases[] = {
      {"room for both and the margin", b, {&a}, 300 + margin, true},
      {"one byte short", b, {&a}, 299 + margin, false},
      {"free space unknown", b, {&a}, std::nullopt, false},
      {"the same song", SongClaim{a.song, a.temp, 1}, {&a}, 1ull << 40, false},
      {"another name with the same temporary file", SongClaim{"/m/a2.wav", a.temp, 1}, {&a}, 1ull << 40, false},
      {"a song named like another's temporary file", SongClaim{a.temp, "/m/..x.tmp", 1}, {&a}, 1ull << 40, false},
      {"room counts every song being saved", SongClaim{"/m/c.wav", "/m/.c.tmp", 50}, {&a, &b}, 349 + margin, false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_save_alongside(c.next, c.others, c.available), c.starts) << c.what;
}

}  // namespace
}  // namespace zavrin
