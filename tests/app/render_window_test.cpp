// render_frame on a real window (a private Xvfb with openbox): the first
// frame fills the window, an unchanged frame sends nothing, a caret blink sends only
// its tiles, and what the X server shows equals the kept frame buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/frame.h"
#include "app/state.h"
#include "platform/window.h"
#include "render/renderer.h"
#include "support/private_display.h"
#include "support/release_builder.h"
#include "view/build_view.h"
#include "support/sdl_pump.h"

// X11's headers come last: their macros (None, Status) would rename our names.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace zavrin {
namespace {

// Reads the window's pixels back from the X server through libX11 (loaded at run
// time, as the program does).
class XReader {
 public:
  XReader() {
    lib_ = SDL_LoadObject("libX11.so.6");
    if (!lib_) return;
    get_image_ = reinterpret_cast<decltype(get_image_)>(SDL_LoadFunction(lib_, "XGetImage"));
    sync_ = reinterpret_cast<decltype(sync_)>(SDL_LoadFunction(lib_, "XSync"));
  }
  ~XReader() {
    if (lib_) SDL_UnloadObject(lib_);
  }
  // 0x00RRGGBB per pixel, or empty when the window cannot be read.
  std::vector<std::uint32_t> read(const Window& window, int w, int h) {
    std::vector<std::uint32_t> out;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!get_image_ || !sync_ || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.native()), &info) ||
        info.subsystem != SDL_SYSWM_X11)
      return out;
    sync_(info.info.x11.display, False);
    XImage* img = get_image_(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                             static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img) return out;
    out.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>(img->f.get_pixel(img, x, y)) & 0xFFFFFF;
    img->f.destroy_image(img);
    return out;
  }

 private:
  void* lib_ = nullptr;
  XImage* (*get_image_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*sync_)(Display*, Bool) = nullptr;
};

// Runs the event queue until the window reports `event` (it was shown and drawn on,
// hidden, resized); false when it did not within the limit.
bool wait_window_event(const Window& window, std::uint8_t event) {
  bool seen = false;
  return test::pump_until([&] { return seen; }, [&](const SDL_Event& e) {
    seen = seen || (e.type == SDL_WINDOWEVENT && e.window.windowID == window.id() && e.window.event == event);
  });
}

// Hands what is queued to the window's watchers, without waiting for more.
void drain_events() {
  test::pump_until([] { return true; });
}

class RenderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A server of its own: nothing else may cover the window while it is read back.
    display_ = std::make_unique<testing_display::PrivateDisplay>();
    if (!display_->available()) GTEST_SKIP() << "no X display";
    auto created = Window::create(WindowOptions{"Zavrin", 1000, 700, 0, 0});
    ASSERT_TRUE(created.ok()) << created.error();
    app_.text_engine = init_text_engine();
    app_.window = std::shared_ptr<Window>(std::move(created.value()));
    app_.window_thread = std::this_thread::get_id();
    app_.window->set_position(50, 50);
    app_.window->show();
    ASSERT_TRUE(wait_window_event(*app_.window, SDL_WINDOWEVENT_EXPOSED)) << "the window was never shown";
  }
  void TearDown() override {
    app_.window.reset();
    display_.reset();
  }

  void expect_screen_matches_frame(const char* step) {
    drain_events();
    const int w = static_cast<int>(app_.window->pixel_width()), h = static_cast<int>(app_.window->pixel_height());
    const std::vector<std::uint32_t> shown = reader_.read(*app_.window, w, h);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(w) * h) << step;
    // The kept frame of this window is what a fresh render of the same state gives.
    const Scene scene = build_view(app_.ui, frame_input(app_), app_.text_engine).scene;
    const std::vector<std::uint32_t> expected = render_full(scene, w, h, app_.window->scale());
    std::size_t bad = 0, first = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != (expected[i] & 0xFFFFFF) && bad++ == 0) first = i;
    EXPECT_EQ(bad, 0u) << step << ": first at x " << first % w << " y " << first / w;
  }

  std::unique_ptr<testing_display::PrivateDisplay> display_;
  App app_;
  XReader reader_;
};

