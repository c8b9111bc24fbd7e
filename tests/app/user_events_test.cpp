// What the user events do to the App: reads, added tracks, names remembered after a
// save, the updater's notices, and the event channel itself.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "app/actions.h"
#include "app/lifecycle.h"
#include "app/loop.h"
#include "app/schedule.h"
#include "diag/diag.h"
#include "diag/note.h"
#include "memory/name_memory.h"
#include "product/product.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"

namespace zavrin::testing {
namespace {

using UserEvents = ShellTest;

// Builds a song as the reader would hand it over, with the file name cut from the path, so
// "/m/./3.wav" gives "3.wav". Format, size and time are fixed fillers, and `path` is copied rather
// than moved because the next line still reads it.
IntakeTrack song(std::string path, std::string title, std::string artist = "", std::string genre = "") {
  IntakeTrack t;
  t.path = path;
  t.file_name = std::filesystem::path(path).filename().string();
  t.title = std::move(title);
  t.artist = std::move(artist);
  t.genre = std::move(genre);
  t.format = "wav";
  t.file_size = 10;
  t.modified_ms = 5;
  return t;
}

// Seven songs are read into a release of two. One is already there and two repeat a song of the
// same read, so four are appended and the list ends at six, the old songs first and the new ones
// in the order read.
TEST_F(UserEvents, AddedTracksMergeIntoTheOpenRelease) {
  Release r = release_of({track(1, "/m/1.wav"), track(2, "/m/2.wav")}, "Ann");
  r.genre = "Pop";
  open_release(r);
  // Starts from a finished save, so that the SaveRun::none() expected below can only come from the
  // add.
  app().ui.save_run = SaveRun::done();
  app().adding_tracks = true;
  IntakeResult read;
  read.tracks = {
      song("/m/1.wav", "Old"),                        // already in the release
      song("/m/3.wav", "Three", "Ann", "Rock"),       // the release artist, byte for byte
      song("/m/./3.wav", "Three again"),              // the same file named another way: given twice
      song("/m/4.wav", "Four", "ann"),                // differs in case only: keeps its own
      song("/m/5.wav", "Five", "Cy feat. Dee"),       // gets a fix
      song("/m/4.wav", "Four twice"),                 // given twice in one read
      song("/m/6.wav", "Six", "Eve feat. Fay"),       // gets a fix
  };
  read.unreadable = {{"bad.wav", "damaged"}, {"worse.wav", "damaged"}};
  // Taken right before the delivery because the due times below are compared with it to the
  // millisecond.
  const Instant arrived = clock_now();
  deliver(UserEvent::ReleaseRead{read, true});

  EXPECT_FALSE(app().adding_tracks);
  const auto& tracks = app().ui.release->tracks;
  std::vector<std::string> paths;
  for (const auto& t : tracks) paths.push_back(t.path.string());
  EXPECT_EQ(paths, (std::vector<std::string>{"/m/1.wav", "/m/2.wav", "/m/3.wav", "/m/4.wav", "/m/5.wav", "/m/6.wav"}));
  ASSERT_EQ(tracks.size(), 6u);
  EXPECT_EQ(tracks[0].title, "Song");  // untouched
  // "Ann" equals the release artist, so the track stores an empty artist and falls back on the
  // release's. "ann" on the next track differs in one letter's case and is stored as the track's
  // own.
  EXPECT_EQ(tracks[2].artist, "");
  EXPECT_EQ(tracks[3].artist, "ann");
  for (std::size_t i = 2; i < tracks.size(); ++i) {
    EXPECT_EQ(tracks[i].genre, "") << i;  // added tracks show the release genre
    // The slot follows the position in the whole list, not among the added songs: the first added
    // song sits at index 2 and gets slot 2. Slots repeat after nine tracks.
    EXPECT_EQ(tracks[i].color_slot, i % 9) << i;
    EXPECT_NE(tracks[i].id, 0u);
  }
  EXPECT_NE(tracks[2].id, tracks[3].id);
  ASSERT_TRUE(tracks[4].fix.has_value());
  ASSERT_TRUE(tracks[5].fix.has_value());
  // Reveals 500 and 780 ms after the read arrived, in release order.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> reveals;
  // The schedule is shared by all timed actions, the toast's hiding among them, so only the
  // reveals are picked out.
  for (const auto& s : app().schedule) {
    if (s.kind == ActionKind::RevealTrackFix) reveals.push_back({s.id, s.due.millis_since(arrived)});
  }
  // Only the two tracks with a fix take a turn: the first at 500 ms, the second 280 ms later.
  // Tracks without a fix between or before them add no delay.
  EXPECT_EQ(reveals, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{tracks[4].id, 500}, {tracks[5].id, 780}}));
  EXPECT_EQ(app().ui.save_run, SaveRun::none());
  // The largest double lies beyond the end of any list, so no list height has to be known when the
  // songs arrive.
  EXPECT_EQ(app().ui.list_scroll, DBL_MAX);
  ASSERT_TRUE(app().ui.toast.has_value());
  // The song count covers only "/m/1.wav", which the release already held. The repeats of 3.wav
  // and 4.wav within the read are dropped without being mentioned.
  EXPECT_EQ(app().ui.toast->text, "Left out 2 files Zavrin can’t read \u00b7 1 song was already in the release");
  EXPECT_EQ(app().ui.release->title, "Album");
  EXPECT_EQ(app().ui.screen, Screen::Release);
}

