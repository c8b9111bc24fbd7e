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

#include "app/pointer.h"
#include "ui/editor_metrics.h"
#include "windowed_editor.h"

namespace zavrin {
namespace {

using bench::report_frames;
using bench::WindowedEditor;

void BM_DragMoveToPresentedFrame(benchmark::State& state) {
  WindowedEditor e(20);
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
  e.app.press_consumed = press_place(e.app, Place::of(PlaceKind::Track, 0, sixth));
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
  report_frames(state, seconds, handled, pixels, n);
}
BENCHMARK(BM_DragMoveToPresentedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WheelFrameOf200Tracks(benchmark::State& state) {
  WindowedEditor e(200);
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
  report_frames(state, seconds, handled, pixels, n);
  state.counters["list_scroll_max"] = list_scroll_limit(e.app.ui, client_area(e.app).height);
}
BENCHMARK(BM_WheelFrameOf200Tracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
