// The drawn caption: button geometry at several scales, hover/press/release, caption
// double clicks, and (with a display) drags and the look the view reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "support/private_display.h"
#include "view/caption.h"
#include "winchrome/chrome.h"

namespace zavrin {
namespace {

using namespace std::chrono_literals;

TEST(ChromeGeometry, CaptionButtonsAtEachScale) {
  struct Case {
    double width, scale;
    // Units differ between these fields: the height is logical, while icon size, line width, icon
    // top and offset are device pixels, which is why they grow with the scale and the height stays
    // near 71.
    double s, d, t, height, icon_top, o;
    // Button edges are logical but the icon's left is in device pixels: at 1.5 it is 1712 + (69 -
    // 15) / 2 = 1739.
    double left0, right0, left2, right2, icon_left0;
  } cases[] = {
      {1280, 1, 1, 10, 1, 71, 31, 2, 1142, 1188, 1234, 1280, 1160},
      {1279, 1.5, 1.5, 15, 1, 107 / 1.5, 46, 3, 1712 / 1.5, 1781 / 1.5, 1850 / 1.5, 1918.5 / 1.5 + 1 / 3.0, 1739},
      {1280, 2, 2, 20, 2, 71, 61, 4, 1142, 1188, 1234, 1280, 2320},
      {1280, 0.75, 1, 10, 1, 71, 31, 2, 1142, 1188, 1234, 1280, 1160},  // drawn as at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale);
    const CaptionGeometry g = caption_geometry(c.width, c.scale);
    EXPECT_DOUBLE_EQ(g.s, c.s);
    EXPECT_DOUBLE_EQ(g.icon_size, c.d);
    EXPECT_DOUBLE_EQ(g.line_width, c.t);
    EXPECT_DOUBLE_EQ(g.height, c.height);
    EXPECT_DOUBLE_EQ(g.icon_top, c.icon_top);
    EXPECT_DOUBLE_EQ(g.offset, c.o);
    EXPECT_DOUBLE_EQ(g.buttons[0].x0, c.left0);
    EXPECT_DOUBLE_EQ(g.buttons[0].x1, c.right0);
    EXPECT_DOUBLE_EQ(g.buttons[2].x0, c.left2);
    // The expected value at 1.5 is a sum with a third in it (1279 + 1/3), so it gets a wider
    // tolerance than the plain quotients.
    EXPECT_NEAR(g.buttons[2].x1, c.right2, 1e-9);
    EXPECT_DOUBLE_EQ(g.buttons[0].icon_left, c.icon_left0);
    EXPECT_EQ(g.buttons[0].button, CaptionButton::Minimize);
    EXPECT_EQ(g.buttons[2].button, CaptionButton::Close);
    // Every drawn edge sits on a whole device pixel.
    for (const CaptionButtonBox& b : g.buttons) {
      // Multiplying a logical edge such as 1712 / 1.5 back by 1.5 may miss the whole number by a
      // rounding error, so the comparison allows a few units in the last place.
      EXPECT_DOUBLE_EQ(std::round(b.x0 * g.s), b.x0 * g.s);
      EXPECT_DOUBLE_EQ(std::round(b.x1 * g.s), b.x1 * g.s);
    }
  }
}

// A button owns its left edge but not its right one, so neighbours never both claim a point: 1188
// is maximise, 1187.99 is minimise, and 1280 itself is outside. At 150 % close starts at 1234 *
// 1.5 = 1851, so physical 1850 (1233.33 logical) still belongs to maximise.
TEST(ChromeGeometry, ButtonUnderThePointer) {
  // 1920 physical pixels at 150 %: 1280 logical; close from physical 1851.
  struct Case {
    double x, y;
    CaptionButton want;
  } cases[] = {
      {1851 / 1.5, 10, CaptionButton::Close},
      {1850 / 1.5, 10, CaptionButton::Maximize},
      {1234, 0, CaptionButton::Close},
      {1233.99, 0, CaptionButton::Maximize},
      {1188, 70.9, CaptionButton::Maximize},
      {1187.99, 50, CaptionButton::Minimize},
      {1142, 50, CaptionButton::Minimize},
      {1141.99, 50, CaptionButton::None},
      {106 / 1.5, 0, CaptionButton::None},
      {1250, 106 / 1.5, CaptionButton::Close},  // physical row 106 is in the band
      {1250, 107 / 1.5, CaptionButton::None},   // 107 is not
      {1250, caption_height, CaptionButton::None},
      {1250, -1, CaptionButton::None},
      {1280, 10, CaptionButton::None},
      {std::nan(""), 10, CaptionButton::None},
      {1250, std::nan(""), CaptionButton::None},
  };
  // A NaN coordinate makes ordered comparisons false, so the hit test has to come out as None for
  // it instead of falling through to a button.
  for (const Case& c : cases) EXPECT_EQ(caption_button_at(1280, c.x, c.y), c.want) << c.x << ", " << c.y;
}

TEST(ChromeButtons, ActOnlyWhenPressAndReleaseHitTheSameButton) {
  const double w = 1280;
  // For a width of 1280 the buttons span 1142 to 1188, 1188 to 1234 and 1234 to 1280, so these
  // points lie well inside them.
  const double min_x = 1160, max_x = 1210, close_x = 1260, y = 30;
  struct Case {
    const char* name;
    double press_x, move_x, release_x;
    bool maximized;
    ChromeAction want;
  } cases[] = {
      {"minimise", min_x, min_x, min_x, false, ChromeAction::Minimize},
      {"maximise", max_x, max_x, max_x, false, ChromeAction::Maximize},
      {"restore a maximised window", max_x, max_x, max_x, true, ChromeAction::Restore},
      {"close", close_x, close_x, close_x, false, ChromeAction::Close},
      {"moved to another button", max_x, close_x, close_x, false, ChromeAction::None},
      {"moved off and back", max_x, 600, max_x, false, ChromeAction::None},
      {"released outside", close_x, close_x, 600, false, ChromeAction::None},
  };
  for (const Case& c : cases) {
    ChromeState st;
    EXPECT_TRUE(chrome_pointer_pressed(st, w, c.press_x, y).consumed) << c.name;
    // Leaving the pressed button disarms the press for good: in "moved off and back" the release
    // is on maximise again and still gives None.
    chrome_pointer_moved(st, w, c.move_x, y);
    // The release is tested at its own position, not at the last hover, so "released outside"
    // gives None although the last move was on close. The maximised flag turns Maximize into
    // Restore.
    const ChromeReply r = chrome_pointer_released(st, w, c.release_x, y, c.maximized);
    EXPECT_EQ(r.action, c.want) << c.name;
    // The press is cleared whatever the outcome, otherwise a later release could act on a stale
    // button.
    EXPECT_EQ(st.pressed_button.load(), 0) << c.name;
  }
}

TEST(ChromeButtons, HoverPressAndLeaveState) {
  ChromeState st;
  ChromeReply r = chrome_pointer_moved(st, 1280, 1260, 20);
  EXPECT_TRUE(r.redraw);
  EXPECT_TRUE(r.consumed);
  // The state holds the button as a number: 3 is close and 0 is no button.
  EXPECT_EQ(st.hovered_button.load(), 3);
  EXPECT_FALSE(chrome_pointer_moved(st, 1280, 1261, 21).redraw);  // same button
  chrome_pointer_pressed(st, 1280, 1260, 20);
  EXPECT_EQ(st.pressed_button.load(), 3);
  // Moving into the client area drops the hover and the press together, and the event is left for
  // the view to handle.
  r = chrome_pointer_moved(st, 1280, 600, 300);  // into the client area
  EXPECT_FALSE(r.consumed);
  EXPECT_EQ(st.hovered_button.load(), 0);
  EXPECT_EQ(st.pressed_button.load(), 0);
  chrome_pointer_moved(st, 1280, 1160, 20);
  EXPECT_TRUE(chrome_pointer_left(st).redraw);
  EXPECT_EQ(st.hovered_button.load(), 0);
  // Redraw is reported on a change of state, so a second leave with nothing hovered asks for none.
  EXPECT_FALSE(chrome_pointer_left(st).redraw);
  // A press outside the buttons is not the chrome's.
  EXPECT_FALSE(chrome_pointer_pressed(st, 1280, 600, 20).consumed);
  // The result tells whether the flag changed: a fresh state starts active, so the first call
  // returns true and the repeat false.
  EXPECT_TRUE(chrome_set_active(st, false));
  EXPECT_FALSE(chrome_set_active(st, false));
  EXPECT_EQ(st.window_active.load(), 0);
}

TEST(ChromeClicks, DoubleClickBookkeeping) {
  // Presses are offsets from a fixed start, so the gaps are exact and the test never sleeps.
  const auto t0 = ChromeClock::time_point{} + 10s;
  struct Press {
    std::chrono::milliseconds at;
    std::int32_t x, y;
    ClickKind want;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  } cases[] = {
      {"double", {{0ms, 100, 10, ClickKind::Single}, {300ms, 101, 11, ClickKind::Double}}},
      {"a third press starts anew",
       {{0ms, 100, 10, ClickKind::Single}, {100ms, 100, 10, ClickKind::Double}, {200ms, 100, 10, ClickKind::Single},
        {300ms, 100, 10, ClickKind::Double}}},
      {"exactly the double-click time", {{0ms, 5, 5, ClickKind::Single}, {500ms, 5, 5, ClickKind::Double}}},
      {"too slow", {{0ms, 5, 5, ClickKind::Single}, {501ms, 5, 5, ClickKind::Single}}},
      {"too far across", {{0ms, 5, 5, ClickKind::Single}, {10ms, 8, 5, ClickKind::Single}}},
      {"too far down", {{0ms, 5, 5, ClickKind::Single}, {10ms, 5, 2, ClickKind::Single}}},
      {"clock went back", {{100ms, 5, 5, ClickKind::Single}, {0ms, 5, 5, ClickKind::Double}}},
      {"far apart in position", {{0ms, -2147483647, 0, ClickKind::Single}, {1ms, 2147483647, 0, ClickKind::Single}}},
  };
  // A Double uses up the stored click, so a third press is Single again. The time limit is
  // inclusive: 500 ms pairs, 501 ms does not. A negative gap, when the clock went back, still
  // counts as in time. In the last case the distance is 4294967294, which would wrap to -2 in 32
  // bits and look close, so it needs wider arithmetic.
  for (const Case& c : cases) {
    CaptionClicks clicks;
    for (const Press& p : c.presses)
      EXPECT_EQ(click_bookkeeping(clicks, t0 + p.at, double_click_time, p.x, p.y, 2, 2), p.want) << c.name;
  }
}

// On a private X server: the window-facing half.
class ChromeWindowTest : public ::testing::Test {
 protected:
  // The display must exist before the window that connects to it. A skip or failed assertion here
  // keeps the test body from running, but TearDown still runs and must cope with null pointers.
  void SetUp() override {
    display_ = std::make_unique<testing_display::PrivateDisplay>();
    if (!display_->available()) GTEST_SKIP() << "no X display";
    auto w = Window::create(WindowOptions{"Zavrin", 1200, 760, 0, 0});
    ASSERT_TRUE(w.ok()) << w.error();
    window_ = std::move(w.value());
  }
  void TearDown() override {
    // The window goes first, while its X server is still there to close it on.
    window_.reset();
    display_.reset();
  }
  std::unique_ptr<testing_display::PrivateDisplay> display_;
  std::unique_ptr<Window> window_;
};

TEST_F(ChromeWindowTest, InstallSetsTheLookTheViewReads) {
  ChromeState& st = chrome_state();
  install_chrome(*window_, st);
  EXPECT_EQ(st.chrome_window.load(), window_.get());
  // In a 1200 wide window close starts at 1200 - 46 = 1154, so 1180 hovers it.
  chrome_pointer_moved(st, 1200, 1180, 10);
  chrome_set_active(st, false);
  const CaptionLook look = caption_look(st);
  EXPECT_EQ(look.hovered, CaptionButton::Close);
  EXPECT_EQ(look.window_active, 0);
  EXPECT_FALSE(look.maximized);
  uninstall_chrome(st);
  // Puts back the active flag changed above, as this state does not belong to the window and
  // outlives it.
  chrome_set_active(st, true);
  EXPECT_EQ(st.chrome_window.load(), nullptr);
  // With no window installed the question is answered with false.
  EXPECT_FALSE(chrome_window_maximized(st));
}

TEST_F(ChromeWindowTest, CaptionPressDragAndDoubleClick) {
  ChromeWindow cw;
  // One time is taken and offsets are added to it, so the click rules see chosen gaps without
  // waiting.
  const auto t0 = ChromeClock::now();
  EXPECT_EQ(caption_press(cw, *window_, t0, 400, 30), ChromeAction::None);
  EXPECT_TRUE(cw.press_held);
  // Under 4 px nothing moves.
  EXPECT_FALSE(caption_drag(cw, *window_, 403, 33));
  EXPECT_TRUE(cw.press_held);
  // Release ends the hold but keeps the remembered click, which the next press needs to pair with.
  caption_release(cw);
  // Second press within the time: maximise (the window is not maximised).
  EXPECT_EQ(caption_press(cw, *window_, t0 + 200ms, 401, 31), ChromeAction::Maximize);
  // A double click leaves no hold behind, so motion before the button comes up cannot start a
  // drag.
  EXPECT_FALSE(cw.press_held);
  // A fresh press, then a drag of 4 px hands the move over and forgets the click.
  caption_press(cw, *window_, t0 + 2s, 400, 30);
  caption_drag(cw, *window_, 404, 30);
  EXPECT_FALSE(cw.press_held);
  EXPECT_FALSE(cw.clicks.last_click.has_value());
  // Still inside the double-click time of the previous press, but the drag erased that click, so
  // this one is a new single click.
  EXPECT_EQ(caption_press(cw, *window_, t0 + 2s + 100ms, 404, 30), ChromeAction::None);
}

}  // namespace
}  // namespace zavrin
