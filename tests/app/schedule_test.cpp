// The schedule: order of due actions, the about-to-wait wake-up rule, and the
// reveal of fixes laid out by schedule_fix_steps.
#include <gtest/gtest.h>

#include "app/actions.h"
#include "app/loop.h"
#include "app/schedule.h"
#include "shell_fixture.h"

namespace zavrin::testing {
namespace {

using Schedule = ShellTest;

// Drives the app's action queue on a fake clock, so due times can be checked to the millisecond.
// Actions enter the queue through schedule_action or, for a whole run of fixes,
// schedule_fix_steps. A pass of about_to_wait runs what is due, blinks the caret and stores the
// next deadline in the LoopControl. Time moves only when a test calls advance_ms or sets step_ms_,
// so a pass must follow each advance for its effects to show.
Action reveal(std::uint32_t id) {
  Action a = Action::of(ActionKind::RevealTrackFix);
  a.id = id;
  return a;
}

// The ids are numbered in the expected running order, not in the order they are added. At 60 ms
// the entries for 20 and 50 ms are due and leave the queue; the one for 90 ms stays.
TEST_F(Schedule, DueActionsRunEarliestFirstAndEqualTimesInSchedulingOrder) {
  schedule_action(app(), 50, reveal(3));
  schedule_action(app(), 20, reveal(1));
  schedule_action(app(), 50, reveal(4));
  schedule_action(app(), 20, reveal(2));
  schedule_action(app(), 90, reveal(5));
  advance_ms(60);
  auto due = take_due_actions(app(), clock_now());
  std::vector<std::uint32_t> ids;
  for (const auto& a : due) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  ASSERT_EQ(app().schedule.size(), 1u);
  EXPECT_EQ(app().schedule[0].id, 5u);
}

TEST_F(Schedule, ActionsAddedDuringAPassWaitForTheNextPass) {
  // FinishRead builds the release and schedules its reveal steps. With a clock that
  // jumps 10 s at every reading they are already due when they are added, yet the
  // pass that ran FinishRead must not run them.
  IntakeResult read;
  read.artist = "Ann";
  IntakeTrack t;
  t.path = "/music/a.wav";
  t.file_name = "a.wav";
  t.title = "Song";
  t.artist = "Ann feat. Bob";  // gives the track a pending fix
  read.tracks.push_back(t);
  read.discs = 1;
  app().pending_read = std::move(read);
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  schedule_action(app(), 0, ActionKind::FinishRead);
  // Set after FinishRead is queued, so the jumping clock affects the passes and not the setup.
  step_ms_ = 10'000;
  LoopControl loop;
  about_to_wait(app(), loop);
  ASSERT_TRUE(app().ui.release.has_value());
  ASSERT_FALSE(app().schedule.empty());
  EXPECT_TRUE(app().ui.release->tracks[0].fix.has_value()) << "the reveal ran in the same pass";
  // The reveal steps were queued by the pass before, so this one may run them and the pending fix
  // goes away.
  about_to_wait(app(), loop);
  EXPECT_FALSE(app().ui.release->tracks[0].fix.has_value());
}

// The deadline is the earliest of three sources: the caret's next flip 500 ms after
// caret_phase_at, the first due action, and a frame 8 ms ahead while something animates. With none
// of them there is no deadline.
TEST_F(Schedule, WakeUpTable) {
  const Instant t = clock_now();
  struct Case {
    const char* what;
    std::function<void(App&)> setup;
    std::optional<std::uint64_t> wake_ms;  // after t; none = wait without a deadline
  };
  // A new App already has a focused field. Rows about anything but the caret reset the focus, or
  // its 500 ms deadline would turn up where none is expected.
  const std::vector<Case> cases = {
      {"nothing focused, nothing scheduled", [](App& a) { a.ui.focus.reset(); }, std::nullopt},
      {"focused field, empty schedule: the caret",
       [&](App& a) { a.caret_phase_at = t; }, 500},
      {"focused field, earlier action",
       [&](App& a) { a.caret_phase_at = t; a.schedule.push_back({t.plus_ms(120), ActionKind::HideToast, 0, 0, {}}); }, 120},
      {"focused field, later action",
       [&](App& a) { a.caret_phase_at = t; a.schedule.push_back({t.plus_ms(900), ActionKind::HideToast, 0, 0, {}}); }, 500},
      {"no focus, two actions: the earliest",
       [&](App& a) {
         a.ui.focus.reset();
         a.schedule.push_back({t.plus_ms(300), ActionKind::HideToast, 0, 0, {}});
         // Added second but due first: the deadline must come from the smallest due time, not from
         // the front of the queue.
         a.schedule.push_back({t.plus_ms(60), ActionKind::OpenQueued, 0, 0, {}});
       }, 60},
      {"selection changed 0.2 s ago animates",
       [&](App& a) { a.ui.focus.reset(); a.ui.selection_changed_at = Instant{t.secs - 1, t.nanos}.plus_ms(800); }, 8},
      {"selection changed 0.4 s ago does not",
       [&](App& a) { a.ui.focus.reset(); a.ui.selection_changed_at = Instant{t.secs - 1, t.nanos}.plus_ms(600); }, std::nullopt},
      {"banner shown 0.3 s ago animates",
       [&](App& a) { a.ui.focus.reset(); a.ui.banner = Banner{"Genre", "Pop", Instant{t.secs - 1, t.nanos}.plus_ms(700), Role::Genre}; }, 8},
      {"banner shown 0.4 s ago does not",
       [&](App& a) { a.ui.focus.reset(); a.ui.banner = Banner{"Genre", "Pop", Instant{t.secs - 1, t.nanos}.plus_ms(600), Role::Genre}; }, std::nullopt},
      {"fix revealed 0.5 s ago animates",
       [&](App& a) {
         a.ui.focus.reset();
         Release r;
         r.tracks.push_back(ShellTest::track(1, "/a.wav"));
         // One second back plus 500 ms is 0.5 s before t. The next row goes to 0.6 s, so the two
         // rows enclose the end of the animation.
         r.tracks[0].fix_shown_at = Instant{t.secs - 1, t.nanos}.plus_ms(500);
         a.ui.release = r;
       }, 8},
      {"fix revealed 0.6 s ago does not",
       [&](App& a) {
         a.ui.focus.reset();
         Release r;
         r.tracks.push_back(ShellTest::track(1, "/a.wav"));
         r.tracks[0].fix_shown_at = Instant{t.secs - 1, t.nanos}.plus_ms(400);
         a.ui.release = r;
       }, std::nullopt},
      {"a row being dragged animates",
       [&](App& a) { a.ui.focus.reset(); a.row_drag = RowDrag{}; a.row_drag->dragging = true; }, 8},
  };
  for (const auto& c : cases) {
    // A new App for each row keeps focus, queue and animation state from leaking into the next.
    App a;
    c.setup(a);
    const bool animating = something_animates(a, t);
    auto wake = next_wake(a, t, animating);
    if (!c.wake_ms) {
      EXPECT_FALSE(wake.has_value()) << c.what;
    } else {
      ASSERT_TRUE(wake.has_value()) << c.what;
      EXPECT_EQ(wake->millis_since(t), *c.wake_ms) << c.what;
    }
  }
}

TEST_F(Schedule, IdleLoopWaitsWithoutADeadline) {
  app().ui.focus.reset();
  LoopControl loop;
  // Starts with a deadline already set, to show that an idle pass clears it and does not just
  // leave it alone.
  loop.wake_at = clock_now();
  about_to_wait(app(), loop);
  EXPECT_FALSE(loop.wake_at.has_value());
}

TEST_F(Schedule, CaretBlinksEvery500msWhileAFieldIsFocused) {
  app().caret_phase_at = clock_now();
  LoopControl loop;
  advance_ms(499);
  about_to_wait(app(), loop);
  EXPECT_TRUE(app().ui.caret_shown);
  // Reaches exactly 500 ms, where the caret flips. The next deadline counts from this flip, hence
  // another 500 ms.
  advance_ms(1);
  about_to_wait(app(), loop);
  EXPECT_FALSE(app().ui.caret_shown);
  ASSERT_TRUE(loop.wake_at.has_value());
  EXPECT_EQ(loop.wake_at->millis_since(clock_now()), 500u);
}

// Builds one track more than fixed_tracks, with ids from 10, and the last has no fix. For three
// fixes, tracks 10 to 12 have one and 13 does not.
Release release_with_fixes(std::size_t fixed_tracks, bool pending_title, bool pending_genre, bool cmyk) {
  std::vector<Track> tracks;
  for (std::uint32_t i = 0; i < fixed_tracks + 1; ++i) {
    Track t = ShellTest::track(10 + i, "/m/" + std::to_string(i) + ".wav");
    if (i < fixed_tracks) t.fix = TrackFix{"Fixed " + std::to_string(i), "Bob", "", std::string("Pop"), true};
    tracks.push_back(t);
  }
  Release r = ShellTest::release_of(tracks);
  if (pending_title) r.pending_title = "Album";
  if (pending_genre) r.pending_genre = "Hip-Hop/Rap";
  if (cmyk) r.cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(), 7, std::nullopt, true};
  return r;
}

struct Due {
  ActionKind kind;
  std::uint64_t ms;
  std::uint32_t id;
};

// Keeps the queue's own order, which need not be the order of due times: ApplyGenre at 600 ms can
// stand before ConvertCover at 500 ms.
std::vector<Due> due_list(const App& a, const Instant& start) {
  std::vector<Due> out;
  for (const auto& s : a.schedule) out.push_back({s.kind, s.due.millis_since(start), s.id});
  return out;
}

// Title and genre come 100 ms before the delay and the cover 200 ms before, but not below 0: a
// delay of 140 gives 40 and 0. Track fixes start at the delay, 280 ms apart. FixesDone follows 60
// ms after the slot behind the last track: 700 + 3 * 280 + 60 = 1600.
TEST_F(Schedule, FixStepsTimings) {
  struct Case {
    const char* what;
    std::uint32_t delay;
    Release release;
    std::vector<std::pair<ActionKind, std::uint64_t>> expected;
    std::uint64_t count;
  };
  const std::vector<Case> cases = {
      {"700 ms, title and three tracks", 700, release_with_fixes(3, true, false, false),
       {{ActionKind::ApplyTitle, 600}, {ActionKind::RevealTrackFix, 700}, {ActionKind::RevealTrackFix, 980},
        {ActionKind::RevealTrackFix, 1260}, {ActionKind::FixesDone, 1600}},
       4},
      {"700 ms, genre and a CMYK cover only", 700, release_with_fixes(0, false, true, true),
       {{ActionKind::ApplyGenre, 600}, {ActionKind::ConvertCover, 500}, {ActionKind::FixesDone, 760}},
       2},
      {"140 ms from the save button", 140, release_with_fixes(1, true, true, true),
       {{ActionKind::ApplyTitle, 40}, {ActionKind::ApplyGenre, 40}, {ActionKind::ConvertCover, 0},
        {ActionKind::RevealTrackFix, 140}, {ActionKind::FixesDone, 480}},
       4},
  };
  for (const auto& c : cases) {
    app().schedule.clear();
    app().ui.release = c.release;
    const Instant start = clock_now();
    schedule_fix_steps(app(), c.delay, true);
    auto got = due_list(app(), start);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.expected[i].first) << c.what << " #" << i;
      EXPECT_EQ(got[i].ms, c.expected[i].second) << c.what << " #" << i;
    }
    // For FixesDone, stamp.secs holds the number of fixes and not a time. Title, genre, cover and
    // each track count as one.
    EXPECT_EQ(app().schedule.back().stamp.secs, c.count) << c.what;
    EXPECT_EQ(app().schedule.back().flag, 1) << c.what;
  }
}