// When every song read is already in the release, the finished save and the scroll position must
// survive, since no track changed. The add still ends and the toast still tells what was left out.
TEST_F(UserEvents, AddingOnlyKnownPathsChangesNothingButTheFlag) {
  open_release(release_of({track(1, "/m/1.wav")}));
  app().ui.save_run = SaveRun::done();
  // A value that is neither the top nor the end, so a scroll in either direction would show.
  app().ui.list_scroll = 30;
  app().adding_tracks = true;
  IntakeResult read;
  read.tracks = {song("/m/1.wav", "x")};
  read.unreadable = {{"a.mp3", "no"}};
  deliver(UserEvent::ReleaseRead{read, true});
  EXPECT_FALSE(app().adding_tracks);
  EXPECT_EQ(app().ui.release->tracks.size(), 1u);
  EXPECT_EQ(app().ui.save_run, SaveRun::done());
  EXPECT_EQ(app().ui.list_scroll, 30);
  ASSERT_EQ(app().schedule.size(), 1u);  // only the toast's HideToast
  EXPECT_EQ(app().ui.toast->text, "Left out 1 file Zavrin can’t read \u00b7 1 song was already in the release");
}

// Numbers read from added songs are ignored: each disc is counted through in list order, and the
// total is that disc's own number of songs. A song with disc 0 keeps the 0 but counts with disc 1,
// which is why it becomes track 8 of 8 in the first case.
TEST_F(UserEvents, AddedTracksAreNumberedInListOrderOnEachDisc) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int32_t, std::int32_t>> release;  // disc, track of the open release's songs
    std::vector<std::pair<std::int32_t, std::int32_t>> added;    // as read from the added songs
    std::vector<std::array<std::int32_t, 3>> want;               // disc, track, total after the add
  } cases[] = {
      {"another album's track 5, and a song without a number",
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}, {{1, 5}, {0, 0}},
       {{1, 1, 8}, {1, 2, 8}, {1, 3, 8}, {1, 4, 8}, {1, 5, 8}, {1, 6, 8}, {1, 7, 8}, {0, 8, 8}}},
      {"two discs, a song added to each",
       {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, {{2, 9}, {1, 4}},
       {{1, 1, 3}, {1, 2, 3}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {1, 3, 3}}},
      {"numbers out of order are put in list order",
       {{1, 3}, {1, 1}, {1, 2}}, {{1, 1}},
       {{1, 1, 4}, {1, 2, 4}, {1, 3, 4}, {1, 4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Track> tracks;
    for (std::size_t i = 0; i < c.release.size(); ++i) {
      Track t = track(static_cast<std::uint32_t>(i + 1), "/m/" + std::to_string(i + 1) + ".wav");
      t.disc_no = c.release[i].first;
      t.track_no = c.release[i].second;
      // This total counts the songs of all discs, 4 in the two-disc case, while the result must be
      // 3 for each disc. A total left as it was would therefore fail.
      t.track_total = static_cast<std::int32_t>(c.release.size());
      tracks.push_back(t);
    }
    open_release(release_of(tracks));
    app().adding_tracks = true;
    IntakeResult read;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      // The file names repeat those of the release, but the folder differs, so the songs count as
      // new: the path decides, not the name.
      IntakeTrack t = song("/other/" + std::to_string(i + 1) + ".wav", "Added");
      t.disc_no = c.added[i].first;
      t.track_no = c.added[i].second;
      // A total from some other album, which must not survive the add.
      t.track_total = 12;
      read.tracks.push_back(t);
    }
    deliver(UserEvent::ReleaseRead{read, true});
    std::vector<std::array<std::int32_t, 3>> got;
    for (const Track& t : app().ui.release->tracks) got.push_back({t.disc_no, t.track_no, t.track_total});
    EXPECT_EQ(got, c.want);
    // What a save writes is what the list shows.
    const SaveJob job = build_save_job(*app().ui.release, false);
    // Compares by index, so it also relies on the save job keeping the songs in list order.
    for (std::size_t i = 0; i < job.songs.size(); ++i) {
      EXPECT_EQ(job.songs[i].track_no, c.want[i][1]) << i;
      EXPECT_EQ(job.songs[i].track_total, c.want[i][2]) << i;
    }
  }
}

// Each half of the text appears only when its count is above zero and picks singular or plural by
// itself. With both counts zero there is no text at all, so no empty toast is shown.
TEST_F(UserEvents, TheAddedTracksToast) {
  const std::tuple<std::size_t, std::size_t, std::optional<std::string>> cases[] = {
      {0, 0, std::nullopt},
      {0, 1, "1 song was already in the release"},
      {0, 2, "2 songs were already in the release"},
      {1, 0, "Left out 1 file Zavrin can’t read"},
      {3, 2, "Left out 3 files Zavrin can’t read \u00b7 2 songs were already in the release"},
  };
  for (const auto& [unreadable, already, text] : cases) {
    EXPECT_EQ(added_tracks_toast(unreadable, already), text) << unreadable << " " << already;
  }
}

// No release is open when the read arrives. The flag must still be cleared on this path, or the
// App would go on as if an add were running.
TEST_F(UserEvents, AnAddArrivingAfterTheReleaseClosedIsDropped) {
  app().adding_tracks = true;
  IntakeResult read;
  read.tracks = {song("/m/1.wav", "x")};
  deliver(UserEvent::ReleaseRead{read, true});
  EXPECT_FALSE(app().adding_tracks);
  EXPECT_FALSE(app().ui.release.has_value());
}

// The read is held back rather than shown at once: delivering it only changes the busy text, and a
// scheduled step opens the release later, when about_to_wait finds it due.
TEST_F(UserEvents, ANewReadShowsCheckingThenTheReleaseAfter500ms) {
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  app().ui.busy = "Reading the files";
  app().read_started = clock_now();
  IntakeResult read;
  read.album = "Album";
  read.artist = "Ann";
  read.year = "2020";
  read.discs = 1;
  read.tracks = {song("/m/1.wav", "One", "Ann"), song("/m/2.wav", "Two", "Ann")};
  read.unreadable = {{"x.wav", "bad"}, {"y.wav", "bad"}, {"z.wav", "bad"}};
  deliver(UserEvent::ReleaseRead{read, false});
  EXPECT_EQ(app().ui.busy, "Checking the store rules");
  EXPECT_FALSE(app().ui.toast.has_value()) << "the unreadable files are told with the release";
  EXPECT_FALSE(app().read_started.has_value());
  LoopControl loop;
  // Steps to 490 ms and then to exactly 500 ms, so both a release shown too early and one that
  // comes late are caught.
  advance_ms(490);
  about_to_wait(app(), loop);
  EXPECT_FALSE(app().ui.release.has_value());
  advance_ms(10);
  about_to_wait(app(), loop);
  ASSERT_TRUE(app().ui.release.has_value());
  EXPECT_EQ(app().ui.screen, Screen::Release);
  EXPECT_FALSE(app().ui.busy.has_value());
  EXPECT_EQ(app().ui.release->tracks.size(), 2u);
  // The copy for Undo has to exist as soon as the release is shown, before the user can edit
  // anything.
  ASSERT_TRUE(app().undo_release.has_value());
  EXPECT_EQ(app().undo_release->tracks.size(), 2u);
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "Left out 3 files Zavrin can’t read");
}

