// Loading, adding, saving and closing a release, and what the save's results do.
#include <gtest/gtest.h>

#include <cfloat>

#include "app/actions.h"
#include "app/lifecycle.h"
#include "app/loop.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "shell_fixture.h"
#include "support/release_builder.h"

namespace zavrin::testing {
namespace {

using Lifecycle = ShellTest;

// Ids and paths run together from 1 to 10, so the track at index 2 has id 3 and path "/m/3.wav".
// The tests below count on this when they match save results, which carry only a path, to tracks.
Release ten_tracks() {
  std::vector<Track> tracks;
  for (std::uint32_t i = 1; i <= 10; ++i) tracks.push_back(ShellTest::track(i, "/m/" + std::to_string(i) + ".wav"));
  return ShellTest::release_of(tracks);
}

// Moves the fixture's clock in steps of 10 ms and lets the loop do its due work after each step,
// as a real wait would. A length that is no multiple of 10 is rounded up: 25 gives three steps, so
// 30 ms.
void run_for(ShellTest& t, App& a, std::uint64_t ms) {
  LoopControl loop;
  for (std::uint64_t i = 0; i < ms; i += 10) {
    t.advance_ms(10);
    about_to_wait(a, loop);
  }
}

// Each case gets an App of its own, so one obstacle cannot leak into the next. The test asks for
// the refusal first and then starts the save, because both have to agree: a refused save leaves
// save_run alone, an accepted one sets it to 0 of 10.
TEST_F(Lifecycle, SaveRefusals) {
  struct Case {
    const char* what;
    std::function<void(App&)> setup;
    // True asks for a save of only the songs that failed before. Without such songs there is
    // nothing to save, which is a refusal of its own.
    bool again;
    std::optional<SaveRefusal> refusal;
  };
  const std::vector<Case> cases = {
      {"no release", [](App& a) { a.ui.release.reset(); }, false, SaveRefusal::NoRelease},
      {"a save runs", [](App& a) { a.ui.save_run = SaveRun::run(1, 10); }, false, SaveRefusal::Running},
      {"an earlier save's worker still runs", [](App& a) { a.save_in_flight = true; }, false, SaveRefusal::Running},
      {"a track fix not yet revealed",
       [](App& a) { a.ui.release->tracks[4].fix = TrackFix{"T", "", "", std::nullopt, false}; }, false,
       SaveRefusal::Blocked},
      {"a CMYK cover not yet converted",
       [](App& a) {
         // The last value is the CMYK flag. While it is set the save is blocked; the converted
         // cover further down passes false there and is accepted.
         a.ui.release->cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(), 1, std::nullopt, true};
       },
       false, SaveRefusal::Blocked},
      {"a pending title", [](App& a) { a.ui.release->pending_title = "X"; }, false, SaveRefusal::Blocked},
      {"a pending genre", [](App& a) { a.ui.release->pending_genre = "Pop"; }, false, SaveRefusal::Blocked},
      {"a missing title", [](App& a) { a.ui.release->tracks[0].title_missing = true; }, false, SaveRefusal::Blocked},
      {"no release artist", [](App& a) { a.ui.release->artist.clear(); }, false, SaveRefusal::NoArtist},
      {"again without failed songs", [](App&) {}, true, SaveRefusal::NothingToSave},
      {"everything in place", [](App&) {}, false, std::nullopt},
      {"a converted cover", [](App& a) {
         // The arguments (3, 1) reach the vector's constructor in parentheses, so the picture is
         // three bytes of value 1, not the two bytes 3 and 1.
         a.ui.release->cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(3, 1), 2, std::nullopt, false};
       }, false, std::nullopt},
  };
  for (const auto& c : cases) {
    App a;
    a.ui.release = ten_tracks();
    a.ui.screen = Screen::Release;
    c.setup(a);
    // Asked before start_save, since a started save would itself be a reason to refuse with
    // Running.
    EXPECT_EQ(save_refusal(a, c.again), c.refusal) << c.what;
    // The setup may already have put a run here, such as 1 of 10 in the case where a save runs, so
    // a refusal is compared with this value and not with none().
    const SaveRun before = a.ui.save_run;
    start_save(a, c.again);
    if (c.refusal) {
      EXPECT_EQ(a.ui.save_run, before) << c.what;
    } else {
      EXPECT_EQ(a.ui.save_run, SaveRun::run(0, 10)) << c.what;
    }
  }
}

