// window.json: parsing whatever is in the file, the text written, where the window
// opens, and (with a display) the restored placement saved from a real window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "support/private_display.h"
#include "support/sdl_pump.h"
#include "support/temp_dir.h"
#include "winchrome/window_json.h"

namespace zavrin {
namespace {

using test::TempDir;

// Returns the raw bytes, because the order of the keys is lost once the text is parsed. A missing
// file gives an empty string.
std::string read_window_json_file(const TempDir& dir) {
  std::ifstream in(dir / "window.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each key falls back on its own: a width of the wrong type becomes 1280 while a good height of
// 700 is kept. Text that does not parse as a whole falls back entirely, and so does 1e400, where
// even the valid height 2 is dropped for 800.
TEST(WindowJsonParse, WhateverIsInTheFile) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<double> x, y;
    double width, height;
    bool maximized;
  } cases[] = {
      {"written by us", R"({"height":600,"maximized":true,"width":1000,"x":312,"y":140})", 312, 140, 1000, 600, true},
      {"empty", "", std::nullopt, std::nullopt, 1280, 800, false},
      {"garbage", "\x01\xff not json {", std::nullopt, std::nullopt, 1280, 800, false},
      {"truncated", R"({"height":600,"width":10)", std::nullopt, std::nullopt, 1280, 800, false},
      {"an array", "[1,2,3]", std::nullopt, std::nullopt, 1280, 800, false},
      {"a number", "42", std::nullopt, std::nullopt, 1280, 800, false},
      {"wrong types", R"({"width":"wide","height":true,"x":"1","y":null,"maximized":1})", std::nullopt, std::nullopt, 1280,
       800, false},
      {"only a size", R"({"width":900,"height":700})", std::nullopt, std::nullopt, 900, 700, false},
      {"only x", R"({"x":5})", 5, std::nullopt, 1280, 800, false},
      {"fractions and negatives", R"({"x":-30.5,"y":-2,"width":0.5,"height":-10})", -30.5, -2, 0.5, -10, false},
      {"huge", R"({"width":1e308,"height":2})", std::nullopt, std::nullopt, 1e308, 2, false},
      {"beyond a double", R"({"width":1e400,"height":2})", std::nullopt, std::nullopt, 1280, 800, false},
      {"nested and extra keys", R"({"width":{"v":1},"extra":[1],"height":700})", std::nullopt, std::nullopt, 1280, 700, false},
  };
  for (const Case& c : cases) {
    // Parsing does not limit sizes: 0.5, -10 and 1e308 come through unchanged, and
    // choose_placement brings them into range later.
    const WindowPlacement p = parse_window_json(c.text);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
    EXPECT_EQ(p.width, c.width) << c.name;
    EXPECT_EQ(p.height, c.height) << c.name;
    EXPECT_EQ(p.maximized, c.maximized) << c.name;
  }
}

TEST(WindowJsonFile, MissingOrUnreadableGivesDefaults) {
  TempDir dir;
  WindowPlacement p = load_window_json(dir.path());
  EXPECT_FALSE(p.x.has_value());
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 800);
  std::filesystem::create_directory(dir.path() / "window.json");  // a folder where the file should be
  p = load_window_json(dir.path());
  EXPECT_EQ(p.width, 1280);
  // The folder itself is missing here, not just the file, and that is no error either.
  EXPECT_EQ(load_window_json(dir.path() / "missing" / "deeper").height, 800);
}

// A FIFO would hold the start forever and a link to /dev/zero fill the memory:
// both are refused at once, like a file far larger than any placement.
TEST(WindowJsonFile, NotARegularSmallFileIsNotReadNorWaitedOn) {
  TempDir dir;
  struct Case {
    const char* name;
    // ASSERT macros return from the enclosing function, so one inside a lambda ends that lambda
    // and not the test.
    std::function<void()> plant;
  };
  // The oversized text is valid JSON with a width of 900, padded with spaces past the limit.
  // Getting 1280 back therefore shows it was refused for its size and not as bad JSON.
  const std::vector<Case> cases = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo((dir.path() / "window.json").c_str(), 0600), 0); }},
      {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", dir.path() / "window.json"); }},
      {"too large", [&] { dir.write("window.json", "{\"width\":900" + std::string(kWindowJsonLimit, ' ') + "}"); }},
  };
  for (const Case& c : cases) {
    // Removes a link itself, never its target, and does nothing when the name is absent, as in the
    // first round.
    std::filesystem::remove(dir.path() / "window.json");
    c.plant();
    // The thread shares ownership of the promise and copies the path, because after a timeout the
    // test returns while the thread may still be blocked in the read.
    auto done = std::make_shared<std::promise<WindowPlacement>>();
    auto result = done->get_future();
    // Detached, since joining a blocked reader would hang the test run instead of failing it.
    std::thread([done, p = dir.path()] { done->set_value(load_window_json(p)); }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name << ": the read blocked";
    const WindowPlacement p = result.get();
    EXPECT_FALSE(p.x.has_value()) << c.name;
    EXPECT_EQ(p.width, 1280) << c.name;
    EXPECT_EQ(p.height, 800) << c.name;
  }
  // A link to a real placement is still followed (the user's own folder may hold one).
  std::filesystem::remove(dir.path() / "window.json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read through the link.
  std::ofstream(dir.path() / "kept.json") << R"({"width":900,"height":700})";
  std::filesystem::create_symlink(dir.path() / "kept.json", dir.path() / "window.json");
  EXPECT_EQ(load_window_json(dir.path()).width, 900);
}

// Physical pixels are divided by the scale and rounded: at 2, a width of 1001 gives 500.5 and is
// written as 501, and x of -3 gives -1.5 and is written as -2. At 1.5, 10 gives 6.67 and is
// written as 7. A NaN scale counts as 1.
TEST(WindowJsonText, KeysInOrderLogicalIntegers) {
  struct Case {
    PixelRect rect;
    bool maximized;
    double scale;
    const char* want;
  } cases[] = {
      {{0, 0, 2000, 1200}, false, 2, R"({"height":600,"maximized":false,"width":1000,"x":0,"y":0})"},
      {{312, 140, 1280, 800}, true, 1, R"({"height":800,"maximized":true,"width":1280,"x":312,"y":140})"},
      {{-3, 3, 1001, 601}, false, 2, R"({"height":301,"maximized":false,"width":501,"x":-2,"y":2})"},  // halves away from 0
      {{10, 10, 300, 300}, false, 1.5, R"({"height":200,"maximized":false,"width":200,"x":7,"y":7})"},
      {{10, 20, 30, 40}, false, std::nan(""), R"({"height":40,"maximized":false,"width":30,"x":10,"y":20})"},
  };
  for (const Case& c : cases) {
    const auto text = window_json_text(c.rect, c.maximized, c.scale);
    // Stops here if there is no text, since the next line dereferences it.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.want);
  }
  // A zero or negative side yields no text at all, so an unusable size cannot replace a good saved
  // one.
  EXPECT_FALSE(window_json_text({0, 0, 0, 600}, false, 1).has_value());
  EXPECT_FALSE(window_json_text({0, 0, 800, -1}, false, 1).has_value());
}

// Both rectangles of the monitor get the same value, so these cases do not tell the full area from
// the work area.
MonitorInfo monitor(PixelRect work, double scale = 1, bool primary = false) {
  return MonitorInfo{work, work, scale, primary};
}

// Saved values are logical and work areas are physical, so the chosen monitor's scale is applied
// before fitting. For the small window on the second monitor, 600 x 400 becomes 1200 x 800 and x
// becomes 4000. That would end at 5200, past the right edge at 4480, so x moves back to 3280, and
// y is 100 * 2 = 200.
TEST(WindowPlacementChoice, MonitorsChecked) {
  const std::vector<MonitorInfo> one = {monitor({0, 0, 1920, 1040}, 1, true)};
  const std::vector<MonitorInfo> two = {monitor({0, 0, 1920, 1040}, 1, true), monitor({1920, 0, 2560, 1400}, 2)};
  auto at = [](double x, double y, double w = 1280, double h = 800) {
    WindowPlacement p;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    return p;
  };
  // x and y stay unset, which asks for centring: (1920 - 1000) / 2 = 460 and (1040 - 700) / 2 =
  // 170.
  WindowPlacement size_only;
  size_only.width = 1000;
  size_only.height = 700;
  struct Case {
    const char* name;
    WindowPlacement saved;
    std::vector<MonitorInfo> monitors;
    PixelRect want;
  } cases[] = {
      {"saved place", at(312, 140), one, {312, 140, 1280, 800}},
      {"no position: centred", WindowPlacement{}, one, {320, 120, 1280, 800}},
      {"only a size: centred", size_only, one, {460, 170, 1000, 700}},
      {"30 left of the work area: kept, moved inside", at(-30, 100), one, {0, 100, 1280, 800}},
      {"50 left of every work area: centred", at(-50, 100), one, {320, 120, 1280, 800}},
      {"past the bottom: centred", at(100, 1000), one, {320, 120, 1280, 800}},
      {"hanging off the right: moved inside", at(1800, 100), one, {640, 100, 1280, 800}},
      {"too small: at least 100", at(10, 10, 20, 5), one, {10, 10, 100, 100}},
      {"bigger than the work area: cut", at(0, 0, 5000, 5000), one, {0, 0, 1920, 1040}},
      {"on the first monitor of two", at(1000, 100), two, {640, 100, 1280, 800}},
      {"on the second monitor at 200 %", at(2000, 100), two, {1920, 0, 2560, 1400}},
      {"second monitor, small", at(2000, 100, 600, 400), two, {3280, 200, 1200, 800}},
      {"no monitors", at(5, 5, 900, 600), {}, {0, 0, 900, 600}},
  };
  for (const Case& c : cases) {
    // A position slightly outside is kept and pulled in (-30 becomes 0), while one further out
    // (-50) is dropped and the window centred. Sizes are held between 100 and the work area. With
    // no monitors the size is kept and the position becomes 0, 0.
    const InitialPlacement p = choose_placement(c.saved, c.monitors);
    EXPECT_EQ(p.rect, c.want) << c.name;
  }
  WindowPlacement max = at(10, 10);
  max.maximized = true;
  EXPECT_TRUE(choose_placement(max, one).maximized);
}

// On a private X server with a window manager: save what a real window reports.
TEST(WindowJsonWindow, SavesTheRestoredPlacement) {
  // Declared before the window so that it is destroyed after it.
  testing_display::PrivateDisplay display;
  if (!display.available()) GTEST_SKIP() << "no X display";
  TempDir dir;
  auto created = Window::create(WindowOptions{"Zavrin", 900, 650, 0, 0});
  ASSERT_TRUE(created.ok()) << created.error();
  // Borrowed from the result above, which keeps owning the window until the test ends.
  Window& w = *created.value();
  w.show();
  bool exposed = false;
  // Moves and resizes wait until the window is really on screen, so that its first placement
  // cannot override them.
  ASSERT_TRUE(test::pump_until([&] { return exposed; }, [&](const SDL_Event& e) { exposed |= test::exposes(e, w.id()); }))
      << "the window was never shown";
  const PixelRect shown = w.rect();
  w.set_position(120, 90);
  w.set_size(1000, 700);
  // The result is not checked: after a timeout the size comparisons below fail and show the actual
  // numbers.
  test::pump_until([&] { return w.rect() != shown && w.rect().w == 1000 && w.rect().h == 700; });
  ASSERT_TRUE(save_window_json(w, dir.path()).ok());
  const double s = w.scale();
  // The position is compared with what the window reports and not with 120, 90, because a window
  // manager may shift it, for example by the size of a frame.
  const PixelRect r = w.rect();
  const WindowPlacement saved = load_window_json(dir.path());
  EXPECT_EQ(saved.width, std::round(1000 / s));
  EXPECT_EQ(saved.height, std::round(700 / s));
  EXPECT_EQ(saved.x, std::round(r.x / s));
  EXPECT_EQ(saved.y, std::round(r.y / s));
  EXPECT_FALSE(saved.maximized);
  // Loading gives the same values in any key order, so the order is checked on the text.
  const std::string text = read_window_json_file(dir);
  EXPECT_LT(text.find("\"height\""), text.find("\"maximized\""));
  EXPECT_LT(text.find("\"width\""), text.find("\"x\""));

  // Maximised: the flag is set and the size is still the restored one.
  w.maximize();
  // Waits for the flag and the larger size, as the two may not arrive together.
  test::pump_until([&] { return w.is_maximized() && w.rect().w > 1000; });
  ASSERT_TRUE(w.is_maximized());
  ASSERT_TRUE(save_window_json(w, dir.path()).ok());
  const WindowPlacement max = load_window_json(dir.path());
  EXPECT_TRUE(max.maximized);
  // The window is now wider than 1000, so this holds only if the restored size is saved and not
  // the current rectangle.
  EXPECT_EQ(max.width, std::round(1000 / s));
  EXPECT_EQ(max.height, std::round(700 / s));

  // Restored again, and placed back from the file.
  w.restore();
  test::pump_until([&] { return !w.is_maximized() && w.rect().w == 1000; });
  EXPECT_FALSE(w.is_maximized());
  EXPECT_EQ(w.rect().w, 1000);
  // Replaces the file saved while maximised. These numbers are logical, so at a scale of 1.5 the
  // window should become 1470 x 930 pixels.
  dir.write("window.json", R"({"height":620,"maximized":false,"width":980,"x":60,"y":50})");
  place_window(w, dir.path());
  test::pump_until([&] {
    return w.rect().w == static_cast<int>(std::round(980 * s)) && w.rect().h == static_cast<int>(std::round(620 * s));
  });
  EXPECT_EQ(w.rect().w, static_cast<int>(std::round(980 * s)));
  EXPECT_EQ(w.rect().h, static_cast<int>(std::round(620 * s)));
}

}  // namespace
}  // namespace zavrin
