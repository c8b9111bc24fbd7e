// Frame costs at 1280 × 800: a full frame of the Empty screen and of a synthetic
// 300-command scene, a caret-blink frame, idle frames, the frames of the overlays
// (a toast shown and hidden, the banner's fade, the menu), the frame that first
// draws a new 3000 × 3000 or 10000 × 10000 JPEG cover (the stand-in), the cover
// worker's job for it and the frame that then shows it, and a memcpy of the frame
// buffer measured in the same run for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <map>
#include <memory>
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

#include "support/render_fixtures.h"
#include "support/libjpeg_writer.h"
#include "app/frame.h"
#include "app/state.h"
#include "render/glyph_cache.h"
#include "render/renderer.h"
#include "render/shadow.h"
#include "view/build_view.h"
#include "cover/decode.h"
#include "view/cover_view.h"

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

// The release screen's clock, moved by hand.
Instant bench_now{1000, 0};

// One build of the view as render_frame does it: the frame at W × H, scale 1, at
// bench_now, and what the shell keeps of it kept.
Scene view_frame(App& app) {
  ViewFrame frame = build_view(app.ui, FrameInput{W, H, 1, bench_now, {}}, app.text_engine);
  keep_frame(app, frame);
  return std::move(frame.scene);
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
    const Scene scene = view_frame(app);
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
    const Scene scene = view_frame(app);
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
    const Scene scene = view_frame(app);
    r.update(scene, W, H, 1);
    r.set_presented(true);
  }
  double pixels = 0, frames = 0;
  for (auto _ : state) {
    app.ui.caret_shown = !app.ui.caret_shown;
    const Scene scene = view_frame(app);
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
    const Scene scene = view_frame(app);
    r.update(scene, W, H, 1);
    r.set_presented(true);
  }
  double rects = 0;
  for (auto _ : state) {
    const Scene scene = view_frame(app);
    rects += static_cast<double>(r.update(scene, W, H, 1).rects.size());
  }
  state.counters["rasterised_rects"] = rects;
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

// ---- Overlays and the cover -------------------------------------------------------


CoverImage bench_picture(std::uint32_t side) {
  CoverImage image;
  image.width = image.height = side;
  image.pixels.resize(std::size_t{side} * side * 4);
  // Like a photograph: smooth light, rings of detail and a fine grain in every
  // channel (a 3000-px picture makes a JPEG of a few megabytes).
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * side + x) * 4];
      const double u = double(x) / side, v = double(y) / side;
      const double ring = 40 * std::sin(60 * std::hypot(u - 0.4, v - 0.6));
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const double grain = static_cast<double>(noise >> 28) - 7.5;
        const double base = c == 0 ? 200 * u : c == 1 ? 180 * v : 120 * (1 - u * v);
        p[c] = static_cast<std::uint8_t>(std::clamp(base + ring + grain + 30, 0.0, 255.0));
      }
      p[3] = 255;
    }
  return image;
}

// The picture as the program's own encoder writes it (quality 94, no chroma
// subsampling: the heaviest JPEG a cover usually is).
std::shared_ptr<const std::vector<std::uint8_t>> bench_jpeg(std::uint32_t side) {
  auto jpeg = encode_cover_jpeg(bench_picture(side));
  return std::make_shared<const std::vector<std::uint8_t>>(jpeg.ok() ? std::move(jpeg.value()) : std::vector<std::uint8_t>{});
}