// With no songs there is nothing to check, so the note appears straight away and no delayed step
// is left in the schedule to open an empty release.
TEST_F(UserEvents, AReadWithoutSongsShowsTheEmptyFolderNote) {
  app().ui.screen = Screen::Empty;
  app().ui.busy = "Reading the files";
  deliver(UserEvent::ReleaseRead{IntakeResult{}, false});
  EXPECT_FALSE(app().ui.busy.has_value());
  EXPECT_TRUE(app().ui.empty_folder);
  EXPECT_FALSE(app().ui.toast.has_value());
  EXPECT_TRUE(app().schedule.empty());
}

// Each field is split at commas, trimmed and stripped of empty pieces: " Ann ,, bob " gives "Ann"
// and "bob". Trimming covers Unicode spaces such as U+00A0 and U+2003. "Ann" and "ann" both stay,
// as names that differ in case are not merged, yet the removed "dee" takes out "Dee".
TEST_F(UserEvents, NamesOfRoleSkipRemovedNamesIgnoringCase) {
  std::vector<Track> tracks{track(1, "/a"), track(2, "/b"), track(3, "/c")};
  tracks[0].writers = " Ann ,, bob ";
  tracks[1].writers = "";
  tracks[2].writers = "Cy,\u00A0Dee\u2003, ann";
  tracks[0].feat = "Eve";
  EXPECT_EQ(names_of_role(tracks, Role::Writers, {}), (std::vector<std::string>{"Ann", "bob", "Cy", "Dee", "ann"}));
  EXPECT_EQ(names_of_role(tracks, Role::Writers, {"bob", "dee"}), (std::vector<std::string>{"Ann", "Cy", "ann"}));
  EXPECT_EQ(names_of_role(tracks, Role::Feat, {}), (std::vector<std::string>{"Eve"}));
  EXPECT_TRUE(names_of_role({}, Role::Writers, {}).empty());
}

