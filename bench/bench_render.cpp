// Frame costs at 1280 × 800: a full frame of the Empty screen and of a synthetic
// 300-command scene, a caret-blink frame, an idle frame, and a memcpy of the frame
// buffer measured in the same run for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <string>

// The fixtures find the embedded font through the source folder, which benchmarks
// learn from this file's own path.
#ifndef ZAVRIN_SOURCE_DIR
static std::string bench_source_dir() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind("/bench/"));
}
#define ZAVRIN_SOURCE_DIR bench_source_dir()
#endif

#include "../tests/view/render_fixtures.h"
#include "ui/state.h"
#include "render/glyph_cache.h"
#include "render/renderer.h"
#include "render/shadow.h"
#include "view/build_view.h"

namespace zavrin {
namespace {

constexpr std::uint32_t W = 1280, H = 800;

// The synthetic interface plus a grid of small labelled controls: 300 commands.
Scene scene_300(const testing_fixtures::SyntheticUi& ui) {
  Scene s = testing_fixtures::synthetic_scene(ui, W, H);
  int i = 0;
  while (s.commands.size() < 300) {
    const double x = 40 + (i % 6) * 40.0, y = 380 + (i / 6) * 30.0;
    if (i % 3 == 0) fill_shape(s, hex_color(0x272727), RoundedRect::uniform({x, y, x + 34, y + 24}, 8));
    else if (i % 3 == 1) stroke_shape(s, StrokeStyle::round(1), hex_color(0xA39F98), RoundedRect::uniform({x, y, x + 34, y + 24}, 8));
    else push_glyphs(s, testing_fixtures::text_run("Ab" + std::to_string(i), x + 4, y + 4, 12, hex_color(0xE6E2DA)));
    ++i;
  }
  return s;
}

App empty_app() {
  App app;
  app.text_engine = init_text_engine();
  app.ui.screen = Screen::Empty;
  app.ui.focus.reset();
  return app;
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> a(std::size_t{W} * H, 0x141414), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

void BM_FullFrameEmptyScreen(benchmark::State& state) {
  App app = empty_app();
  for (auto _ : state) {
    Scene scene;
    app.hit_regions = build_view(app, W, H, 1, scene);
    TileRenderer r;
    benchmark::DoNotOptimize(r.update(scene, W, H, 1));
  }
}
BENCHMARK(BM_FullFrameEmptyScreen)->Unit(benchmark::kMillisecond);

void BM_FullFrameSynthetic300(benchmark::State& state) {
  const Scene scene = scene_300({});
  state.counters["commands"] = static_cast<double>(scene.commands.size());
  for (auto _ : state) {
    TileRenderer r;
    benchmark::DoNotOptimize(r.update(scene, W, H, 1));
  }
}
BENCHMARK(BM_FullFrameSynthetic300)->Unit(benchmark::kMillisecond);

// The same full frames with every glyph mask and shadow drawn anew (the first frame
// after start, or after the text changed everywhere).
void BM_FullFrameEmptyScreenCold(benchmark::State& state) {
  App app = empty_app();
  for (auto _ : state) {
    glyph_cache_clear();
    shadow_cache_clear();
    Scene scene;
    app.hit_regions = build_view(app, W, H, 1, scene);
    TileRenderer r;
    benchmark::DoNotOptimize(r.update(scene, W, H, 1));
  }
}
BENCHMARK(BM_FullFrameEmptyScreenCold)->Unit(benchmark::kMillisecond);

void BM_FullFrameSynthetic300Cold(benchmark::State& state) {
  const Scene scene = scene_300({});
  for (auto _ : state) {
    glyph_cache_clear();
    shadow_cache_clear();
    TileRenderer r;
    benchmark::DoNotOptimize(r.update(scene, W, H, 1));
  }
}
BENCHMARK(BM_FullFrameSynthetic300Cold)->Unit(benchmark::kMillisecond);

// The whole frame of a caret blink: build the view, digest, repaint the caret tiles.
void BM_CaretBlinkFrame(benchmark::State& state) {
  App app;
  app.text_engine = init_text_engine();
  app.ui.first_name = app.ui.edit.text = "Ada Lovelace";
  app.ui.edit.caret = app.ui.edit.anchor = 12;
  TileRenderer r;
  {
    Scene scene;
    build_view(app, W, H, 1, scene);
    r.update(scene, W, H, 1);
    r.set_presented(true);
  }
  double pixels = 0, frames = 0;
  for (auto _ : state) {
    app.ui.caret_shown = !app.ui.caret_shown;
    Scene scene;
    app.hit_regions = build_view(app, W, H, 1, scene);
    const FrameUpdate u = r.update(scene, W, H, 1);
    r.set_presented(true);
    for (const DirtyRect& d : u.rects) pixels += double(d.w) * d.h;
    ++frames;
  }
  state.counters["repainted_px"] = pixels / frames;
}
BENCHMARK(BM_CaretBlinkFrame)->Unit(benchmark::kMillisecond);

// The raster part of a caret blink on the 300-command scene.
void BM_CaretBlinkSynthetic300(benchmark::State& state) {
  testing_fixtures::SyntheticUi ui;
  const Scene on = scene_300(ui);
  ui.caret_on = false;
  const Scene off = scene_300(ui);
  TileRenderer r;
  r.update(on, W, H, 1);
  r.set_presented(true);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.update(flip ? on : off, W, H, 1));
    r.set_presented(true);
    flip = !flip;
  }
}
BENCHMARK(BM_CaretBlinkSynthetic300)->Unit(benchmark::kMillisecond);

// Nothing changed: the view is built and digested, nothing is rasterised.
void BM_IdleFrame(benchmark::State& state) {
  App app = empty_app();
  TileRenderer r;
  {
    Scene scene;
    build_view(app, W, H, 1, scene);
    r.update(scene, W, H, 1);
    r.set_presented(true);
  }
  double rects = 0;
  for (auto _ : state) {
    Scene scene;
    app.hit_regions = build_view(app, W, H, 1, scene);
    rects += static_cast<double>(r.update(scene, W, H, 1).rects.size());
  }
  state.counters["rasterised_rects"] = rects;
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
