// The pointer's frames in the release editor at 1280 × 800, from the window's event
// to the frame on screen (the event handled by the event loop's dispatch, the frame
// built, rasterised and presented to a real window):
// - a row drag: one pointer move while a row of 20 is dragged (the row follows, the
//   others slide, the animation steps);
// - the wheel: one turn over a list of 200 tracks.
// The frame buffer's memcpy is timed in the same run as the yardstick (counter
// memcpy_ratio: the frame's time over one memcpy of the frame).
//
// Runs on an X server of its own (Xvfb and openbox).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/private_display.h"
#include "../tests/support/release_builder.h"

#include "app/loop.h"
#include "app/pointer.h"
#include "platform/events.h"
#include "platform/window.h"
#include "text/engine.h"
#include "ui/state.h"
#include "view/frame.h"

namespace zavrin {
namespace {

constexpr std::uint32_t W = 1280, H = 800;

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

// The editor with `tracks` tracks in a real window, its first frames on screen.
struct Editor {
  App app;
  bool ok = false;
  std::string why;

  explicit Editor(std::uint32_t tracks) {
    static testing_display::PrivateDisplay display;
    if (!display.available()) {
      why = "no X display";
      return;
    }
    if (auto started = init_event_loop(); !started) {
      why = "no event loop: " + started.error();
      return;
    }
    WindowOptions options;
    options.title = "Zavrin pointer bench";
    options.width = W;
    options.height = H;
    auto created = Window::create(options);
    if (!created) {
      why = "no window: " + created.error();
      return;
    }
    app.text_engine = init_text_engine();
    app.window = std::shared_ptr<Window>(std::move(created.value()));
    app.window_thread = std::this_thread::get_id();
    app.window->show();
    app.ui.screen = Screen::Release;
    app.ui.release = test::ReleaseBuilder().title("Night Drive").artist("Ada Lovelace").year("2025").genre("Electronic")
                         .tracks(tracks).build();
    app.ui.focus.reset();
    for (int i = 0; i < 20; ++i) {  // let the window map and take its first full frame
      while (poll_loop_event()) {
      }
      render_frame(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ok = true;
  }
  ~Editor() { app.window.reset(); }

  // The centre of the row of `id` in the last frame.
  std::optional<std::pair<double, double>> row_centre(std::uint32_t id) const {
    for (const HitRegion& r : app.hit_regions) {
      if (r.place.kind == Place::Track && r.place.id == id) return std::make_pair((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    return std::nullopt;
  }

  // One window event and the frame it asks for; the seconds both took (and, in
  // `handled`, those of the event's handling alone).
  double event_to_frame(LoopState& loop, const LoopEvent& e, double* handled = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    on_window_event(app, loop, e);
    if (handled) *handled += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    app.redraw_requested = false;
    render_frame(app);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

void report(benchmark::State& state, double seconds, double handled, double pixels, int n) {
  const double memcpy_s = memcpy_frame_seconds();
  state.counters["frame_ms"] = seconds / n * 1e3;
  state.counters["event_ms"] = handled / n * 1e3;  // the event handled, before the frame
  state.counters["memcpy_frame_ms"] = memcpy_s * 1e3;
  state.counters["memcpy_ratio"] = seconds / n / memcpy_s;
  state.counters["repainted_px"] = pixels / n;
}

void BM_DragMoveToPresentedFrame(benchmark::State& state) {
  Editor e(20);
  if (!e.ok) {
    state.SkipWithError(e.why.c_str());
    return;
  }
  const std::uint32_t sixth = e.app.ui.release->tracks[5].id;
  const auto centre = e.row_centre(sixth);
  if (!centre) {
    state.SkipWithError("no track row drawn");
    return;
  }
  LoopState loop;
  // The press on the sixth row, then moves of 10 px that start the drag.
  e.app.pointer_x = centre->first;
  e.app.pointer_y = centre->second;
  e.app.press_consumed = press_place(e.app, Place::of(Place::Track, 0, sixth));
  LoopEvent move;
  move.kind = LoopEvent::CursorMoved;
  move.x = centre->first;
  for (int i = 1; i <= 3; ++i) {
    move.y = centre->second + 10 * i;
    e.event_to_frame(loop, move);
  }
  if (!e.app.row_drag || !e.app.row_drag->dragging) {
    state.SkipWithError("the row did not start to drag");
    return;
  }
  // Up and down over three rows, 6 px a move, away from the auto-scroll margins.
  double seconds = 0, handled = 0, pixels = 0, step = 6;
  int n = 0;
  for (auto _ : state) {
    move.y += step;
    if (move.y > centre->second + 192 || move.y < centre->second) step = -step;
    seconds += e.event_to_frame(loop, move, &handled);
    pixels += static_cast<double>(last_frame_stats().pixels);
    ++n;
  }
  report(state, seconds, handled, pixels, n);
}
BENCHMARK(BM_DragMoveToPresentedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WheelFrameOf200Tracks(benchmark::State& state) {
  Editor e(200);
  if (!e.ok) {
    state.SkipWithError(e.why.c_str());
    return;
  }
  LoopState loop;
  LoopEvent wheel;
  wheel.kind = LoopEvent::Wheel;
  wheel.in_lines = true;
  wheel.y = -1;  // one line towards the end
  e.app.pointer_x = 400;
  e.app.pointer_y = 400;
  double seconds = 0, handled = 0, pixels = 0;
  int n = 0;
  for (auto _ : state) {
    const double before = e.app.ui.list_scroll;
    seconds += e.event_to_frame(loop, wheel, &handled);
    pixels += static_cast<double>(last_frame_stats().pixels);
    ++n;
    if (e.app.ui.list_scroll == before) wheel.y = -wheel.y;  // at an end: turn back
  }
  report(state, seconds, handled, pixels, n);
  state.counters["list_scroll_max"] = e.app.text_engine.list_scroll_max;
}
BENCHMARK(BM_WheelFrameOf200Tracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