TEST_F(UserEvents, ASuccessfulSaveRemembersTheNamesAndAFailedOneDoesNot) {
  test::TempDir tmp;
  const auto dir = tmp / "appdata";
  app().app_data = dir;
  Release r = release_of({track(1, "/m/1.wav"), track(2, "/m/2.wav")}, "Ann, Bo");
  r.label = "Lab, Els";
  r.tracks[0].writers = "Wendy, Removed Person";
  r.tracks[1].artist = "Tia";
  open_release(r);
  app().removed_names = {"REMOVED person"};
  // The failing pass has to run first: state.json must still be absent after it, which could not
  // be checked once a successful pass had written the file.
  for (bool success : {false, true}) {
    start_save(app(), false);
    // Only the first song gets a result, but "Tia" from the second is expected among the artists:
    // one saved song is enough for the names of the whole release to be remembered.
    SongSaveResult res;
    res.path = "/m/1.wav";
    res.ok = success;
    res.outcome = success ? SaveOutcome::Saved : SaveOutcome::Failed;
    if (success) res.mark = FileMark{1, 1};
    // The serial is read after start_save, so the result belongs to the save just started.
    deliver(UserEvent::SaveFinished{{res}, app().save_serial});
    if (!success) {
      EXPECT_FALSE(std::filesystem::exists(dir / "state.json")) << "a save with no song saved wrote state.json";
      ASSERT_FALSE(app().schedule.empty());  // SaveDone still follows
      // Clears what the failed pass left on the song and in the run, so that the second pass
      // starts a save from a clean state.
      app().ui.release->tracks[0].save_error.clear();
      app().ui.save_run = SaveRun::none();
    }
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "state.json"));
  auto artists = past_names(app().memory, PastList::Artists);
  // "Ann, Bo" is one artist field but is remembered as two names, and the label "Lab, Els" below
  // is split the same way.
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Ann"), artists.end());
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Bo"), artists.end());
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Tia"), artists.end());
  auto writers = past_names(app().memory, PastList::Writers);
  EXPECT_NE(std::find(writers.begin(), writers.end(), "Wendy"), writers.end());
  // The removed name was given as "REMOVED person", so this also shows that removal ignores case.
  EXPECT_EQ(std::find(writers.begin(), writers.end(), "Removed Person"), writers.end());
  auto labels = past_names(app().memory, PastList::Labels);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Lab"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Els"), labels.end());
}

