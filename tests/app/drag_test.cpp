// Dragging a track row: the 4 px start, the reorder once the row has settled,
// Escape, the ends of the list, the auto-scroll near its edges, and a drag whose
// rows go away under it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "app/drag.h"
#include "app/keys.h"
#include "app/lifecycle.h"
#include "app/pointer.h"
#include "ui/editor_metrics.h"
#include "input_fixture.h"

namespace zavrin::testing {
namespace {

// Drives row dragging through the app state, with a clock the tests advance and no window. A press
// stores the pointer and hit regions and calls press_place, a move advances the clock and calls
// drag_move, and after release_pointer or Escape, settle steps animate_drag until the row has
// landed. The tests read two things on the way: app().row_drag, the drag itself, and
// app().ui.row_drag_view, what is shown of it. The track order changes only on landing, so a test
// that checks a finished move has to settle first.
class Drag : public InputTest {
 public:
  void SetUp() override {
    InputTest::SetUp();
    std::vector<Track> tracks;
    // Track ids run from 1 and positions from 0, so track 3 starts at position 2. The grabbed and
    // target values below are positions, not ids.
    for (std::uint32_t i = 1; i <= 5; ++i) tracks.push_back(track(i, "/m/0" + std::to_string(i) + ".wav"));
    open_release(release_of(tracks));
    app().list_rect = ViewRect{0, 100, 600, 600};
  }
  // A press on the row of `id` at y, as the event loop hands it over.
  void press(std::uint32_t id, double y) {
    app().pointer_x = 300;
    app().pointer_y = y;
    // Nothing paints the list here, so the regions are set by hand: the list from y 100 to 600 and
    // a strip reaching 10 px either side of the press. No other row can be hit until a test puts
    // its region in.
    app().hit_regions = {HitRegion{0, 100, 600, 600, Place::of(PlaceKind::List)},
                         HitRegion{0, y - 10, 600, y + 10, Place::of(PlaceKind::Track, 0, id)}};
    app().press_consumed = press_place(app(), Place::of(PlaceKind::Track, 0, id));
  }
  void move(double y, std::uint64_t ms = 16) {
    // The clock goes first, so that drag_move sees the step's full duration; the row's speed, and
    // with it the tilt, depends on that time.
    advance_ms(ms);
    app().pointer_y = y;
    drag_move(app());
  }
  // Animation steps until the row has landed (at most 2 s).
  void settle() {
    // 100 steps of 20 ms make the 2 s. With no drag going on the loop does not run at all, so
    // settle may also be called after a drag has ended.
    for (int i = 0; i < 100 && app().row_drag; ++i) {
      advance_ms(20);
      animate_drag(app());
    }
    EXPECT_FALSE(app().row_drag);
    EXPECT_FALSE(app().ui.row_drag_view);
  }
};

TEST_F(Drag, TheThirdTrackDraggedToTheTopMovesThereOnceItSettles) {
  press(3, 300);
  EXPECT_FALSE(app().press_consumed) << "a press on a row still selects on release";
  // The last move is at y 170, 130 px above the press. Rows are 64 px high, so 130 / 64 = 2.03
  // rounds to two rows up, from position 2 to 0.
  for (double y = 290; y >= 170; y -= 10) move(y);
  ASSERT_TRUE(app().ui.row_drag_view);
  EXPECT_EQ(app().ui.row_drag_view->target, 0u);
  EXPECT_EQ(app().ui.row_drag_view->lift, 1);
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5})) << "nothing moves before the release";
  ::testing::internal::CaptureStderr();
  // Both values are set to something the reorder has to clear; otherwise the two checks at the end
  // would pass without it.
  app().ui.save_run = SaveRun::done();
  app().ui.order_check = true;
  release_pointer(app());
  // The release only begins the landing. The drag is still there, and the reorder waits for its
  // end.
  EXPECT_TRUE(app().row_drag->settle_start);
  settle();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{3, 1, 2, 4, 5}));
  // The log counts positions from 1, so target 0 is written as 1.
  EXPECT_NE(log.find("order: track 3 to 1"), std::string::npos) << log;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(app().ui.release->tracks[i].track_no, static_cast<std::int32_t>(i + 1)) << "numbered in the new order";
  }
  EXPECT_TRUE(app().ui.selection.is(Selection::None)) << "a dragged row is not selected";
  EXPECT_EQ(app().ui.save_run.kind, SaveRun::None);
  EXPECT_FALSE(app().ui.order_check);
}

