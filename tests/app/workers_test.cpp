// The reader and save threads for real: songs on disk are read into a release,
// saved, and saved again after an Undo, with the results coming back as events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/lifecycle.h"
#include "app/loop.h"
#include "app/workers.h"
#include "diag/fatal.h"
#include "shell_fixture.h"
#include "tags/intake.h"
#include "support/temp_dir.h"

namespace zavrin::testing {
namespace {

using Workers = ShellTest;

void put_le(std::ofstream& f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM WAV of `samples` samples, without tags.
void write_wav(const std::filesystem::path& p, std::uint32_t samples) {
  std::ofstream f(p, std::ios::binary);
  const std::uint32_t data = samples * 2;
  f.write("RIFF", 4);
  put_le(f, 36 + data, 4);
  f.write("WAVEfmt ", 8);
  put_le(f, 16, 4);
  put_le(f, 1, 2);
  put_le(f, 1, 2);
  put_le(f, 8000, 4);
  put_le(f, 16000, 4);
  put_le(f, 2, 2);
  put_le(f, 16, 2);
  f.write("data", 4);
  put_le(f, data, 4);
  for (std::uint32_t i = 0; i < samples; ++i) put_le(f, (i * 37) & 0xFFFF, 2);
}

// Waits for the next event a worker posts and hands it to the handler.
template <class T>
void pump_until(ShellTest& t, App& a) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto e = a.sender.take()) {
      const bool wanted = std::holds_alternative<T>(e->v);
      t.deliver(std::move(*e));
      if (wanted) return;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  FAIL() << "the worker never reported";
}

void run_for(ShellTest& t, App& a, std::uint64_t ms) {
  LoopControl loop;
  for (std::uint64_t i = 0; i < ms; i += 10) {
    t.advance_ms(10);
    about_to_wait(a, loop);
  }
}

// A fresh folder with an "album" of two untagged songs, for real threads.
std::filesystem::path album_folder(ShellTest& t, const test::TempDir& tmp) {
  t.app().services.start_thread = ShellServices{}.start_thread;  // real threads
  const std::filesystem::path dir = tmp.path();
  std::filesystem::create_directories(dir / "album");
  write_wav(dir / "album" / "01 First.wav", 4000);
  write_wav(dir / "album" / "02 Second.wav", 6000);
  t.app().app_data = dir / "appdata";
  t.app().ui.screen = Screen::Empty;
  t.app().ui.focus.reset();
  return dir;
}

// Reads `folder` as a new release on a real reader thread, fixes revealed.
void read_for_real(ShellTest& t, const std::filesystem::path& folder) {
  load_release(t.app(), {folder});
  pump_until<UserEvent::ReleaseRead>(t, t.app());
  EXPECT_EQ(t.app().ui.busy, "Checking the store rules");
  run_for(t, t.app(), 510);
  ASSERT_TRUE(t.app().ui.release.has_value());
  run_for(t, t.app(), 3000);  // every fix revealed
}

TEST_F(Workers, ReadSaveUndoAndSaveAgain) {
  test::TempDir tmp;
  const auto dir = album_folder(*this, tmp);
  read_for_real(*this, dir / "album");
  ASSERT_EQ(app().ui.release->tracks.size(), 2u);

  Release& r = *app().ui.release;
  r.artist = "Ann";
  r.title = "Night Drive";
  for (std::size_t i = 0; i < r.tracks.size(); ++i) {
    r.tracks[i].title = "Song " + std::to_string(i + 1);
    r.tracks[i].title_missing = false;
  }
  app().undo_release = clone_release(r);  // what an Undo would bring back
  start_save(app(), false);
  ASSERT_EQ(app().ui.save_run, SaveRun::run(0, 2));
  pump_until<UserEvent::SaveFinished>(*this, app());
  for (const auto& t : app().ui.release->tracks) {
    EXPECT_EQ(t.save_error, "") << t.path;
    EXPECT_EQ(t.file_size, std::filesystem::file_size(t.path)) << t.path;
  }
  run_for(*this, app(), 310);
  EXPECT_EQ(app().ui.save_run, SaveRun::done());

  IntakeResult back = read_release({dir / "album"});
  ASSERT_EQ(back.tracks.size(), 2u);
  EXPECT_EQ(back.tracks[0].title, "Song 1");
  EXPECT_EQ(back.tracks[1].title, "Song 2");
  EXPECT_EQ(back.album, "Night Drive");

  // Undo brings back the copy taken before the save; saving it again must not find
  // the songs "changed" just because the first save rewrote them.
  std::swap(*app().ui.release, *app().undo_release);
  app().ui.release->tracks[0].title = "Song One";
  app().ui.save_run = SaveRun::none();
  start_save(app(), false);
  pump_until<UserEvent::SaveFinished>(*this, app());
  for (const auto& t : app().ui.release->tracks) EXPECT_EQ(t.save_error, "") << t.path;
  EXPECT_EQ(read_release({dir / "album"}).tracks[0].title, "Song One");
}

// A worker made to fail right before it posts (a fatal error ends just that thread):
// the App's worker post with `fault` in front, for the workers started meanwhile.
struct FailingWorkers {
  FailingWorkers(App& app, std::function<void()> fault) : app_(app), real_(app.services.worker_post) {
    app.services.worker_post = [fault = std::move(fault), real = real_](const EventSender& s, UserEvent e) {
      fault();
      return real(s, std::move(e));
    };
  }
  ~FailingWorkers() { app_.services.worker_post = real_; }
  App& app_;
  WorkerPost real_;
};

TEST_F(Workers, AReaderThatFailsLeavesTheUiWaitingForNothing) {
  test::TempDir tmp;
  const auto dir = album_folder(*this, tmp);
  {
    FailingWorkers f(app(), [] { fatal("the reader broke"); });
    load_release(app(), {dir / "album"});
    pump_until<UserEvent::ReleaseRead>(*this, app());
  }
  EXPECT_FALSE(app().ui.busy.has_value());
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "Zavrin couldn’t read the songs");
  EXPECT_FALSE(app().ui.release.has_value());
  EXPECT_FALSE(app().ui.empty_folder);  // not "No songs in that folder"
  EXPECT_EQ(app().ui.screen, Screen::Empty);

