// Unsaved edits are asked about before the release goes: each way of leaving it
// (the New release button, the menu, Ctrl+N, Open…, closing the window) with each
// answer of "Save the changes to …?", songs dropped while the question waits, and
// no question when nothing is unsaved.
#include <gtest/gtest.h>

#include <functional>

#include "app/commands.h"
#include "app/fields.h"
#include "app/keys.h"
#include "app/leave_guard.h"
#include "app/lifecycle.h"
#include "app/loop.h"
#include "app/pointer.h"
#include "app/sheets.h"
#include "input_fixture.h"

namespace zavrin::testing {
namespace {

// Keeps its own event loop state and key(), and adds the passes of the loop and a save worker's
// report, so that a test can follow a question from the trigger through the answer to what happens
// after it.
class LeaveGuard : public InputTest {
 public:
  // Sends the press with its modifiers and then the release without them. No typed text follows,
  // so a test that needs some sends a TextInput event itself.
  void key(std::string name, Modifiers m = {}) {
    LoopEvent e;
    e.kind = LoopEvent::Key;
    e.key = std::move(name);
    e.modifiers = m;
    e.pressed = true;
    on_window_event(app(), loop_, e);
    e.pressed = false;
    e.modifiers = {};
    on_window_event(app(), loop_, e);
  }
  // The loop's passes for `ms` milliseconds, 10 ms apart.
  void run_ms(std::uint64_t ms) {
    // The clock moves before the pass, so the pass sees the new time. A value that is no multiple
    // of 10 is rounded up: 15 gives two passes and 20 ms.
    for (std::uint64_t i = 0; i < ms; i += 10) {
      advance_ms(10);
      about_to_wait(app(), loop_.control);
    }
  }
  // The save worker reports every song of the running save saved, or the one at
  // `failing` failed.
  void finish_save(std::optional<std::size_t> failing = std::nullopt) {
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(app().ui.release);
    std::vector<SongSaveResult> results;
    const auto& tracks = app().ui.release->tracks;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      SongSaveResult r;
      r.path = tracks[i].path;
      // An empty optional is unequal to any index, so without `failing` all songs come out saved;
      // with 1, the second song alone fails.
      r.ok = failing != i;
      r.outcome = r.ok ? SaveOutcome::Saved : SaveOutcome::DiskFull;
      r.mark = FileMark{1, 1};
      results.push_back(r);
    }
    // The report carries the serial of the running save, so this has to be called after the save
    // was started.
    deliver(UserEvent::SaveFinished{results, app().save_serial});
    // Forty passes, which give the app time to act on the end of the save.
    run_ms(400);
  }
  // Differs from the "Album" that was read, and that difference is what makes the release unsaved.
  void edit_title() { app().ui.release->title = "Album (edited)"; }
  // A fresh App and outside world for the next case of a table.
  void fresh() {
    // The caller has to run TearDown() at the end of its row, to pair with this call.
    SetUp();
    // Without this an exit_requested left by the window closing case would make later rows look as
    // if they had gone on.
    loop_ = LoopState{};
    started_.clear();
    asked_.clear();
    chosen_.reset();
  }