TEST_F(Drag, EachDiscIsNumberedOnItsOwn) {
  // The reference is read again after the drag, which works because the reorder happens within the
  // same release and vector.
  auto& tracks = app().ui.release->tracks;
  for (std::size_t i = 0; i < 5; ++i) {
    tracks[i].disc_no = i < 2 ? 1 : 2;
    // Positions 0 and 1 become disc 1, tracks 1 and 2; positions 2 to 4 become disc 2, tracks 1 to
    // 3.
    tracks[i].track_no = i < 2 ? static_cast<std::int32_t>(i + 1) : static_cast<std::int32_t>(i - 1);
    tracks[i].track_total = i < 2 ? 2 : 3;
  }
  press(5, 400);  // disc 2, track 3 to the top of the list
  for (double y = 390; y >= 140; y -= 25) move(y);
  release_pointer(app());
  settle();
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{5, 1, 2, 3, 4}));
  std::vector<std::pair<std::int32_t, std::int32_t>> numbers;
  for (const Track& t : tracks) numbers.emplace_back(t.disc_no, t.track_no);
  // Track 5 now comes before the other tracks of disc 2 and takes number 1, and tracks 3 and 4
  // move up to 2 and 3. Disc 1 keeps 1 and 2 although a row of another disc lies above it.
  EXPECT_EQ(numbers, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}}));
  EXPECT_EQ(tracks[0].track_total, 3) << "the totals stay";
}

TEST_F(Drag, APressWhileARowSettlesLandsItFirst) {
  press(3, 300);
  for (double y = 290; y >= 170; y -= 10) move(y);
  release_pointer(app());
  advance_ms(20);
  animate_drag(app());  // still on its way
  press(4, 400);
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{3, 1, 2, 4, 5}));
  ASSERT_TRUE(app().row_drag);
  // Position 3 holds track 4 in the new order. The old drag had grabbed position 2, so this is a
  // drag of its own and not the old one continued.
  EXPECT_EQ(app().row_drag->grabbed, 3u) << "the new press is on the fourth row";
  EXPECT_FALSE(app().row_drag->settle_start);
}

TEST_F(Drag, TheLiftedRowTiltsWithItsSpeedInStepsTooSmallToSee) {
  press(3, 300);
  std::vector<double> tilts;
  // The first move is exactly the 4 px that start a drag, so the view exists from the first
  // reading on.
  for (double y = 304; y <= 364; y += 6) {  // 6 px every 16 ms: 0.375 px/ms
    move(y);
    tilts.push_back(app().ui.row_drag_view->tilt);
  }
  // Each tilt is a multiple of 0.1. Rounding to such steps is what lets the last two readings be
  // compared for exact equality below.
  for (double t : tilts) EXPECT_NEAR(t * 10, std::round(t * 10), 1e-9) << t;
  // 5 * 0.375 - 1.2 = 0.675, which lies between the steps 0.6 and 0.7; the tolerance admits
  // either.
  EXPECT_NEAR(tilts.back(), 5 * 0.375 - 1.2, 0.1) << "the tilt follows the smoothed speed";
  EXPECT_EQ(tilts[tilts.size() - 1], tilts[tilts.size() - 2]) << "a steady move shows one picture";
  EXPECT_NEAR(app().ui.row_drag_view->scale, 1.02 + 0.006 * 0.375, 0.001);
}

