// One typed character in the track card's title field, from the window's text event
// to the frame on screen: the release editor at 1280 × 800 with 20 tracks, the event
// handled by the event loop's dispatch, the frame built, rasterised and presented to
// a real window. The frame buffer's memcpy is timed in the same run as the yardstick
// (counter memcpy_ratio: the keystroke's time over one memcpy of the frame).
//
// Runs on an X server of its own (Xvfb and openbox).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/private_display.h"

#include "app/fields.h"
#include "app/loop.h"
#include "platform/events.h"
#include "platform/window.h"
#include "text/engine.h"
#include "ui/state.h"
#include "view/frame.h"

namespace zavrin {
namespace {

constexpr std::uint32_t W = 1280, H = 800;
constexpr int typed_before_reset = 16;

Release twenty_tracks() {
  Release r;
  r.title = "Night Drive";
  r.artist = "Ada Lovelace";
  r.year = "2025";
  r.genre = "Electronic";
  for (std::uint32_t i = 0; i < 20; ++i) {
    Track t;
    t.id = 100 + i;
    t.file_name = "Track " + std::to_string(i + 1) + ".wav";
    t.path = "/music/" + t.file_name;
    t.title = "Song number " + std::to_string(i + 1);
    t.writers = "Ada Lovelace, Grace Hopper";
    t.duration = 180 + i;
    t.color_slot = i % 9;
    t.track_no = static_cast<std::int32_t>(i + 1);
    t.track_total = 20;
    r.tracks.push_back(std::move(t));
  }
  return r;
}

double memcpy_frame_seconds() {
  std::vector<std::uint32_t> a(std::size_t{W} * H, 0x141414), b(a.size());
  constexpr int rounds = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    a[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_TypedCharacterToPresentedFrame(benchmark::State& state) {
  static testing_display::PrivateDisplay display;
  if (!display.available()) {
    state.SkipWithError("no X display");
    return;
  }
  if (auto ok = init_event_loop(); !ok) {
    state.SkipWithError(("no event loop: " + ok.error()).c_str());
    return;
  }
  WindowOptions options;
  options.title = "Zavrin typing bench";
  options.width = W;
  options.height = H;
  auto created = Window::create(options);
  if (!created) {
    state.SkipWithError(("no window: " + created.error()).c_str());
    return;
  }
  App app;
  app.text_engine = init_text_engine();
  app.window = std::shared_ptr<Window>(std::move(created.value()));
  app.window_thread = std::this_thread::get_id();
  app.window->show();
  app.ui.screen = Screen::Release;
  app.ui.release = twenty_tracks();
  app.ui.selection = Selection::one(104);
  app.ui.focus.reset();
  commit_focus(app, FieldId::Title);
  const Release original = *app.ui.release;
  // Let the window map and take its first full frame.
  for (int i = 0; i < 20; ++i) {
    while (poll_loop_event()) {
    }
    render_frame(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  LoopState loop;
  LoopEvent typed;
  typed.kind = LoopEvent::TextInput;
  typed.text = "a";
  double presented_pixels = 0, seconds = 0, edit_seconds = 0;
  int n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    on_window_event(app, loop, typed);
    edit_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    app.redraw_requested = false;
    render_frame(app);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    presented_pixels += static_cast<double>(last_frame_stats().pixels);
    if (++n % typed_before_reset == 0) {
      state.PauseTiming();
      app.ui.release = original;
      app.ui.focus.reset();
      commit_focus(app, FieldId::Title);
      render_frame(app);
      state.ResumeTiming();
    }
  }
  const double memcpy_s = memcpy_frame_seconds();
  state.counters["keystroke_ms"] = seconds / n * 1e3;
  state.counters["edit_ms"] = edit_seconds / n * 1e3;  // the event handled, before the frame
  state.counters["memcpy_frame_ms"] = memcpy_s * 1e3;
  state.counters["memcpy_ratio"] = seconds / n / memcpy_s;
  state.counters["repainted_px"] = presented_pixels / n;
  app.window.reset();
}
BENCHMARK(BM_TypedCharacterToPresentedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