// Index 2 and index 7 carry an error text, so the second save counts two songs, "/m/3.wav" and
// "/m/8.wav", in the order of the track list.
TEST_F(Lifecycle, SaveAgainTakesOnlyTheFailedSongs) {
  open_release(ten_tracks());
  app().ui.release->tracks[2].save_error = "x";
  app().ui.release->tracks[7].save_error = "y";
  start_save(app(), true);
  EXPECT_EQ(app().ui.save_run, SaveRun::run(0, 2));
  // One start covers the whole save, however many songs it holds.
  EXPECT_EQ(started_.size(), 1u);
  // The job is built here a second time from the release. It finds the two songs because
  // start_save leaves their error texts in place.
  SaveJob job = build_save_job(*app().ui.release, true);
  ASSERT_EQ(job.songs.size(), 2u);
  EXPECT_EQ(job.songs[0].path, "/m/3.wav");
  EXPECT_EQ(job.songs[1].path, "/m/8.wav");
}

TEST_F(Lifecycle, SaveJobMapping) {
  // Disc count 0 and disc number 0 are the edge values here: the job's disc total must come out as
  // 1, while the song keeps its 0 as it stands.
  Release r = test::full_release(10).year("2024-05-01").discs(0).with_track(0, [](Track& t) {
    t.title = " Title ";
    t.artist = "";
    t.disc_no = 0;
  });
  // A reference into r.tracks. It stays valid to the end because the test changes nothing in r
  // afterwards but the cover.
  const Track& t = r.tracks[0];
  SaveJob job = build_save_job(r, false);
  EXPECT_EQ(job.album, r.title);
  EXPECT_EQ(job.album_artist, r.artist);
  EXPECT_EQ(job.year, "2024-05-01");
  EXPECT_EQ(job.genre, r.genre);
  EXPECT_EQ(job.label, r.label);
  EXPECT_EQ(job.upc, r.upc);
  EXPECT_EQ(job.copyright, copyright_line(r));
  ASSERT_TRUE(job.cover.has_value());
  EXPECT_EQ(job.cover->mime, r.cover->mime);
  // Compared by content, since the release keeps its picture bytes behind a shared pointer.
  EXPECT_EQ(job.cover->data, *r.cover->bytes);
  EXPECT_EQ(job.disc_total, 1u);
  ASSERT_EQ(job.songs.size(), 10u);
  const SongSaveItem& s = job.songs[0];
  // The mark is the file size and modified time the track holds when the job is built. A
  // successful result later brings a new mark that replaces both.
  EXPECT_EQ(s.mark, (FileMark{t.file_size, t.modified_ms}));
  EXPECT_EQ(s.path, t.path);
  // The track's fields as they stand (" Title ", disc 0): the worker's wanted_tags
  // makes the song's tags of them.
  EXPECT_EQ(s.fields(), t.fields());
  EXPECT_EQ(s.title, " Title ");
  EXPECT_EQ(s.track_no, 1);
  EXPECT_EQ(s.track_total, 10);
  EXPECT_TRUE(s.explicit_);
  // Comes last because the checks above still read r.cover. Without a cover the job's cover must
  // be empty, not a picture of no bytes.
  r.cover.reset();
  EXPECT_FALSE(build_save_job(r, false).cover.has_value());
}

// A song that was saved. Its mark is the file's new size and time, which the app has to copy into
// the track with the same path.
SongSaveResult ok_result(const std::string& path, FileMark mark) {
  SongSaveResult r;
  r.ok = true;
  r.path = path;
  r.mark = mark;
  return r;
}

// A song that was not saved: `ok` keeps its default. The default message is made to differ from
// the texts shown to the user, so a message passed straight through would fail the comparison.
SongSaveResult failed_result(const std::string& path, SaveOutcome c, std::string message = "the worker's own words") {
  SongSaveResult r;
  r.path = path;
  r.message = std::move(message);
  r.outcome = c;
  return r;
}

