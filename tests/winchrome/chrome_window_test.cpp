// The chrome against a real window manager (a private Xvfb with openbox, and
// xdotool to move the pointer): a caption drag moves the window, a drag on the
// right edge resizes it, and the resize-zone and DPI tables.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <thread>

#include "support/held_pointer.h"
#include "support/private_display.h"
#include "support/sdl_pump.h"
#include "winchrome/chrome.h"

namespace zavrin {
namespace {

using namespace std::chrono_literals;

TEST(ChromeResizeZone, EdgesAndCorners) {
  const std::int32_t w = 1000, h = 700, e = 6;
  struct Case {
    std::int32_t x, y;
    bool maximized;
    WindowZone want;
  } cases[] = {
      {500, 0, false, WindowZone::ResizeTop},
      {500, 5, false, WindowZone::ResizeTop},
      {500, 6, false, WindowZone::Client},
      {0, 0, false, WindowZone::ResizeTopLeft},
      {11, 2, false, WindowZone::ResizeTopLeft},  // corners reach twice the edge along it
      {12, 2, false, WindowZone::ResizeTop},
      {999, 0, false, WindowZone::ResizeTopRight},
      {988, 3, false, WindowZone::ResizeTopRight},
      {999, 350, false, WindowZone::ResizeRight},
      {0, 350, false, WindowZone::ResizeLeft},
      {0, 695, false, WindowZone::ResizeBottomLeft},
      {500, 699, false, WindowZone::ResizeBottom},
      {999, 699, false, WindowZone::ResizeBottomRight},
      {2, 5, false, WindowZone::ResizeTopLeft},
      {500, 350, false, WindowZone::Client},
      {500, 0, true, WindowZone::Client},  // a maximised window has no edges
      {-1, 0, false, WindowZone::Client},
      {1000, 0, false, WindowZone::Client},
  };
  for (const Case& c : cases) EXPECT_EQ(resize_zone(c.x, c.y, w, h, e, c.maximized), c.want) << c.x << "," << c.y;
  EXPECT_EQ(resize_zone(0, 0, w, h, 0, false), WindowZone::Client);
}

TEST(ChromeScale, FromXftDpi) {
  struct Case {
    const char* resources;
    double scale;
  } cases[] = {
      {"Xft.dpi:\t144\n", 1.5},
      {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
      {"Xft.dpi: 96\n", 1.0},
      {"Xft.dpi:\t96.5\n", 1.0},  // below 97 counts as 96
      {"Xft.dpi:\t120", 1.25},
      {"Xft.dpi:\tlots\n", 1.0},
      {"Xft.dpi:\t-200\n", 1.0},
      {"Xft.dpi:\tnan\n", 1.0},
      {"*dpi:\t144\n", 1.0},
      {"", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(scale_from_resources(c.resources), c.scale) << c.resources;
}

TEST(ChromeScale, ReadFromTheServersResources) {
  testing_display::PrivateDisplay display;
  // Only on a server of its own: the resources would change every other test's scale.
  if (!display.own()) GTEST_SKIP() << "needs Xvfb";
  if (std::system("command -v xrdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xrdb";
  EXPECT_DOUBLE_EQ(read_display_scale(), 1.0);
  ASSERT_EQ(std::system("echo 'Xft.dpi: 144' | xrdb -merge"), 0);
  EXPECT_DOUBLE_EQ(read_display_scale(), 1.5);
  ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -merge"), 0);
  EXPECT_DOUBLE_EQ(read_display_scale(), 2.0);
}

// The X window under the windowing library's window.
unsigned long x11_window(const Window& window);

bool have_xdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

class ChromeWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_xdotool()) GTEST_SKIP() << "needs xdotool";
    display_ = std::make_unique<testing_display::PrivateDisplay>();
    if (!display_->available()) GTEST_SKIP() << "no X display";
    auto w = Window::create(WindowOptions{"Zavrin", 800, 560, 0, 0});
    ASSERT_TRUE(w.ok()) << w.error();
    window_ = std::move(w.value());
    window_->set_position(200, 150);
    window_->show();
    install_chrome(*window_, chrome_state());
    // Shown, and grown to the chrome's minimum size.
    const double s = window_->scale();
    ASSERT_TRUE(pump_until([&] {
      return exposed_ && window_->rect().w >= std::lround(min_client_width * s) &&
             window_->rect().h >= std::lround(min_client_height * s);
    })) << "the window was never shown at its minimum size";
    // Presses reach a window only a moment after it is shown (the window manager is
    // still taking it in): click in the client area until one arrives.
    test::HeldPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no XTest";
    pointer.move(window_->rect().x + 300, window_->rect().y + 300);
    ASSERT_TRUE(test::wait_until([&] {
      pointer.press();
      pointer.release();
      return pump_until([&] { return releases_ > 0; }, 100ms);
    })) << "the window never took a click";
    releases_ = 0;
  }
  void TearDown() override {
    if (window_) uninstall_chrome(chrome_state());
    window_.reset();
    display_.reset();
  }

  // Runs the event loop's caption rules until `done` holds or `limit` passes.
  template <class Done>
  bool pump_until(Done&& done, std::chrono::milliseconds limit = 10s) {
    return test::pump_until(done, [&](const SDL_Event& e) { handle(e); }, limit);
  }
  void handle(const SDL_Event& e) {
    if (test::exposes(e, window_->id())) exposed_ = true;
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
        e.button.y / window_->scale() < caption_height) {
      const ChromeAction a = caption_press(chrome_, *window_, ChromeClock::now(), e.button.x, e.button.y);
      if (a != ChromeAction::None) chrome_apply(*window_, a);
    } else if (e.type == SDL_MOUSEMOTION) {
      window_->pointer_moved(e.motion.x, e.motion.y);
      if (e.motion.state & SDL_BUTTON_LMASK) moved_ |= caption_drag(chrome_, *window_, e.motion.x, e.motion.y);
    } else if (e.type == SDL_MOUSEBUTTONUP) {
      caption_release(chrome_);
      ++releases_;
    }
  }

  // Sends pointer input through xdotool (it returns once the server has it).
  static bool xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

  // A move or resize that the window manager carries out follows the pointer only
  // once the manager has taken it, which input sent before then does not wait for:
  // the held pointer is set at (x, y), one pixel to and fro, until the window shows
  // `done`.
  template <class Done>
  bool follow_until(test::HeldPointer& pointer, int x, int y, Done&& done) {
    auto next = std::chrono::steady_clock::now();
    int step = 0;
    return pump_until([&] {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= next) {
        pointer.move(x + step++ % 2, y);
        next = std::chrono::steady_clock::now() + 100ms;
      }
      return false;
    });
  }

  std::unique_ptr<testing_display::PrivateDisplay> display_;
  std::unique_ptr<Window> window_;
  ChromeWindow chrome_;
  bool exposed_ = false;
  bool moved_ = false;
  int releases_ = 0;
};

TEST_F(ChromeWindowManager, CaptionDragMovesTheWindow) {
  const PixelRect before = window_->rect();
  const int x = before.x + 300, y = before.y + 30;
  test::HeldPointer pointer;
  ASSERT_TRUE(pointer.ok()) << "no XTest";
  // Under the drag threshold, then past it: the move goes to the window manager.
  pointer.move(x, y);
  pointer.press();
  pointer.move(x + 2, y + 1);
  pointer.move(x + 30, y + 20);
  pump_until([&] { return moved_; });
  if (moved_) {
    follow_until(pointer, x + 150, y + 80, [&] {
      int wx = 0, wy = 0;
      return pointer.window_origin(x11_window(*window_), wx, wy) && wx - before.x > 100 && wy - before.y > 40;
    });
  }
  pointer.release();
  // The manager tells the window where it went once the move has ended.
  pump_until([&] { return window_->rect().x - before.x > 100 && window_->rect().y - before.y > 40; });
  EXPECT_TRUE(moved_);
  const PixelRect after = window_->rect();
  EXPECT_GT(after.x - before.x, 100) << "window did not follow the drag";
  EXPECT_GT(after.y - before.y, 40);
  EXPECT_EQ(after.w, before.w);
}

TEST_F(ChromeWindowManager, SmallWobbleDoesNotMove) {
  const PixelRect before = window_->rect();
  const int x = before.x + 300, y = before.y + 30;
  ASSERT_TRUE(xdo(fmt::format("mousemove {} {} mousedown 1 mousemove {} {} mouseup 1", x, y, x + 2, y + 2)));
  pump_until([&] { return releases_ > 0; });  // the release comes after the wobble
  EXPECT_EQ(releases_, 1);
  EXPECT_FALSE(moved_);
  EXPECT_EQ(window_->rect(), before);
}

TEST_F(ChromeWindowManager, DoubleClickOnTheCaptionMaximisesAndRestores) {
  const PixelRect before = window_->rect();
  const int x = before.x + 300, y = before.y + 30;
  // Two clicks 80 ms apart: a double click at a person's pace.
  ASSERT_TRUE(xdo(fmt::format("mousemove {} {} click --repeat 2 --delay 80 1", x, y)));
  pump_until([&] { return window_->is_maximized() && window_->rect().w > before.w; });
  EXPECT_TRUE(window_->is_maximized());
  const PixelRect max = window_->rect();
  ASSERT_TRUE(xdo(fmt::format("mousemove {} {} click --repeat 2 --delay 80 1", max.x + 300, max.y + 30)));
  pump_until([&] { return !window_->is_maximized() && window_->rect().w == before.w; });
  EXPECT_FALSE(window_->is_maximized());
  EXPECT_EQ(window_->rect().w, before.w);
}

TEST_F(ChromeWindowManager, RightEdgeDragResizes) {
  const PixelRect before = window_->rect();
  const int x = before.x + before.w - 2, y = before.y + before.h / 2;
  test::HeldPointer pointer;
  ASSERT_TRUE(pointer.ok()) << "no XTest";
  // A press on the edge hands the resize to the window manager at once.
  pointer.move(x, y);
  pointer.press();
  pointer.move(x + 40, y);
  follow_until(pointer, x + 120, y, [&] { return window_->rect().w - before.w > 60; });
  pointer.release();
  const PixelRect after = window_->rect();
  EXPECT_GT(after.w - before.w, 60) << "the edge did not resize";
  EXPECT_EQ(after.x, before.x);
}

}  // namespace
}  // namespace zavrin

// X11's headers come after all other code: their macros (None, Status) would rename
// its names.
#include <SDL2/SDL_syswm.h>

namespace zavrin {
namespace {

unsigned long x11_window(const Window& window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.native()), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

}  // namespace
}  // namespace zavrin