TEST_F(Drag, EscapeSendsTheRowBack) {
  press(2, 200);
  for (double y = 210; y <= 330; y += 10) move(y);
  // 130 px down is two rows, from position 1 to 3.
  EXPECT_EQ(app().row_drag->target, 3u);
  EXPECT_FALSE(handle_key(app(), "Escape", ""));
  // Escape clears commit but leaves the target alone, so commit alone decides whether the landing
  // reorders. The release that follows must not set it again.
  EXPECT_FALSE(app().row_drag->commit);
  EXPECT_EQ(app().ui.row_drag_view->target, 3u);
  release_pointer(app());  // the button comes up while the row is on its way back
  settle();
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(Drag, AfterEscapeTheReleaseOverAnotherRowDoesNothing) {
  const std::pair<const char*, bool> cases[] = {{"while the row is on its way back", false},
                                                {"after it is back", true}};
  for (const auto& [what, settled_first] : cases) {
    SCOPED_TRACE(what);
    // Each case opens its own five tracks, so the second does not start from what the first left.
    SetUp();
    press(2, 200);
    for (double y = 210; y <= 330; y += 10) move(y);
    EXPECT_FALSE(handle_key(app(), "Escape", ""));
    // In the second case no drag is left when the button comes up, yet that release still belongs
    // to the cancelled drag and must not count as a click.
    if (settled_first) settle();
    // The button comes up over track 4's row.
    app().hit_regions = {HitRegion{0, 100, 600, 600, Place::of(PlaceKind::List)},
                         HitRegion{0, 320, 600, 340, Place::of(PlaceKind::Track, 0, 4)}};
    release_pointer(app());
    settle();
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(app().ui.selection.is(Selection::None)) << "no track selected, no card";
    // The next click is a click again.
    advance_ms(1000);
    press(4, 330);
    release_pointer(app());
    EXPECT_EQ(app().ui.selection, Selection::one(4));
    TearDown();
  }
}

TEST_F(Drag, ADragStartsAtFourPixels) {
  press(2, 200);
  move(203);
  // A press on a row already creates the drag, but it stays a possible click, with nothing shown,
  // until the pointer has gone far enough.
  EXPECT_FALSE(app().row_drag->dragging);
  EXPECT_FALSE(app().ui.row_drag_view);
  app().pointer_y = 200;  // back on the row's region
  release_pointer(app());
  EXPECT_FALSE(app().row_drag);
  EXPECT_EQ(app().ui.selection, Selection::one(2)) << "3 px is a click";

  app().ui.selection = Selection::none();
  press(2, 200);
  move(204);
  EXPECT_TRUE(app().row_drag->dragging);
  EXPECT_TRUE(app().ui.hovered.is_none());
  // Back at the starting point the release is over the row again. A drag that has started stays
  // one, however near to its start it ends.
  app().pointer_y = 200;
  release_pointer(app());
  EXPECT_TRUE(app().ui.selection.is(Selection::None)) << "4 px is a drag";
  settle();
}

TEST_F(Drag, NoDragWhileSavingOrUnderASheet) {
  app().ui.save_run = SaveRun::run(0, 5);
  press(2, 200);
  EXPECT_FALSE(app().row_drag);
  app().ui.save_run = SaveRun::none();
  app().ui.sheet = SheetKind::About;
  press(2, 200);
  EXPECT_FALSE(app().row_drag);
  // With the save and the sheet out of the way, only the unknown id can refuse the next press.
  app().ui.sheet = SheetKind::None;
  press(77, 200);
  EXPECT_FALSE(app().row_drag) << "a track id no longer in the release";
}

TEST_F(Drag, TheRowStopsTwelvePixelsBeyondTheEnds) {
  struct Case {
    const char* what;
    std::uint32_t id;
    double from, to;
    double displacement;
    std::size_t target;
  };
  // The displacement is limited to the rows above or below the grabbed one plus 12 px. The second
  // of five rows has three below it: 64 * 3 + 12 = 204 px, and 204 / 64 = 3.19 gives position 1 +
  // 3 = 4.
  const std::vector<Case> cases = {
      {"the first row upwards", 1, 120, -300, -12, 0},
      {"the last row downwards", 5, 400, 1400, 12, 4},
      {"the second row past the last", 2, 200, 1200, 64 * 3 + 12, 4},
      {"half a row rounds away from zero", 3, 300, 332, 32, 3},
      {"just under half a row", 3, 300, 331, 31, 2},
  };
  for (const auto& c : cases) {
    press(c.id, c.from);
    // 5 px start the drag; the second move then jumps the whole way, measured from the press and
    // not from this point.
    move(c.from + (c.to > c.from ? 5 : -5));
    move(c.to);
    ASSERT_TRUE(app().ui.row_drag_view) << c.what;
    EXPECT_DOUBLE_EQ(app().ui.row_drag_view->displacement, c.displacement) << c.what;
    EXPECT_EQ(app().ui.row_drag_view->target, c.target) << c.what;
    // Cancelling leaves the order as it was, so the next case finds its track at the position it
    // expects.
    cancel_row_drag(app());
  }
}

TEST_F(Drag, TheListScrollsNearItsEdges) {
  // No window: the list of the five tracks in 800 px scrolls as far as the view lets it.
  const double end = list_scroll_limit(app().ui, 800);
  // The list must be able to scroll more than the 21 px measured below, or its end would cut the
  // distance short.
  ASSERT_GT(end, 7 * 3);
  press(3, 300);
  move(590);  // 38 px into the bottom margin: 7 px a frame
  const double after_move = app().ui.list_scroll;
  EXPECT_EQ(after_move, 0) << "the drag's first step takes no time";
  advance_ms(50);  // three frames at 60 a second
  animate_drag(app());
  EXPECT_NEAR(app().ui.list_scroll - after_move, 7 * 3, 1e-9);
  // 40 steps of 50 ms are 120 frames, up to 840 px at 7 px each, so the limit and not the time
  // stops the scrolling.
  for (int i = 0; i < 40; ++i) {
    advance_ms(50);
    animate_drag(app());
  }
  EXPECT_EQ(app().ui.list_scroll, end) << "not past the list's end";
  move(110);  // 38 px into the top margin
  for (int i = 0; i < 40; ++i) {
    advance_ms(50);
    animate_drag(app());
  }
  EXPECT_EQ(app().ui.list_scroll, 0);
  move(300);
  const double resting = app().ui.list_scroll;
  advance_ms(50);
  animate_drag(app());
  EXPECT_EQ(app().ui.list_scroll, resting) << "no scrolling away from the edges";
  // A slow step counts as at most 0.05 s.
  move(590);
  // Read after the move, so that only the slow step is measured. Uncapped, 1000 ms would be 60
  // frames or 420 px; capped at 0.05 s it is three frames, 21 px.
  const double before = app().ui.list_scroll;
  advance_ms(1000);
  animate_drag(app());
  EXPECT_NEAR(app().ui.list_scroll - before, 7 * 3, 1e-9);
}

TEST_F(Drag, ADragEndsWhenItsRowsGoAway) {
  struct Case {
    const char* what;
    std::function<void(Drag&)> change;
  };
  const std::vector<Case> cases = {
      {"the release is closed", [](Drag& t) { close_release(t.app()); }},
      {"another release is loaded", [](Drag& t) { load_release(t.app(), {"/n/x.wav"}); }},
      {"the release is undone",
       [](Drag& t) {
         // Undo needs a copy to go back to and a toast that offers it, so both are put in place
         // before the action.
         t.app().undo_release = clone_release(*t.app().ui.release);
         t.app().ui.toast = Toast{"Fixed 5 things", t.clock_now(), true};
         perform_place_action(t.app(), Place::of(PlaceKind::Undo));
       }},
      {"added tracks arrive",
       [](Drag& t) {
         IntakeResult r;
         IntakeTrack song;
         song.path = "/m/06.wav";
         song.title = "Six";
         r.tracks.push_back(song);
         t.app().adding_tracks = true;
         t.deliver(UserEvent::ReleaseRead{std::move(r), true, false});
       }},
      {"the list changed under it without telling",
       [](Drag& t) { t.app().ui.release->tracks.pop_back(); }},
  };
  for (const auto& c : cases) {
    // The cases share one app, and a read or an adding of tracks begun by one must not carry over
    // into the next.
    app().ui.busy.reset();
    app().adding_tracks = false;
    std::vector<Track> tracks;
    for (std::uint32_t i = 1; i <= 5; ++i) tracks.push_back(track(i, "/m/0" + std::to_string(i) + ".wav"));
    open_release(release_of(tracks));
    press(5, 400);
    // The row is now held over position 0, so a reorder that still went through would put track 5
    // first.
    for (double y = 390; y >= 140; y -= 25) move(y);
    ASSERT_TRUE(app().ui.row_drag_view) << c.what;
    c.change(*this);
    // One animation step and a release follow the change. Neither may use the grabbed position
    // blindly: with the last track removed, position 4 is past the end.
    advance_ms(20);
    animate_drag(app());
    release_pointer(app());
    settle();
    // A closed release has no tracks to look at. Four is what remains after the case that removes
    // one.
    if (app().ui.release && app().ui.release->tracks.size() >= 4) {
      EXPECT_EQ(app().ui.release->tracks[0].id, 1u) << c.what << ": no reorder";
    }
  }
}

}  // namespace
}  // namespace zavrin::testing