// Follows one save from start to end: progress, a mixed list of results, the texts stored in the
// tracks, and the delayed step to the saved state.
TEST_F(Lifecycle, SaveResultsStoreMarksErrorTextsAndEndInSaved) {
  open_release(ten_tracks());
  // Cloned before the save, so the copy starts with the old marks and the test can see them being
  // updated.
  app().undo_release = clone_release(*app().ui.release);
  start_save(app(), false);
  // The serial names this save. Progress and results carry it back, so the app can tell them from
  // those of another save.
  const std::uint64_t id = app().save_serial;
  deliver(UserEvent::SaveProgress{3, 10, id});
  EXPECT_EQ(app().ui.save_run, SaveRun::run(3, 10));
  std::vector<SongSaveResult> results;
  // Neither value is what the track starts with, so finding 555 and 42.0 in it proves that the
  // mark was copied.
  results.push_back(ok_result("/m/1.wav", FileMark{555, 42.0}));
  struct Text {
    SaveOutcome outcome;
    std::string message;  // the worker's
    std::string shown;
  };
  const std::string words = "the worker's own words";
  // The text is chosen by the outcome, not by the worker's message. The exception is Changed,
  // where the message msg_song_gone() selects a text of its own. The value made by the cast gets
  // the same text as Failed.
  const std::vector<Text> texts = {
      {SaveOutcome::Changed, words, "The file changed after you dropped it. Drop the release again, then save."},
      {SaveOutcome::Changed, msg_song_gone(), "The song is no longer there. Drop the release again, then save."},
      {SaveOutcome::FolderRefused, words, "This folder is locked. Move the release to a folder you can write to, then save."},
      {SaveOutcome::Locked, words, "This song is read-only. Make it writable (its Permissions in the file manager), then save."},
      {SaveOutcome::DiskFull, words, "The disk is full. Free some space, then save."},
      {SaveOutcome::InUse, words, "Another app has this file open. Close it there, then save."},
      {SaveOutcome::Failed, words, "Zavrin couldn’t confirm the save, so this file wasn’t changed. Save it again."},
      {static_cast<SaveOutcome>(77), words, "Zavrin couldn’t confirm the save, so this file wasn’t changed. Save it again."},
  };
  // Song 1 already has its good result, so text 0 belongs to "/m/2.wav" and the eight texts reach
  // up to "/m/9.wav". Song 10 gets no result at all.
  for (std::size_t i = 0; i < texts.size(); ++i)
    results.push_back(failed_result("/m/" + std::to_string(i + 2) + ".wav", texts[i].outcome, texts[i].message));
  results.push_back(ok_result("/elsewhere/x.wav", FileMark{1, 1}));  // matches no track
  deliver(UserEvent::SaveFinished{results, id});
  const Release& r = *app().ui.release;
  EXPECT_EQ(r.tracks[0].file_size, 555u);
  EXPECT_EQ(r.tracks[0].modified_ms, 42.0);
  EXPECT_TRUE(r.tracks[0].save_error.empty());
  // Offset by one for the same reason: index 0 in the track list is the song that was saved.
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(r.tracks[i + 1].save_error, texts[i].shown);
  // The undo copy names the same files, so it takes their new state too: an Undo
  // followed by a save must not find every song "changed".
  EXPECT_EQ(app().undo_release->tracks[0].file_size, 555u);
  EXPECT_EQ(app().undo_release->tracks[0].modified_ms, 42.0);
  // The count is full although eight songs failed, because it counts songs dealt with. The step to
  // done comes only after a short wait.
  EXPECT_EQ(app().ui.save_run, SaveRun::run(10, 10));
  // After 290 ms the full count still shows, after 310 ms it is done, so the change falls between
  // those two points.
  run_for(*this, app(), 290);
  EXPECT_EQ(app().ui.save_run.kind, SaveRun::Run);
  run_for(*this, app(), 20);
  // Done does not mean that every song was saved. The failures stay in each track's save_error,
  // where a later save with `again` finds them.
  EXPECT_EQ(app().ui.save_run, SaveRun::done());
}

// A save may only end as saved if the release still equals what was handed to the worker. Each
// case changes something else between start and finish.
TEST_F(Lifecycle, AChangeDuringTheSaveKeepsTheReleaseUnsaved) {
  struct Case {
    const char* what;
    std::function<void(Release&)> change;
  };
  for (const Case& c : std::vector<Case>{
           {"an edited title", [](Release& r) { r.tracks[3].title = "New"; }},
           {"a new cover", [](Release& r) { r.cover = ReleaseCover{"image/png", std::make_shared<const std::vector<std::uint8_t>>(), 99, std::nullopt, false}; }},
           {"a reorder", [](Release& r) { std::swap(r.tracks[0], r.tracks[1]); }},
           {"an added track", [](Release& r) { r.tracks.push_back(ShellTest::track(50, "/m/50.wav")); }},
           {"an edited label", [](Release& r) { r.label = "L"; }},
       }) {
    // Called by hand so that each case begins with a new app. The framework makes its own pair of
    // calls around the whole test, so SetUp and TearDown must bear being run repeatedly on one
    // fixture.
    SetUp();
    open_release(ten_tracks());
    start_save(app(), false);
    // Written straight into the release, without any editing function, so nothing announces the
    // change: the app has to notice the difference itself.
    c.change(*app().ui.release);
    std::vector<SongSaveResult> results;
    // All ten songs succeed, which leaves the change as the one reason not to end in done.
    for (int i = 1; i <= 10; ++i) results.push_back(ok_result("/m/" + std::to_string(i) + ".wav", FileMark{1, 1}));
    deliver(UserEvent::SaveFinished{results, app().save_serial});
    // Longer than the roughly 300 ms after which an unchanged release turns to done, so the result
    // below is not just an early look.
    run_for(*this, app(), 400);
    EXPECT_EQ(app().ui.save_run, SaveRun::none()) << c.what;
    TearDown();
  }
}