TEST_F(RenderWindow, PresentsOnlyWhatChangedAndTheScreenShowsTheFrame) {
  app_.ui.first_name = app_.ui.edit.text = "Ada";
  app_.ui.edit.caret = app_.ui.edit.anchor = 3;
  Window& win = *app_.window;
  const std::uint64_t area = std::uint64_t{win.pixel_width()} * win.pixel_height();

  render_frame(app_);
  EXPECT_TRUE(last_frame_stats().full);
  EXPECT_TRUE(last_frame_stats().presented);
  EXPECT_EQ(win.presented_pixel_count(), area);
  EXPECT_TRUE(app_.first_frame_noted);
  expect_screen_matches_frame("first frame");

  // Nothing changed: nothing rasterised, nothing sent.
  const std::uint64_t sent = win.presented_pixel_count();
  const std::uint64_t rects = win.presented_rect_count();
  render_frame(app_);
  EXPECT_EQ(last_frame_stats().rects, 0u);
  EXPECT_EQ(win.presented_pixel_count(), sent);
  EXPECT_EQ(win.presented_rect_count(), rects);

  // A caret blink sends a few tiles, not the window.
  app_.ui.caret_shown = false;
  render_frame(app_);
  EXPECT_FALSE(last_frame_stats().full);
  const std::uint64_t blink = win.presented_pixel_count() - sent;
  EXPECT_GT(blink, 0u);
  EXPECT_LE(blink, 6u * 32 * 32);
  expect_screen_matches_frame("caret hidden");

  // Typing, then another screen.
  app_.ui.caret_shown = true;
  app_.ui.first_name = app_.ui.edit.text = "Ada Lovelace";
  app_.ui.edit.caret = app_.ui.edit.anchor = 12;
  render_frame(app_);
  expect_screen_matches_frame("typed");
  app_.ui.screen = Screen::Empty;
  app_.ui.focus.reset();
  render_frame(app_);
  expect_screen_matches_frame("empty screen");
  app_.ui.drop_hover = true;
  render_frame(app_);
  expect_screen_matches_frame("drop hover");
}

TEST_F(RenderWindow, ResizeRedrawsAllAndKeepsTheScreenRight) {
  render_frame(app_);
  app_.window->set_size(1150, 760);
  test::pump_until([&] { return app_.window->pixel_width() == 1150u && app_.window->pixel_height() == 760u; });
  render_frame(app_);
  EXPECT_TRUE(last_frame_stats().full);
  EXPECT_EQ(app_.window->pixel_width(), 1150u);
  expect_screen_matches_frame("resized");
}

TEST_F(RenderWindow, FrameDrawnOffTheWindowThreadIsRedrawnInFullNextTime) {
  render_frame(app_);
  app_.window_thread = std::thread::id();  // as if another thread drew it
  app_.ui.hovered = Place::of(PlaceKind::Menu);
  const std::uint64_t sent = app_.window->presented_pixel_count();
  render_frame(app_);
  EXPECT_FALSE(last_frame_stats().presented);
  EXPECT_EQ(app_.window->presented_pixel_count(), sent);
  app_.window_thread = std::this_thread::get_id();
  render_frame(app_);
  EXPECT_TRUE(last_frame_stats().full);
  EXPECT_TRUE(last_frame_stats().presented);
  expect_screen_matches_frame("after an unpresented frame");
}

TEST_F(RenderWindow, ExposedWindowGetsTheWholeFrameAgain) {
  render_frame(app_);
  // Unmapped and mapped again, the window's pixels are gone; nothing in the view
  // changed, yet the next frame must send everything.
  app_.window->hide();
  ASSERT_TRUE(wait_window_event(*app_.window, SDL_WINDOWEVENT_HIDDEN));
  app_.window->show();
  ASSERT_TRUE(wait_window_event(*app_.window, SDL_WINDOWEVENT_EXPOSED));
  const std::uint64_t sent = app_.window->presented_pixel_count();
  render_frame(app_);
  EXPECT_EQ(last_frame_stats().rects, 0u);
  EXPECT_EQ(app_.window->presented_pixel_count() - sent,
            std::uint64_t{app_.window->pixel_width()} * app_.window->pixel_height());
  expect_screen_matches_frame("after an expose");
  // And once only.
  const std::uint64_t again = app_.window->presented_pixel_count();
  render_frame(app_);
  EXPECT_EQ(app_.window->presented_pixel_count(), again);
}

