#pragma once
// What the window benchmarks share: the release editor in a real window on an X
// server of their own (Xvfb and openbox), one window event to the presented frame,
// and the yardstick, a memcpy of the frame buffer timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/support/private_display.h"
#include "../tests/support/release_builder.h"

#include "app/loop.h"
#include "platform/events.h"
#include "platform/window.h"
#include "text/engine.h"
#include "app/frame.h"
#include "app/state.h"

namespace zavrin::bench {

inline constexpr std::uint32_t W = 1280, H = 800;

// One memcpy of a frame buffer of `pixels` pixels (1280 × 800 unless told).
inline double memcpy_frame_seconds(std::size_t pixels = std::size_t{W} * H) {
  std::vector<std::uint32_t> a(pixels, 0x141414), b(a.size());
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
struct WindowedEditor {
  App app;
  bool ok = false;
  std::string why;

  explicit WindowedEditor(std::uint32_t tracks) {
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
    options.title = "Zavrin bench";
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
  ~WindowedEditor() { app.window.reset(); }

  // The centre of the row of `id` in the last frame.
  std::optional<std::pair<double, double>> row_centre(std::uint32_t id) const {
    for (const HitRegion& r : app.hit_regions) {
      if (r.place.kind == PlaceKind::Track && r.place.id == id) return std::make_pair((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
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

// The counters of an event-to-frame benchmark: the frame's time next to one memcpy
// of the frame measured in the same run.
inline void report_frames(benchmark::State& state, double seconds, double handled, double pixels, int n) {
  const double memcpy_s = memcpy_frame_seconds();
  state.counters["frame_ms"] = seconds / n * 1e3;
  state.counters["event_ms"] = handled / n * 1e3;  // the event handled, before the frame
  state.counters["memcpy_frame_ms"] = memcpy_s * 1e3;
  state.counters["memcpy_ratio"] = seconds / n / memcpy_s;
  state.counters["repainted_px"] = pixels / n;
}

}  // namespace zavrin::bench