TEST_F(Lifecycle, ResultsOfASaveNeverReachAnotherRelease) {
  open_release(ten_tracks());
  start_save(app(), false);
  // Kept now, because the serial in the app may have moved on by the time the late events are
  // delivered.
  const std::uint64_t old_save = app().save_serial;
  // The same folder is dropped again while the save runs.
  load_release(app(), {"/m"});
  EXPECT_EQ(app().ui.save_run, SaveRun::none());
  // Ends the read that load_release began, with nothing in it, so that no read is under way when
  // the next release is put in place.
  deliver(UserEvent::ReleaseRead{IntakeResult{}, false});
  open_release(ten_tracks());  // the new read's release, same paths
  // Its save must wait for the old worker: two workers on the same files at once
  // could each replace a song the other has just verified.
  start_save(app(), false);
  EXPECT_EQ(app().ui.save_run, SaveRun::none());
  deliver(UserEvent::SaveProgress{5, 10, old_save});
  EXPECT_EQ(app().ui.save_run, SaveRun::none());
  // Both paths exist in the new release too. Matching by path alone would write size 999 into its
  // first track and a disk-full text into its second.
  std::vector<SongSaveResult> results{ok_result("/m/1.wav", FileMark{999, 9.0}), failed_result("/m/2.wav", SaveOutcome::DiskFull)};
  deliver(UserEvent::SaveFinished{results, old_save});
  // 101 is the size the fixture gave this track.
  EXPECT_EQ(app().ui.release->tracks[0].file_size, 101u) << "old marks written into the new release";
  EXPECT_TRUE(app().ui.release->tracks[1].save_error.empty());
  run_for(*this, app(), 400);
  EXPECT_EQ(app().ui.save_run, SaveRun::none()) << "the new release was marked Saved";
  // Now the worker has finished, the new release can be saved.
  start_save(app(), false);
  EXPECT_EQ(app().ui.save_run, SaveRun::run(0, 10));
}

// The results arrive with the right serial but find no release. Nothing may be scheduled for it,
// yet the in-flight flag must still be cleared, or each later save would be refused as Running.
TEST_F(Lifecycle, SaveFinishedWithoutAReleaseSchedulesNothing) {
  open_release(ten_tracks());
  start_save(app(), false);
  close_release(app());
  deliver(UserEvent::SaveFinished{{ok_result("/m/1.wav", FileMark{1, 1})}, app().save_serial});
  EXPECT_TRUE(app().schedule.empty());
  EXPECT_FALSE(app().save_in_flight);
}

TEST_F(Lifecycle, LoadReleaseRefusalsAndEffects) {
  // Refused: no paths, a busy text, an add under way.
  app().ui.screen = Screen::Empty;
  load_release(app(), {});
  EXPECT_TRUE(started_.empty());
  // Each obstacle is taken away again before the next is set, so every refusal here has exactly
  // one cause.
  app().ui.busy = "Checking the store rules";
  load_release(app(), {"/m"});
  EXPECT_TRUE(started_.empty());
  app().ui.busy.reset();
  app().adding_tracks = true;
  load_release(app(), {"/m"});
  EXPECT_TRUE(started_.empty());
  app().adding_tracks = false;

  // From here on the load is accepted. The state set up first is what a load has to clear, plus
  // two values it has to leave alone.
  open_release(ten_tracks());
  app().ui.list_scroll = 120;
  app().undo_release = clone_release(*app().ui.release);
  show_toast(app(), "t", false);
  app().ui.empty_folder = true;
  load_release(app(), {"/m"});
  // Still one, which also shows that the three refused calls started nothing.
  EXPECT_EQ(started_.size(), 1u);
  EXPECT_EQ(app().ui.busy, "Reading the files");
  EXPECT_EQ(app().ui.screen, Screen::Empty);
  EXPECT_FALSE(app().ui.focus.has_value());
  EXPECT_FALSE(app().ui.release.has_value());
  EXPECT_FALSE(app().ui.toast.has_value());
  EXPECT_FALSE(app().ui.empty_folder);
  EXPECT_TRUE(app().schedule.empty());
  EXPECT_TRUE(app().read_started.has_value());
  EXPECT_EQ(app().ui.list_scroll, 120);           // left as it is
  EXPECT_TRUE(app().undo_release.has_value());  // left as it is
}