// A key in a card field below the card's visible rows: the shell scrolls the card
// until the field's caret shows 16 px above the card's bottom, and has the view draw
// the frame again before anything reaches the window.
TEST_F(RenderWindow, TheCardScrollsToTheFocusedFieldBeforeTheFrameIsShown) {
  app_.ui.screen = Screen::Release;
  app_.ui.release = test::ReleaseBuilder().artist("Mira Lune").tracks(3).build();
  app_.ui.selection = Selection::one(app_.ui.release->tracks[1].id);
  app_.ui.more_details = true;
  app_.ui.focus = FieldId::TrackNumber;
  app_.ui.edit = new_edit_field("2");
  app_.keep_caret_visible = true;
  render_frame(app_);
  EXPECT_TRUE(last_frame_stats().rebuilt);
  EXPECT_FALSE(app_.keep_caret_visible);
  EXPECT_GT(app_.ui.card_scroll, 0);

  const ViewFrame shown = build_view(app_.ui, frame_input(app_), app_.text_engine);
  ASSERT_EQ(shown.caret.shown, 1);
  EXPECT_DOUBLE_EQ(shown.caret.bottom + 16, shown.card_rect.y1);
  EXPECT_EQ(app_.card_rect, shown.card_rect) << "what the shell keeps is the frame shown";
  EXPECT_EQ(app_.hit_regions.size(), shown.regions.size());
  expect_screen_matches_frame("card scrolled to the caret");

  // Without a key in the field the card stays where it is.
  const double scroll = app_.ui.card_scroll;
  app_.ui.card_scroll = 0;
  render_frame(app_);
  EXPECT_FALSE(last_frame_stats().rebuilt);
  EXPECT_EQ(app_.ui.card_scroll, 0);
  app_.ui.card_scroll = scroll;
}

// At 150 %: the X resources say 144 dpi before the window exists.
TEST(RenderWindowScaled, DrawsAtTheServersScale) {
  testing_display::PrivateDisplay display;
  if (!display.own()) GTEST_SKIP() << "needs Xvfb";
  if (std::system("command -v xrdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xrdb";
  ASSERT_EQ(std::system("echo 'Xft.dpi: 144' | xrdb -merge"), 0);
  // The scale is read once per process; another test may have read it first.
  if (display_scale() != 1.5) GTEST_SKIP() << "scale already read in this process";
  auto created = Window::create(WindowOptions{"Zavrin", 1500, 1050, 0, 0});
  ASSERT_TRUE(created.ok()) << created.error();
  App app;
  app.text_engine = init_text_engine();
  app.window = std::shared_ptr<Window>(std::move(created.value()));
  app.window_thread = std::this_thread::get_id();
  app.ui.first_name = app.ui.edit.text = "Ada";
  app.ui.edit.caret = app.ui.edit.anchor = 3;
  app.window->show();
  ASSERT_TRUE(wait_window_event(*app.window, SDL_WINDOWEVENT_EXPOSED));
  render_frame(app);
  EXPECT_TRUE(last_frame_stats().full);
  app.ui.caret_shown = false;
  render_frame(app);
  EXPECT_FALSE(last_frame_stats().full);
  drain_events();
  const int w = static_cast<int>(app.window->pixel_width()), h = static_cast<int>(app.window->pixel_height());
  XReader reader;
  const std::vector<std::uint32_t> shown = reader.read(*app.window, w, h);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(w) * h);
  FrameInput input = frame_input(app);
  input.width = w / 1.5;
  input.height = h / 1.5;
  input.scale = 1.5;
  const Scene scene = build_view(app.ui, input, app.text_engine).scene;
  const std::vector<std::uint32_t> expected = render_full(scene, w, h, 1.5);
  std::size_t bad = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) bad += shown[i] != (expected[i] & 0xFFFFFF);
  EXPECT_EQ(bad, 0u);
  app.window.reset();
}

TEST_F(RenderWindow, NoWindowDrawsNothing) {
  App bare;
  bare.text_engine = init_text_engine();
  render_frame(bare);
  EXPECT_FALSE(last_frame_stats().built);
  EXPECT_FALSE(bare.first_frame_noted);
  EXPECT_TRUE(bare.hit_regions.empty());
}

}  // namespace
}  // namespace zavrin
