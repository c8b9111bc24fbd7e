// One typed character in the track card's title field, from the window's text event
// to the frame on screen: the release editor at 1280 × 800 with 20 tracks, the event
// handled by the event loop's dispatch, the frame built, rasterised and presented to
// a real window. The frame buffer's memcpy is timed in the same run as the yardstick
// (counter memcpy_ratio: the keystroke's time over one memcpy of the frame; frame_ms
// is the keystroke to the presented frame, event_ms the edit alone).
//
// Runs on an X server of its own (Xvfb and openbox).
#include <benchmark/benchmark.h>

#include <string>

#include "app/fields.h"
#include "windowed_editor.h"

namespace zavrin {
namespace {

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

void BM_TypedCharacterToPresentedFrame(benchmark::State& state) {
  bench::WindowedEditor e(20);
  if (!e.ok) {
    state.SkipWithError(e.why.c_str());
    return;
  }
  App& app = e.app;
  app.ui.release = twenty_tracks();
  app.ui.selection = Selection::one(104);
  app.ui.focus.reset();
  commit_focus(app, FieldId::TrackTitle);
  const Release original = *app.ui.release;
  render_frame(app);

  LoopState loop;
  LoopEvent typed;
  typed.kind = LoopEvent::TextInput;
  typed.text = "a";
  double presented_pixels = 0, seconds = 0, edit_seconds = 0;
  int n = 0;
  for (auto _ : state) {
    seconds += e.event_to_frame(loop, typed, &edit_seconds);
    presented_pixels += static_cast<double>(last_frame_stats().pixels);
    if (++n % typed_before_reset == 0) {
      state.PauseTiming();
      app.ui.release = original;
      app.ui.focus.reset();
      commit_focus(app, FieldId::TrackTitle);
      render_frame(app);
      state.ResumeTiming();
    }
  }
  bench::report_frames(state, seconds, edit_seconds, presented_pixels, n);
}
BENCHMARK(BM_TypedCharacterToPresentedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