  LoopState loop_;
};

constexpr Modifiers ctrl{false, true, false, false};

// One way of leaving a release. Both functions take the fixture, so the same trigger can be run
// again on a fresh App for another answer.
struct Trigger {
  const char* what;
  std::function<void(LeaveGuard&)> run;
  // The release was left as the trigger leaves it.
  std::function<bool(LeaveGuard&)> went_on;
};

std::vector<Trigger> triggers() {
  const auto closed = [](LeaveGuard& t) { return !t.app().ui.release && t.app().ui.screen == Screen::Empty; };
  return {
      {"the New release button", [](LeaveGuard& t) { perform_place_action(t.app(), Place::of(PlaceKind::NewRelease)); },
       closed},
      {"the menu's New Release", [](LeaveGuard& t) { run_command(t.app(), MenuAction::NewRelease); }, closed},
      {"Ctrl+N", [](LeaveGuard& t) { t.key("n", ctrl); }, closed},
      {"Open… with other songs",
       [](LeaveGuard& t) {
         // Set before the key, because the dialog takes its answer from here while the shortcut is
         // being handled.
         t.chosen_ = std::vector<std::filesystem::path>{"/other/album"};
         t.key("o", ctrl);
       },
       [](LeaveGuard& t) { return !t.app().ui.release && t.app().ui.busy.has_value(); }},
      {"closing the window",
       [](LeaveGuard& t) {
         LoopEvent close;
         close.kind = LoopEvent::CloseRequested;
         on_window_event(t.app(), t.loop_, close);
         // One pass of the loop after the request, so that an exit put off until then would show
         // in exit_requested.
         about_to_wait(t.app(), t.loop_.control);
       },
       [](LeaveGuard& t) { return t.loop_.control.exit_requested; }},
  };
}

TEST_F(LeaveGuard, EachTriggerWithEachAnswer) {
  enum class Answer { Save, SaveFails, DontSave, Cancel, Escape };
  struct Case {
    const char* what;
    Answer answer;
    bool goes_on;
  } answers[] = {
      {"Save", Answer::Save, true},
      {"Save, and a song fails", Answer::SaveFails, false},
      {"Don’t save", Answer::DontSave, true},
      {"Cancel", Answer::Cancel, false},
      {"Escape", Answer::Escape, false},
  };
  // Five triggers by five answers, each pair on a fresh App, so that no answer can lean on what
  // another left behind.
  for (const Trigger& trigger : triggers()) {
    for (const Case& c : answers) {
      SCOPED_TRACE(std::string(trigger.what) + " / " + c.what);
      fresh();
      open_three();
      edit_title();
      trigger.run(*this);
      ASSERT_EQ(app().ui.sheet, SheetKind::SaveChanges);
      ASSERT_TRUE(app().ui.release);
      EXPECT_EQ(app().ui.release->title, "Album (edited)");
      // The trigger must be held back entirely: the question is up, the release is still there,
      // and nothing of what it asked for has happened.
      EXPECT_FALSE(trigger.went_on(*this)) << "before the answer";
      switch (c.answer) {
        case Answer::Save:
        case Answer::SaveFails:
          run_sheet_button(app(), SheetButton::Save);
          EXPECT_EQ(app().ui.sheet, SheetKind::None);
          ASSERT_EQ(app().ui.save_run.kind, SaveRun::Run) << "Save saves";
          EXPECT_FALSE(trigger.went_on(*this)) << "not before the save ended";
          // Index 1 makes the second of the three songs fail, which is the one whose save_error is
          // looked at below.
          finish_save(c.answer == Answer::SaveFails ? std::optional<std::size_t>(1) : std::nullopt);
          about_to_wait(app(), loop_.control);
          break;
        case Answer::DontSave: run_sheet_button(app(), SheetButton::DontSave); break;
        case Answer::Cancel: run_sheet_button(app(), SheetButton::Cancel); break;
        case Answer::Escape: key("Escape"); break;
      }
      // Closing the window may take effect only in a pass of the loop, so one is run after the
      // answers that do not save as well.
      about_to_wait(app(), loop_.control);
      EXPECT_EQ(app().ui.sheet, SheetKind::None);
      EXPECT_EQ(trigger.went_on(*this), c.goes_on);
      // A failed save belongs here with Cancel and Escape: going on would lose the edits of the
      // song that was not written.
      if (!c.goes_on) {
        ASSERT_TRUE(app().ui.release);
        EXPECT_EQ(app().ui.release->title, "Album (edited)") << "the edit stays";
      }
      if (c.answer == Answer::SaveFails) {
        EXPECT_FALSE(app().ui.release->tracks[1].save_error.empty());
      }
      TearDown();
    }
  }
}

TEST_F(LeaveGuard, NothingUnsavedAsksNothing) {
  const std::vector<std::pair<const char*, std::function<void(App&)>>> states = {
      {"as read", [](App&) {}},
      {"an edit taken back", [](App& a) {
         // The title ends as it was read. What counts is the difference from the saved values, not
         // that something was assigned.
         a.ui.release->title = "Other";
         a.ui.release->title = "Album";
       }},
      {"saved", [](App& a) {
         a.ui.release->title = "Saved title";
         start_save(a, false);
       }},
  };
  for (const Trigger& trigger : triggers()) {
    for (const auto& [what, state] : states) {
      SCOPED_TRACE(std::string(trigger.what) + " / " + what);
      fresh();
      open_three();
      state(app());
      // Just the "saved" state starts a run. Its result has to be in before the trigger, since a
      // save under way counts as unsaved.
      if (app().ui.save_run.kind == SaveRun::Run) finish_save();
      trigger.run(*this);
      EXPECT_EQ(app().ui.sheet, SheetKind::None);
      EXPECT_TRUE(trigger.went_on(*this));
      TearDown();
    }
  }
}

TEST_F(LeaveGuard, WhatCountsAsUnsaved) {
  const std::vector<std::tuple<const char*, std::function<void(App&)>, bool>> cases = {
      {"a track's title", [](App& a) { a.ui.release->tracks[2].title = "Drei"; }, true},
      {"a track moved", [](App& a) { std::swap(a.ui.release->tracks[0], a.ui.release->tracks[1]); }, true},
      {"the explicit flag", [](App& a) { a.ui.release->tracks[0].explicit_ = true; }, true},
      {"a new cover", [](App& a) {
         a.ui.release->cover = ReleaseCover{"image/png", std::make_shared<const std::vector<std::uint8_t>>(3, 1), 7, std::nullopt, false};
       }, true},
      {"a song whose save failed", [](App& a) { a.ui.release->tracks[0].save_error = "The disk is full."; }, true},
      {"a save of it under way", [](App& a) {
         // The two serials have to agree: the save under way is that of the open release.
         a.save_in_flight = true;
         a.save_release = a.release_serial;
       }, true},
      {"a fix not shown yet", [](App& a) { a.ui.release->pending_title = "Album"; }, false},
      {"the selection and the list's scroll", [](App& a) {
         // What is selected or scrolled is a matter of the view and is not written to the songs.
         a.ui.selection = Selection::one(2);
         a.ui.list_scroll = 40;
       }, false},
  };
  for (const auto& [what, change, unsaved] : cases) {
    fresh();
    open_three();
    change(app());
    EXPECT_EQ(has_unsaved_edits(app()), unsaved) << what;
    TearDown();
  }
}

TEST_F(LeaveGuard, AFieldBeingTypedInCountsAndIsKept) {
  open_three();
  app().ui.selection = Selection::one(2);
  commit_focus(app(), FieldId::TrackTitle);
  // Puts the caret behind "Two", so the typed mark makes "Two!".
  key("End");
  LoopEvent typed;
  typed.kind = LoopEvent::TextInput;
  typed.text = "!";
  on_window_event(app(), loop_, typed);
  // The field has not been left yet, so the shortcut has to commit it before looking for unsaved
  // edits; otherwise the title would still equal the one read and no question would come.
  key("n", ctrl);
  EXPECT_EQ(app().ui.sheet, SheetKind::SaveChanges);
  EXPECT_EQ(app().ui.release->tracks[1].title, "Two!");
  key("Escape");
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  EXPECT_EQ(app().ui.release->tracks[1].title, "Two!");
}

TEST_F(LeaveGuard, TheQuestionHoldsOffOtherCommands) {
  open_three();
  edit_title();
  key("n", ctrl);
  ASSERT_EQ(app().ui.sheet, SheetKind::SaveChanges);
  // A choice is ready, so a dialog that opened would have songs to bring in; asked_ staying empty
  // shows that none did.
  chosen_ = std::vector<std::filesystem::path>{"/other"};
  key("o", ctrl);
  EXPECT_TRUE(asked_.empty()) << "no file dialog behind the question";
  key("F10");
  EXPECT_FALSE(app().ui.menu_open);
  // Alt+F4: the window manager takes F4 and asks the window to close; the Alt that
  // comes up then opens no menu behind the question.
  key("Escape");
  // The order matters: Alt goes down with no sheet up, the close request raises the question, and
  // Alt comes up behind it. A lone Alt would open the menu at that last step.
  LoopEvent alt;
  alt.kind = LoopEvent::Key;
  alt.key = "Left Alt";
  alt.key_is_alt = true;
  alt.pressed = true;
  on_window_event(app(), loop_, alt);
  LoopEvent close;
  close.kind = LoopEvent::CloseRequested;
  on_window_event(app(), loop_, close);
  ASSERT_EQ(app().ui.sheet, SheetKind::SaveChanges);
  alt.pressed = false;
  on_window_event(app(), loop_, alt);
  EXPECT_FALSE(app().ui.menu_open);
  // The backdrop is pressed as if it were a button of the sheet, but it is no answer and the
  // question stays.
  perform_place_action(app(), Place::of_sheet_button(SheetButton::Backdrop));
  EXPECT_EQ(app().ui.sheet, SheetKind::SaveChanges) << "a press beside the sheet answers nothing";
}

TEST_F(LeaveGuard, SongsDroppedWhileTheQuestionWaitsGoWhereTheAnswerLeads) {
  struct Case {
    const char* what;
    SheetButton answer;
    // True when the answer lets the release go, so that the songs start a new one; false when the
    // release stays and takes them in.
    bool read_as_new_release;
  } cases[] = {
      {"Don’t save: the drop zone reads them", SheetButton::DontSave, true},
      {"Cancel: they are added to the release", SheetButton::Cancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    open_three();
    edit_title();
    perform_place_action(app(), Place::of(PlaceKind::NewRelease));
    ASSERT_EQ(app().ui.sheet, SheetKind::SaveChanges);
    // The songs come in two ways, one dropped on the window and one handed over as OpenPaths, and
    // both must end in the same queue.
    LoopEvent drop;
    drop.kind = LoopEvent::DroppedFile;
    drop.text = "/d/new.wav";
    on_window_event(app(), loop_, drop);
    deliver(UserEvent::OpenPaths{{"/d/handed.wav"}});
    // Twenty passes, in which the queue would have been read if the question did not hold it.
    run_ms(200);
    EXPECT_EQ(app().ui.sheet, SheetKind::SaveChanges);
    EXPECT_EQ(app().open_queue.size(), 2u) << "they wait for the answer";
    EXPECT_TRUE(started_.empty());
    run_sheet_button(app(), c.answer);
    run_ms(100);
    EXPECT_TRUE(app().open_queue.empty());
    ASSERT_EQ(started_.size(), 1u) << "one reader for both";
    // Both checks follow from the one flag: songs are being added exactly when there is still a
    // release to add them to.
    EXPECT_EQ(app().adding_tracks, !c.read_as_new_release);
    EXPECT_EQ(app().ui.release.has_value(), !c.read_as_new_release);
    TearDown();
  }
}

TEST_F(LeaveGuard, ADropOnAnEditedReleaseAddsToItWithoutAsking) {
  open_three();
  edit_title();
  // Adding songs does not make the release go away, so there is nothing to ask about, and the
  // edited title has to survive the reading.
  deliver(UserEvent::OpenPaths{{"/d/more.wav"}});
  run_ms(100);
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  EXPECT_TRUE(app().adding_tracks);
  EXPECT_EQ(app().ui.release->title, "Album (edited)");
}

}  // namespace
}  // namespace zavrin::testing