  // Nothing is left waiting: the next drop reads.
  read_for_real(*this, dir / "album");
  ASSERT_EQ(app().ui.release->tracks.size(), 2u);

  // Tracks added by a reader that fails by an exception: the add ends, nothing is added.
  std::filesystem::create_directories(dir / "more");
  write_wav(dir / "more" / "03 Third.wav", 2000);
  app().ui.toast.reset();
  {
    FailingWorkers f(app(), [] { throw std::runtime_error("out of range"); });
    add_tracks(app(), {dir / "more"});
    EXPECT_TRUE(app().adding_tracks);
    pump_until<UserEvent::ReleaseRead>(*this, app());
  }
  EXPECT_FALSE(app().adding_tracks);
  EXPECT_EQ(app().ui.release->tracks.size(), 2u);
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "Zavrin couldn’t read the songs");
}

TEST_F(Workers, ASaveThatStopsEndsWithEverySongFailed) {
  test::TempDir tmp;
  const auto dir = album_folder(*this, tmp);
  read_for_real(*this, dir / "album");
  Release& r = *app().ui.release;
  ASSERT_EQ(r.tracks.size(), 2u);
  r.artist = "Ann";
  for (std::size_t i = 0; i < r.tracks.size(); ++i) {
    r.tracks[i].title = "Song " + std::to_string(i + 1);
    r.tracks[i].title_missing = false;
  }
  // The second song refuses the save on its own, so it stays as it was read.
  const auto second = r.tracks[1].path;
  std::filesystem::permissions(second, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const auto second_bytes = std::filesystem::file_size(second);
  {
    // Every song's own save is done; the worker fails before it hands over the end.
    int posts = 0;
    FailingWorkers f(app(), [&posts] {
      if (++posts == 3) fatal("the save worker broke");
    });
    start_save(app(), false);
    pump_until<UserEvent::SaveFinished>(*this, app());
    EXPECT_EQ(posts, 3);
  }
  EXPECT_FALSE(app().save_in_flight);
  // The first song was replaced (after its verification) with a state the shell
  // never heard of: it must be read again. The second was not touched.
  EXPECT_EQ(app().ui.release->tracks[0].save_error,
            "The file changed after you dropped it. Drop the release again, then save.");
  EXPECT_EQ(app().ui.release->tracks[1].save_error,
            "Zavrin couldn’t confirm the save, so this file wasn’t changed. Save it again.");
  run_for(*this, app(), 310);
  EXPECT_NE(app().ui.save_run.kind, SaveRun::Run);

  IntakeResult back = read_release({dir / "album"});
  ASSERT_EQ(back.tracks.size(), 2u);
  EXPECT_EQ(back.tracks[0].title, "Song 1");
  EXPECT_NE(back.tracks[1].title, "Song 2");
  EXPECT_EQ(std::filesystem::file_size(second), second_bytes);
  for (const auto& e : std::filesystem::directory_iterator(dir / "album")) {
    EXPECT_EQ(e.path().extension(), ".wav") << "left behind: " << e.path();
  }
  std::filesystem::permissions(second, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace zavrin::testing