TEST_F(Schedule, NoFixesMeansNoToastAndNoFocusMove) {
  Release r = release_with_fixes(0, false, false, false);
  // An empty artist would draw the focus at the end of a reveal, but with no fixes not even
  // FixesDone is queued.
  r.artist.clear();
  app().ui.release = r;
  schedule_fix_steps(app(), 700, true);
  EXPECT_TRUE(app().schedule.empty());
}

// Runs the loop's about-to-wait step every 10 ms of the fake clock for `ms`.
void run_for(ShellTest& t, App& a, std::uint64_t ms) {
  // Small steps let each action run close to its due time, and the last pass falls on the full
  // `ms` when that is a multiple of 10.
  LoopControl loop;
  for (std::uint64_t i = 0; i < ms; i += 10) {
    t.advance_ms(10);
    about_to_wait(a, loop);
  }
}

TEST_F(Schedule, RevealEndsWithTheToastAndMovesTheFocus) {
  struct Case {
    const char* what;
    std::string artist;
    bool missing_title;
    std::optional<FieldId> focus;
    Selection::Kind selection;
  };
  for (const Case& c : std::vector<Case>{
           {"empty artist: the header's artist field", "", false, FieldId::ReleaseArtist, Selection::Header},
           {"artist set, a title missing: that track's title", "Ann", true, FieldId::TrackTitle, Selection::One},
           {"artist set, nothing missing: no move", "Ann", false, std::nullopt, Selection::None},
       }) {
    SetUp();
    Release r = release_with_fixes(3, true, false, false);
    r.artist = c.artist;
    // Index 3 is the extra track without a fix, so no reveal fills in its title.
    r.tracks[3].title_missing = c.missing_title;
    open_release(r);
    schedule_fix_steps(app(), 700, true);
    // Stops 10 ms before FixesDone at 1600 ms: the last track was revealed at 1260 ms, yet the
    // toast must still be absent. The next 20 ms cross that point.
    run_for(*this, app(), 1590);
    EXPECT_FALSE(app().ui.toast.has_value()) << c.what;
    EXPECT_FALSE(app().ui.release->tracks[2].fix.has_value()) << c.what;
    run_for(*this, app(), 20);
    ASSERT_TRUE(app().ui.toast.has_value()) << c.what;
    EXPECT_EQ(app().ui.toast->text, "Fixed 4 things") << c.what;
    EXPECT_TRUE(app().ui.toast->with_undo);
    EXPECT_EQ(app().ui.release->tracks[0].title, "Fixed 0") << c.what;
    EXPECT_EQ(app().ui.release->tracks[0].genre, "Pop") << c.what;
    EXPECT_TRUE(app().ui.release->tracks[0].explicit_) << c.what;
    EXPECT_EQ(app().ui.release->title, "Album") << c.what;
    EXPECT_EQ(app().ui.focus, c.focus) << c.what;
    EXPECT_EQ(app().ui.selection.kind, c.selection) << c.what;
    if (c.selection == Selection::One) {
      EXPECT_EQ(app().ui.selection.id, 13u);
    }
    TearDown();
  }
}

