// Frame costs of the release editor at 1280 × 800 logical pixels with 20 tracks, a
// 3000 × 3000 cover and the track card open, at scale 1 and 2 (the argument): a
// full frame with warm caches and with every cache emptied but the cover's pictures,
// a hover moving to the next row, one frame of the card's slide, one frame of a row
// drag, a caret blink in a card field, an idle frame, the accessible tree a listening
// screen reader adds to a frame; and a memcpy of the frame
// buffer of the same size, measured in the same run as the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "access/changes.h"
#include "access/tree.h"
#include "support/editor_fixture.h"
#include "support/view_fixture.h"
#include "render/glyph_cache.h"
#include "render/renderer.h"
#include "render/shadow.h"
#include "app/frame.h"
#include "app/state.h"
#include "view/build_view.h"

namespace zavrin {
namespace {

constexpr double W = 1280, H = 800;

Instant g_now{1000, 0};  // the frames' clock, moved by hand

// The editor tests' release with its 3000-px cover.
const Release& bench_release() {
  static const Release release = test::editor_release(3000);
  return release;
}

struct Editor {
  App app;
  TileRenderer renderer;
  double s;
  std::uint32_t w, h;

  explicit Editor(double scale) : s(scale), w(static_cast<std::uint32_t>(W * scale)), h(static_cast<std::uint32_t>(H * scale)) {
    app.text_engine = init_text_engine();
    app.ui.screen = Screen::Release;
    app.ui.focus.reset();
    app.ui.release = clone_release(bench_release());
    app.ui.selection = Selection::one(app.ui.release->tracks[1].id);
    frame();  // fills every cache; the cover's stand-in asks for its pictures
    test::make_wanted_covers(app.ui.covers, cover_wants, s);  // the cover worker's job, done here
    frame();
  }
  // The view built as render_frame builds it, and what the shell keeps of it kept.
  Scene build() {
    ViewFrame frame = build_view(app.ui, FrameInput{W, H, s, g_now, {}}, app.text_engine);
    keep_frame(app, frame);
    cover_wants = std::move(frame.cover_wants);
    return std::move(frame.scene);
  }
  std::vector<CoverWant> cover_wants;  // what the last frame built asked for
  // One frame as render_frame does it: build, digest, repaint what changed.
  std::size_t frame() {
    const FrameUpdate u = renderer.update(build(), w, h, s);
    renderer.set_presented(true);
    return u.rects.size();
  }
  std::uint32_t track_id(std::size_t i) const { return app.ui.release->tracks[i].id; }
};

double scale_of(const benchmark::State& state) { return static_cast<double>(state.range(0)); }

void BM_EditorMemcpyFrame(benchmark::State& state) {
  const double s = scale_of(state);
  const std::size_t n = static_cast<std::size_t>(W * s) * static_cast<std::size_t>(H * s);
  std::vector<std::uint32_t> a(n, 0x141414), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EditorMemcpyFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole window drawn anew (a fresh renderer each time). Warm: glyphs, shadows,
// layouts and the cover already cached. Cold: the glyph masks, shadows, text layouts
// and shortened texts emptied before every frame; the cover's pictures stay (the
// cover worker makes them once, off the UI thread).
void full_frames(benchmark::State& state, bool cold) {
  Editor e(scale_of(state));
  for (auto _ : state) {
    if (cold) {
      glyph_cache_clear();
      shadow_cache_clear();
      e.app.text_engine.cache.clear();
      e.app.text_engine.shortened.clear();
    }
    const Scene scene = e.build();
    TileRenderer r;
    benchmark::DoNotOptimize(r.update(scene, e.w, e.h, e.s));
  }
}
void BM_EditorFullFrameWarm(benchmark::State& state) { full_frames(state, false); }
BENCHMARK(BM_EditorFullFrameWarm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
void BM_EditorFullFrameCold(benchmark::State& state) { full_frames(state, true); }
BENCHMARK(BM_EditorFullFrameCold)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The view alone: building the scene and its regions (no digest, no raster).
void BM_EditorBuildView(benchmark::State& state) {
  Editor e(scale_of(state));
  for (auto _ : state) benchmark::DoNotOptimize(e.build());
}
BENCHMARK(BM_EditorBuildView)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What a frame costs more while a screen reader listens: the accessible tree built
// from the frame's records and compared with the last one (the bridge's own work on
// the toolkit objects is not counted). Read next to BM_EditorBuildView.
void BM_EditorAccessTree(benchmark::State& state) {
  Editor e(scale_of(state));
  const ViewFrame frame = build_view(e.app.ui, FrameInput{W, H, e.s, g_now, {}}, e.app.text_engine);
  AccessNode last = build_access_tree(AccessInput{e.app.ui, frame.labels, W, H, e.s, true});
  for (auto _ : state) {
    AccessNode tree = build_access_tree(AccessInput{e.app.ui, frame.labels, W, H, e.s, true});
    benchmark::DoNotOptimize(tree_changes(last, tree));
    last = std::move(tree);
  }
}
BENCHMARK(BM_EditorAccessTree)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The pointer moves from one row to the next (and back on the next iteration).
void BM_EditorHoverNextRow(benchmark::State& state) {
  Editor e(scale_of(state));
  const Place a = Place::of(PlaceKind::Track, 0, e.track_id(3)), b = Place::of(PlaceKind::Track, 0, e.track_id(4));
  e.app.ui.hovered = a;
  e.frame();
  double rects = 0, frames = 0;
  for (auto _ : state) {
    e.app.ui.hovered = e.app.ui.hovered == a ? b : a;
    rects += static_cast<double>(e.frame());
    ++frames;
  }
  state.counters["rects"] = rects / frames;
}
BENCHMARK(BM_EditorHoverNextRow)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One frame of the card's 0.28-s entry (8 ms of clock per frame, restarting).
void BM_EditorCardSlideFrame(benchmark::State& state) {
  Editor e(scale_of(state));
  e.app.ui.selection_changed_at = g_now;
  e.frame();
  std::uint64_t step = 0;
  for (auto _ : state) {
    step = (step + 1) % 34;
    g_now = Instant{1000, 0}.plus_ms(8 * step + 1);
    benchmark::DoNotOptimize(e.frame());
  }
  g_now = Instant{1000, 0};
}
BENCHMARK(BM_EditorCardSlideFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One frame of a row drag: the lifted row moves, tilts and lifts; a neighbour shifts.
void BM_EditorRowDragFrame(benchmark::State& state) {
  Editor e(scale_of(state));
  RowDragView drag;
  drag.grabbed = 2;
  drag.offsets.assign(20, 0.0);
  drag.scale = 1.03;
  drag.lift = 1;
  drag.tilt = -1.2;
  e.app.ui.row_drag_view = drag;
  e.frame();
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 60;
    RowDragView& d = *e.app.ui.row_drag_view;
    d.displacement = 2.0 * step;
    d.offsets[3] = step > 30 ? -64 : -64.0 * step / 30;
    benchmark::DoNotOptimize(e.frame());
  }
}
BENCHMARK(BM_EditorRowDragFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The caret of the focused artist field of the card blinks.
void BM_EditorCardCaretBlink(benchmark::State& state) {
  Editor e(scale_of(state));
  e.app.ui.focus = FieldId::TrackArtist;
  e.app.ui.edit = new_edit_field("Mira Lune");
  e.frame();
  double pixels = 0, frames = 0;
  for (auto _ : state) {
    e.app.ui.caret_shown = !e.app.ui.caret_shown;
    const FrameUpdate u = e.renderer.update(e.build(), e.w, e.h, e.s);
    e.renderer.set_presented(true);
    for (const DirtyRect& d : u.rects) pixels += double(d.w) * d.h;
    ++frames;
  }
  state.counters["repainted_px"] = pixels / frames;
}
BENCHMARK(BM_EditorCardCaretBlink)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Nothing changed: the view is built and digested, nothing is rasterised.
void BM_EditorIdleFrame(benchmark::State& state) {
  Editor e(scale_of(state));
  e.frame();
  double rects = 0;
  for (auto _ : state) rects += static_cast<double>(e.frame());
  state.counters["rasterised_rects"] = rects;
}
BENCHMARK(BM_EditorIdleFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
