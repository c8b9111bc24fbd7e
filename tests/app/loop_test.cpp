// Window events as the loop handles them without a window: drops, the wheel, the
// hovered place, the Alt key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>

#include "app/loop.h"
#include "app/schedule.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"

namespace zavrin::testing {
namespace {

using Loop = ShellTest;

// A drop event carries one path, so several files dropped together arrive as several events.
LoopEvent dropped(std::string path) {
  LoopEvent e;
  e.kind = LoopEvent::DroppedFile;
  e.text = std::move(path);
  return e;
}

// The events come at 0, 5, 10, 15 and 20 ms. The opening stays due at 60 ms, counted from the
// first and not from the last, and one scheduled action serves all five paths.
TEST_F(Loop, FiveDroppedFilesOpenTogetherSixtyMillisecondsAfterTheFirst) {
  LoopState loop;
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  // Set as if the files had been dragged over the zone, so that the drop has something to clear.
  app().ui.drop_hover = true;
  const Instant first = clock_now();
  for (int i = 1; i <= 5; ++i) {
    on_window_event(app(), loop, dropped("/d/" + std::to_string(i) + ".wav"));
    advance_ms(5);
  }
  EXPECT_FALSE(app().ui.drop_hover);
  ASSERT_EQ(app().schedule.size(), 1u);
  EXPECT_EQ(app().schedule[0].kind, ActionKind::OpenQueued);
  EXPECT_EQ(app().schedule[0].due.millis_since(first), 60u);
  EXPECT_EQ(app().open_queue.size(), 5u);
  EXPECT_EQ(app().open_queue[4], "/d/5.wav");
}

// The same event is sent on two screens: on the first screen it is ignored, on the empty one it
// lights the drop zone until the drag is cancelled.
TEST_F(Loop, HoverOfDraggedFilesOnlyOnTheDropZone) {
  LoopState loop;
  LoopEvent over;
  over.kind = LoopEvent::HoveredFile;
  LoopEvent gone;
  gone.kind = LoopEvent::HoveredFileCancelled;
  on_window_event(app(), loop, over);  // Screen::First
  EXPECT_FALSE(app().ui.drop_hover);
  app().ui.screen = Screen::Empty;
  on_window_event(app(), loop, over);
  EXPECT_TRUE(app().ui.drop_hover);
  on_window_event(app(), loop, gone);
  EXPECT_FALSE(app().ui.drop_hover);
}

// Each case scrolls once and checks both positions, so a wheel step that moved the wrong area, or
// both, would show.
TEST_F(Loop, WheelTable) {
  struct Case {
    const char* what;
    std::size_t tracks;
    Selection selection;
    bool pointer_on_card;
    // The delta is in pixels, and a negative one scrolls down: -40 takes a position of 0 to 40.
    double list_before, card_before, delta;
    double list_after, card_after;
  };
  // No window: the list's visible height is 388. Ten tracks: 640 + 52 + 72 = 764,
  // so the list scrolls up to 376. The card measured 300 high with 900 of content.
  const std::vector<Case> cases = {
      {"three tracks fit: no scrolling", 3, Selection::none(), false, 0, 0, -40, 0, 0},
      {"down by one line", 10, Selection::none(), false, 0, 0, -40, 40, 0},
      {"up stops at the top", 10, Selection::none(), false, 20, 0, 40, 0, 0},
      {"down stops at the end", 10, Selection::none(), false, 360, 0, -40, 376, 0},
      {"after added tracks the end of the list", 10, Selection::none(), false, DBL_MAX, 0, 40, 336, 0},
      {"over the card with nothing selected: the list", 10, Selection::none(), true, 0, 0, -40, 40, 0},
      {"over the card with a track selected: the card", 10, Selection::one(1), true, 0, 0, -40, 0, 40},
      {"the card stops at its end", 10, Selection::one(1), true, 0, 590, -40, 0, 600},
  };
  for (const auto& c : cases) {
    App a;
    std::vector<Track> tracks;
    for (std::uint32_t i = 1; i <= c.tracks; ++i) tracks.push_back(ShellTest::track(i, "/t/" + std::to_string(i)));
    // Ten tracks take 640, so a row is 64 high. Three tracks need 192 + 52 + 72 = 316, less than
    // the visible 388, and the list cannot scroll.
    a.ui.release = ShellTest::release_of(tracks);
    a.ui.screen = Screen::Release;
    a.ui.selection = c.selection;
    // The stored position may lie past the end, as DBL_MAX does after tracks were added. It has to
    // be brought back to 376 before the step counts, so one line up gives 336; subtracting from
    // DBL_MAX directly would change nothing.
    a.ui.list_scroll = c.list_before;
    a.ui.card_scroll = c.card_before;
    a.card_rect = ViewRect{800, 100, 1200, 400};
    // With 900 of content in a card 300 high the furthest position is 600, so 590 + 40 stops
    // there.
    a.card_content_height = 900;
    // The card spans 800 to 1200 across and 100 to 400 down: (900, 200) lies on it, (100, 200) to
    // its left.
    a.pointer_x = c.pointer_on_card ? 900 : 100;
    a.pointer_y = 200;
    LoopState loop;
    LoopEvent wheel;
    wheel.kind = LoopEvent::Wheel;
    wheel.in_lines = true;
    // One line is 40 pixels, so the table's -40 is sent as -1 line.
    wheel.y = c.delta / 40;
    on_window_event(a, loop, wheel);
    EXPECT_DOUBLE_EQ(a.ui.list_scroll, c.list_after) << c.what;
    EXPECT_DOUBLE_EQ(a.ui.card_scroll, c.card_after) << c.what;
  }
}

TEST_F(Loop, WheelOutsideTheReleaseScreenDoesNothing) {
  LoopState loop;
  app().ui.screen = Screen::Empty;
  // Not zero, so that a reset to the top would be noticed as well as a scroll.
  app().ui.list_scroll = 5;
  LoopEvent wheel;
  wheel.kind = LoopEvent::Wheel;
  wheel.y = -3;
  on_window_event(app(), loop, wheel);
  EXPECT_EQ(app().ui.list_scroll, 5);
}

// The regions overlap, and the later one in the list wins: (20, 120) lies in the list, in track 7
// and in field 3, and the field is what counts. A point outside every region hovers nothing.
TEST_F(Loop, HoverFollowsThePointerOverTheLastFramesRegions) {
  LoopState loop;
  app().hit_regions = {
      {0, 0, 1000, 800, Place::of(PlaceKind::List)},
      {0, 100, 1000, 164, Place::of(PlaceKind::Track, 0, 7)},
      {0, 164, 1000, 228, Place::of(PlaceKind::Track, 0, 8)},
      {10, 110, 60, 150, Place::of(PlaceKind::Field, 3)},
  };
  // Sends one cursor move through the event handler and returns the hovered place that results.
  auto move = [&](double x, double y) {
    LoopEvent e;
    e.kind = LoopEvent::CursorMoved;
    e.x = x;
    e.y = y;
    on_window_event(app(), loop, e);
    return app().ui.hovered;
  };
  EXPECT_EQ(move(500, 120), Place::of(PlaceKind::Track, 0, 7));
  EXPECT_EQ(move(500, 170), Place::of(PlaceKind::Track, 0, 8));
  EXPECT_EQ(move(20, 120), Place::of(PlaceKind::Field, 3));
  EXPECT_EQ(move(500, 500), Place::of(PlaceKind::List));
  EXPECT_TRUE(move(1500, 500).is_none());
  EXPECT_EQ(app().pointer_x, 1500);  // scale 1 without a window
  // Back onto a track first, so that leaving the window has a hovered place to clear.
  move(500, 120);
  LoopEvent left;
  left.kind = LoopEvent::CursorLeft;
  on_window_event(app(), loop, left);
  EXPECT_TRUE(app().ui.hovered.is_none());
}

// The menu reacts to the release of Alt, and only while lone_alt is set. The test sets that flag
// by hand in place of a press.
TEST_F(Loop, ReleasingALoneAltTogglesTheMenu) {
  LoopState loop;
  LoopEvent alt;
  alt.kind = LoopEvent::Key;
  alt.key_is_alt = true;
  alt.pressed = false;
  app().lone_alt = true;
  on_window_event(app(), loop, alt);
  EXPECT_TRUE(app().ui.menu_open);
  // Opened from the keyboard, the menu starts with its first item highlighted; opened with the
  // mouse, it has no highlight.
  EXPECT_EQ(app().ui.menu_highlight, std::optional<std::uint64_t>(0));
  // The first release used up the flag, so the same event again leaves the menu open instead of
  // closing it.
  on_window_event(app(), loop, alt);  // not lone any more
  EXPECT_TRUE(app().ui.menu_open);
  app().lone_alt = true;
  on_window_event(app(), loop, alt);
  EXPECT_FALSE(app().ui.menu_open);
  EXPECT_FALSE(app().ui.menu_highlight.has_value());
}

// The handler only raises a flag in the loop's control; it is the loop that acts on it.
TEST_F(Loop, CloseRequestEndsTheLoop) {
  LoopState loop;
  LoopEvent close;
  close.kind = LoopEvent::CloseRequested;
  on_window_event(app(), loop, close);
  EXPECT_TRUE(loop.control.exit_requested);
}

TEST_F(Loop, ConfirmingTheNameOnTheFirstScreen) {
  test::TempDir tmp;
  // Only named here, not created. The folder has to come into being when the name is stored.
  const auto dir = tmp / "appdata";
  app().app_data = dir;
  LoopState loop;
  LoopEvent enter;
  enter.kind = LoopEvent::Key;
  enter.pressed = true;
  enter.key = "Return";
  // A name of spaces and tabs counts as empty once trimmed, so the Return key must leave the
  // screen as it is.
  app().ui.first_name = " \t ";
  on_window_event(app(), loop, enter);
  EXPECT_EQ(app().ui.screen, Screen::First) << "a blank name was taken";
  app().ui.first_name = "  Ann ";
  on_window_event(app(), loop, enter);
  EXPECT_EQ(app().ui.screen, Screen::Empty);
  EXPECT_FALSE(app().ui.focus.has_value());
  EXPECT_EQ(memory_me(app().memory), "Ann");
  EXPECT_TRUE(std::filesystem::exists(dir / "state.json"));
}

}  // namespace
}  // namespace zavrin::testing