TEST_F(Schedule, OneFixSaysThingAndAReplacedToastLivesSixSecondsFromItsOwnStart) {
  open_release(release_with_fixes(1, false, false, false));
  schedule_fix_steps(app(), 700, true);
  run_for(*this, app(), 1030);
  EXPECT_FALSE(app().ui.toast.has_value());
  run_for(*this, app(), 20);  // FixesDone at 700 + 280 + 60 ms
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "Fixed 1 thing");
  run_for(*this, app(), 4000);
  show_toast(app(), "second", false);
  // The first toast began at 1040 ms and would end at 7040. The second began at 5050, so it must
  // still be there at 8050 and be gone by 11150, after its own end at 11050.
  run_for(*this, app(), 3000);  // the first toast's 6 s have passed
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "second");
  run_for(*this, app(), 3100);
  EXPECT_FALSE(app().ui.toast.has_value());
}

TEST_F(Schedule, RevealTurnsDoneBackIntoUnsaved) {
  open_release(release_with_fixes(1, false, false, false));
  app().ui.save_run = SaveRun::done();
  // Runs the action directly, without queue or clock; id 10 is the track with the fix. The reveal
  // changes a saved release, so the save state falls back to none.
  run_action(app(), reveal(10));
  EXPECT_EQ(app().ui.save_run, SaveRun::none());
  EXPECT_TRUE(app().ui.release->tracks[0].fix_shown_at.has_value());
}

}  // namespace
}  // namespace zavrin::testing