// Differs from loading a new release in two points: closing puts the list back to the top and
// drops the undo copy, while loading leaves both as they are.
TEST_F(Lifecycle, CloseReleaseResetsAndDropsTheUndoCopy) {
  open_release(ten_tracks());
  app().ui.list_scroll = 120;
  app().undo_release = clone_release(*app().ui.release);
  app().ui.selection = Selection::one(3);
  close_release(app());
  EXPECT_EQ(app().ui.screen, Screen::Empty);
  EXPECT_FALSE(app().ui.release.has_value());
  EXPECT_FALSE(app().undo_release.has_value());
  EXPECT_EQ(app().ui.list_scroll, 0);
  EXPECT_TRUE(app().ui.selection.is(Selection::None));
}

// The first three calls each meet one obstacle and are checked together at the end of that part.
// The fourth succeeds, and the fifth fails because the fourth is still under way.
TEST_F(Lifecycle, AddTracksRefusals) {
  add_tracks(app(), {"/x"});  // no release
  open_release(ten_tracks());
  add_tracks(app(), {});  // no paths
  app().ui.save_run = SaveRun::run(0, 10);
  add_tracks(app(), {"/x"});  // a save runs
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(app().adding_tracks);
  app().ui.save_run = SaveRun::none();
  add_tracks(app(), {"/x"});
  EXPECT_TRUE(app().adding_tracks);
  add_tracks(app(), {"/y"});  // another add runs
  EXPECT_EQ(started_.size(), 1u);
}

TEST_F(Lifecycle, OpenQueueNeverGetsStuck) {
  // Paths dropped just before the release is closed from elsewhere: clearing the
  // schedule must not strand them with no OpenQueued to take them.
  open_release(ten_tracks());
  // Queues the path and schedules its opening 60 ms ahead; the close that follows falls inside
  // that time.
  deliver(UserEvent::OpenPaths{{"/new/album"}});
  close_release(app());
  run_for(*this, app(), 70);
  EXPECT_EQ(started_.size(), 1u) << "the queued paths were never opened";
  EXPECT_EQ(app().ui.busy, "Reading the files");
  EXPECT_TRUE(app().open_queue.empty());
  // And every later drop opens as usual.
  deliver(UserEvent::ReleaseRead{IntakeResult{}, false});
  deliver(UserEvent::OpenPaths{{"/again"}});
  run_for(*this, app(), 70);
  EXPECT_EQ(started_.size(), 2u);
}

TEST_F(Lifecycle, QueuedPathsGatherFor60msAndOpenTogetherInOrder) {
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  deliver(UserEvent::OpenPaths{{"/a", "/b"}});
  advance_ms(30);
  deliver(UserEvent::OpenPaths{{"/c"}});
  deliver(UserEvent::OpenPaths{{}});
  ASSERT_EQ(app().schedule.size(), 1u);
  EXPECT_EQ(app().open_queue, (std::vector<std::filesystem::path>{"/a", "/b", "/c"}));
  // The clock stands at 50 ms after the first drop, and the next run brings it to 70. Had the
  // later drops restarted the wait, it would end at 90 and nothing would have opened by then.
  run_for(*this, app(), 20);
  EXPECT_TRUE(started_.empty());
  run_for(*this, app(), 20);
  EXPECT_EQ(started_.size(), 1u);
}

// Paths that arrive while the name is asked for (a folder opened with Zavrin before
// it ran, a hand-over) wait for the name, then open.
TEST_F(Lifecycle, PathsQueuedOnTheFirstScreenWaitForTheName) {
  deliver(UserEvent::OpenPaths{{"/a"}});
  // Well past the 60 ms, so it is the screen and not the clock that holds the path back.
  run_for(*this, app(), 100);
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(app().open_queue.size(), 1u);
  EXPECT_EQ(app().ui.screen, Screen::First);
  app().ui.first_name = "Ann";
  set_me_and_continue(app());
  run_for(*this, app(), 100);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_TRUE(app().open_queue.empty());
}

}  // namespace
}  // namespace zavrin::testing