// The same picture as most exports write it: quality 90, 4:2:0.
std::shared_ptr<const std::vector<std::uint8_t>> bench_jpeg_420(std::uint32_t side) {
  const CoverImage image = bench_picture(side);
  std::vector<unsigned char> rgb(std::size_t{side} * side * 3);
  for (std::size_t i = 0; i < std::size_t{side} * side; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = image.pixels[i * 4 + c];
  return std::make_shared<const std::vector<std::uint8_t>>(test::libjpeg_encode(rgb.data(), side, side, 3, JCS_RGB, 90));
}

App release_app(int tracks) {
  App app;
  app.text_engine = init_text_engine();
  app.ui.screen = Screen::Release;
  app.ui.focus.reset();
  Release release;
  release.title = "Night Drive";
  release.artist = "Mira Lune";
  for (int i = 0; i < tracks; ++i) {
    Track t;
    t.id = static_cast<std::uint32_t>(i + 1);
    t.title = "Song " + std::to_string(i + 1);
    t.file_name = t.title + ".wav";
    t.color_slot = static_cast<std::uint64_t>(i % 9);
    t.track_no = i + 1;
    t.duration = 200 + i;
    release.tracks.push_back(t);
  }
  app.ui.release = std::move(release);
  return app;
}

// A frame on a renderer that already holds the previous one; rectangles counted.
struct Rig {
  App app;
  TileRenderer r;
  double rects = 0, pixels = 0, frames = 0;
  explicit Rig(App a) : app(std::move(a)) {
    frame();
    rects = pixels = frames = 0;
  }
  void frame() {
    const Scene scene = view_frame(app);
    const FrameUpdate u = r.update(scene, W, H, 1);
    rects += static_cast<double>(u.rects.size());
    for (const DirtyRect& d : u.rects) pixels += double(d.w) * d.h;
    r.set_presented(true);
    ++frames;
  }
  // One frame; the number of cover sizes it asked for.
  std::size_t frame_wants() {
    ViewFrame f = build_view(app.ui, FrameInput{W, H, 1, bench_now, {}}, app.text_engine);
    keep_frame(app, f);
    r.update(f.scene, W, H, 1);
    r.set_presented(true);
    ++frames;
    return f.cover_wants.size();
  }
  void count(benchmark::State& state) const {
    state.counters["rects_per_frame"] = rects / frames;
    state.counters["repainted_px"] = pixels / frames;
  }
};

// A toast appears or goes (every frame flips it).
void BM_ToastShowHideFrame(benchmark::State& state) {
  Rig rig(release_app(12));
  for (auto _ : state) {
    if (rig.app.ui.toast)
      rig.app.ui.toast.reset();
    else
      rig.app.ui.toast = Toast{"Fixed 4 things", bench_now, true};
    rig.frame();
  }
  rig.count(state);
}
BENCHMARK(BM_ToastShowHideFrame)->Unit(benchmark::kMillisecond);

// The banner's fade and slide: every frame 8 ms further into its 0.32-s entry.
void BM_BannerFadeFrame(benchmark::State& state) {
  App app = release_app(12);
  app.ui.banner = Banner{"Genre", "Synthwave", bench_now, Role::Genre};
  Rig rig(std::move(app));
  std::uint64_t step = 0;
  for (auto _ : state) {
    rig.app.ui.banner->shown_at = Instant{999, 0};
    bench_now = Instant{999, 0}.plus_ms(8 * (1 + step++ % 39));
    rig.frame();
  }
  bench_now = Instant{1000, 0};
  rig.count(state);
}
BENCHMARK(BM_BannerFadeFrame)->Unit(benchmark::kMillisecond);

// The menu opens or closes (every frame flips it).
void BM_MenuOpenCloseFrame(benchmark::State& state) {
  Rig rig(release_app(12));
  for (auto _ : state) {
    rig.app.ui.menu_open = !rig.app.ui.menu_open;
    rig.frame();
  }
  rig.count(state);
}
BENCHMARK(BM_MenuOpenCloseFrame)->Unit(benchmark::kMillisecond);

// Everything settled: toast, banner past its entry, menu open, a cover; nothing moves.
void BM_IdleFrameWithOverlays(benchmark::State& state) {
  App app = release_app(12);
  static const auto jpeg = bench_jpeg(600);
  app.ui.release->cover = ReleaseCover{"image/jpeg", jpeg, 1, PictureSize{600, 600}, false};
  app.ui.toast = Toast{"Fixed 4 things", bench_now, true};
  app.ui.banner = Banner{"Genre", "Synthwave", Instant{990, 0}, Role::Genre};
  app.ui.menu_open = true;
  Rig rig(std::move(app));
  for (auto _ : state) rig.frame();
  state.counters["rasterised_rects"] = rig.rects;
}
BENCHMARK(BM_IdleFrameWithOverlays)->Unit(benchmark::kMillisecond);

// A new cover on the UI thread and on the cover worker. Every iteration brings a new
// cover id. The frame that first draws it: the stand-in square and the sizes asked
// for (the UI thread's whole share). The worker's job for those sizes: the one decode,
// the crop and a resample per size. The frame that then shows the pictures.
std::shared_ptr<const std::vector<std::uint8_t>> cover_jpeg(std::uint32_t side, bool subsampled) {
  static std::map<std::pair<std::uint32_t, bool>, std::shared_ptr<const std::vector<std::uint8_t>>> jpegs;
  auto& jpeg = jpegs[{side, subsampled}];
  if (!jpeg) jpeg = subsampled ? bench_jpeg_420(side) : bench_jpeg(side);
  return jpeg;
}

// The job the shell would start for a frame's wants, run here.
CoverMade job_for(const ViewFrame& frame, double scale) {
  CoverJob job;
  job.scale = scale;
  for (const CoverWant& w : frame.cover_wants) {
    job.cover_id = w.cover_id;
    job.bytes = w.bytes;
    job.sizes.push_back(w.size);
  }
  return make_cover_pictures(job);
}

void first_cover_frame(benchmark::State& state, std::uint32_t side, bool subsampled) {
  const auto jpeg = cover_jpeg(side, subsampled);
  Rig rig(release_app(12));
  std::uint64_t id = 100;
  double wants = 0;
  for (auto _ : state) {
    rig.app.ui.release->cover = ReleaseCover{"image/jpeg", jpeg, ++id, PictureSize{side, side}, false};
    wants += static_cast<double>(rig.frame_wants());
  }
  state.counters["sizes_asked"] = wants / rig.frames;
}

void cover_job(benchmark::State& state, std::uint32_t side, bool subsampled) {
  const auto jpeg = cover_jpeg(side, subsampled);
  App app = release_app(12);
  std::uint64_t id = 100;
  bool decoded = false;
  for (auto _ : state) {
    state.PauseTiming();
    app.ui.release->cover = ReleaseCover{"image/jpeg", jpeg, ++id, PictureSize{side, side}, false};
    const ViewFrame frame = build_view(app.ui, FrameInput{W, H, 1, bench_now, {}}, app.text_engine);
    state.ResumeTiming();
    const CoverMade made = job_for(frame, 1);
    decoded = made.image != nullptr;
    benchmark::DoNotOptimize(made.pixmaps.data());
  }
  state.counters["decoded"] = decoded ? 1 : 0;
  state.counters["jpeg_MB"] = static_cast<double>(jpeg->size()) / 1e6;
}

void BM_FirstCoverFrame3000(benchmark::State& state) { first_cover_frame(state, 3000, false); }
void BM_FirstCoverFrame10000(benchmark::State& state) { first_cover_frame(state, 10000, false); }
void BM_CoverJob3000(benchmark::State& state) { cover_job(state, 3000, false); }
void BM_CoverJob3000Subsampled(benchmark::State& state) { cover_job(state, 3000, true); }
void BM_CoverJob10000(benchmark::State& state) { cover_job(state, 10000, false); }
void BM_CoverJob10000Subsampled(benchmark::State& state) { cover_job(state, 10000, true); }
BENCHMARK(BM_FirstCoverFrame3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCoverFrame10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverJob3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverJob3000Subsampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverJob10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoverJob10000Subsampled)->Unit(benchmark::kMillisecond)->Iterations(3);

// The frame that shows a cover's pictures once the job brought them (the picture
// drawn into its tiles for the first time).
void BM_CoverArrivesFrame(benchmark::State& state) {
  const auto jpeg = cover_jpeg(3000, false);
  Rig rig(release_app(12));
  std::uint64_t id = 100;
  for (auto _ : state) {
    state.PauseTiming();
    rig.app.ui.release->cover = ReleaseCover{"image/jpeg", jpeg, ++id, PictureSize{3000, 3000}, false};
    const ViewFrame frame = build_view(rig.app.ui, FrameInput{W, H, 1, bench_now, {}}, rig.app.text_engine);
    rig.frame();
    aim_cover_pictures(rig.app.ui.covers, id, 1);
    take_cover_made(rig.app.ui.covers, job_for(frame, 1));
    state.ResumeTiming();
    rig.frame();
  }
}
BENCHMARK(BM_CoverArrivesFrame)->Unit(benchmark::kMillisecond);

// The parts of that frame: the decode alone, and one resample to the header's 96 px.
void BM_DecodeCover3000(benchmark::State& state) {
  static const auto jpeg = bench_jpeg(3000);
  for (auto _ : state) benchmark::DoNotOptimize(decode_cover(*jpeg));
}
BENCHMARK(BM_DecodeCover3000)->Unit(benchmark::kMillisecond);

// The decode the cover view makes: reduced to a shorter side of at least 1024.
void BM_DecodeCoverReduced3000(benchmark::State& state) {
  static const auto jpeg = bench_jpeg(3000);
  for (auto _ : state) benchmark::DoNotOptimize(decode_cover_reduced(*jpeg, cover_decode_side));
}
BENCHMARK(BM_DecodeCoverReduced3000)->Unit(benchmark::kMillisecond);

void BM_ResampleCover3000To96(benchmark::State& state) {
  static const auto jpeg = bench_jpeg(3000);
  static const auto image = decode_cover_reduced(*jpeg, cover_decode_side).image;
  for (auto _ : state) benchmark::DoNotOptimize(resample_cover(*image, 96, false));
}
BENCHMARK(BM_ResampleCover3000To96)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zavrin

BENCHMARK_MAIN();