// Titles the user typed were never in a song's tags: once saved they are taken out
// of the log too, as the release's title and artist are. (Starts this process's
// diagnostics in a folder of the test's own.)
TEST_F(UserEvents, TheOpenReleasesTitlesAsTypedAreTakenOutOfTheLog) {
  test::TempDir tmp;
  const auto dir = tmp.path();
  // Must come before the first note, which is expected in the log file.
  init_diagnostics(dir);
  Release r = release_of({track(1, "/m/1.wav"), track(2, "/m/2.wav")}, "Nova Quill");
  r.title = "Glasshouse Sessions";
  r.tracks[1].title = "My Unreleased Song";
  open_release(r);
  // Written while the title is not yet masked, to show that lines already in the log are left as
  // they are.
  note("event: before the save: Glasshouse Sessions");
  start_save(app(), false);
  SongSaveResult res;
  res.path = "/m/1.wav";
  // The song fails on purpose: the names are masked after a save attempt even when nothing was
  // saved.
  res.ok = false;
  res.outcome = SaveOutcome::Failed;
  deliver(UserEvent::SaveFinished{{res}, app().save_serial});
  note("event: after the save: Glasshouse Sessions by NOVA QUILL, my unreleased song");
  std::ifstream in(dir / "Diagnostics" / "zavrin.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("before the save: Glasshouse Sessions"), std::string::npos) << log;
  // The artist in capitals and the title in small letters are both replaced, so matching ignores
  // case. The line break in the pattern makes sure that nothing of the last title remains after
  // its placeholder.
  EXPECT_NE(log.find("after the save: <name> by <name>, <name>\n"), std::string::npos) << log;
}

TEST_F(UserEvents, UpdateNoticeDialogs) {
  TaskDialog ready = dialog_for_notice(UpdateNotice::ready("2.1.0"));
  EXPECT_EQ(ready.window_title, "Zavrin");
  EXPECT_EQ(ready.title, "Zavrin 2.1.0 is ready to install.");
  EXPECT_EQ(ready.body, "Restart Zavrin to update now, or it updates the next time you quit.");
  EXPECT_EQ(ready.buttons, (std::vector<std::string>{"Restart Now", "Later", "What’s New"}));
  // Closing the dialog without a choice counts as button 1, "Later", so it never restarts the
  // program.
  EXPECT_EQ(ready.dismiss_index, 1u);
  EXPECT_FALSE(ready.warning);
  TaskDialog problem = dialog_for_notice(UpdateNotice::problem("Update failed", "No network"));
  EXPECT_EQ(problem.title, "Update failed");
  EXPECT_EQ(problem.body, "No network");
  EXPECT_EQ(problem.buttons, (std::vector<std::string>{"OK"}));
  EXPECT_TRUE(problem.warning);
  EXPECT_FALSE(dialog_for_notice(UpdateNotice::info("a", "b")).warning);
}

TEST_F(UserEvents, ReadyNoticeAnswers) {
  struct Case {
    std::size_t answer;
    std::vector<std::string> opened;
  };
  // The answers are button indexes of the ready dialog: 1 is "Later", 2 is "What’s New" and opens
  // the changes page, 0 is "Restart Now".
  for (const Case& c : std::vector<Case>{{1, {}}, {2, {website_url() + "/changes/"}}, {0, {}}}) {
    // The records are emptied for each answer, otherwise the dialogs and pages of the previous
    // round would be counted again.
    opened_.clear();
    dialogs_.clear();
    answer_ = c.answer;
    LoopControl loop;
    show_update_notices(app(), loop, {UpdateNotice::ready("2.1.0"), UpdateNotice::info("Next", "shown")});
    EXPECT_EQ(opened_, c.opened) << c.answer;
    // No update waits here, so "Restart Now" cannot start an installer: the loop
    // keeps running and the next notice is shown.
    EXPECT_FALSE(loop.exit_requested) << c.answer;
    EXPECT_FALSE(app().installer_handed);
    EXPECT_EQ(dialogs_.size(), 2u) << c.answer;
  }
}

// Four threads send 100 events each through copies of one sender. All copies share a single queue,
// so closing one of them ends sending for the others too.
TEST_F(UserEvents, SenderQueuesInOrderAndFailsOnceTheLoopEnded) {
  EventSender s = app().sender;
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([s, k] {
      for (int i = 0; i < 100; ++i) {
        // The fields are borrowed as labels: `saved` carries the running number and `total` the
        // thread, which lets the reading side tell the senders apart.
        EXPECT_TRUE(s.send(UserEvent::SaveProgress{static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(k), 0}).ok());
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every send wakes the loop once, 4 × 100 times, even while earlier events are still waiting.
  EXPECT_EQ(wakes_, 400);
  std::vector<std::uint64_t> last(4, 0);
  int n = 0;
  while (auto e = s.take()) {
    auto& p = std::get<UserEvent::SaveProgress>(e->v);
    // Threads may interleave freely, but the events of one thread must keep their order: after
    // number 7 of thread 2, its number 6 would fail here.
    EXPECT_GE(p.saved, last[p.total]);
    last[p.total] = p.saved;
    ++n;
  }
  EXPECT_EQ(n, 400);
  EXPECT_TRUE(s.send(UserEvent::OpenPaths{{"/queued"}}).ok());
  s.close();
  // Closing discards what is still queued: the "/queued" event was accepted and is gone without
  // being handled.
  EXPECT_EQ(s.pending(), 0u);
  auto failed = app().sender.send(UserEvent::OpenPaths{{"/late"}});
  ASSERT_FALSE(failed.ok());
  // A failed send hands the event back in the error, so the caller still has its paths.
  EXPECT_EQ(std::get<UserEvent::OpenPaths>(failed.error().v).paths[0], "/late");
  // A sender made without a channel reports failure as well, instead of crashing.
  EXPECT_FALSE(EventSender{}.send(UserEvent::UpdateDialogs{}).ok());
}

}  // namespace
}  // namespace zavrin::testing
