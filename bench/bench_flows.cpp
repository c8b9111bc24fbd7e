// Every UI-thread frame of the real flows in a real window, timed from the events
// handled (or the wake-up that asked for the frame) to the frame presented:
// - a drop of a 20-song folder whose songs carry a 3000 × 3000 JPEG, a 10000 × 10000
//   JPEG or a 4000 × 4000 PNG cover (read by the real reader thread, the cover made by
//   the real cover worker, the reveal animation played out);
// - selecting tracks one after another (the card's slide);
// - typing a title into the track card;
// - dragging a row down and back up;
// - scrolling a list of 200 tracks with the wheel.
// Each flow reports its longest frame and its 99th percentile (the program's very
// first frame is not part of any flow) next to a memcpy of the frame buffer timed in
// the same run (the *_ratio counters), and a drop also the milliseconds from the
// drop to the first frame that shows the release and the cover.
//
// Runs on an X server of its own (Xvfb and openbox) at scale 1, or with --dpi=192 at
// scale 2 (the X resource the window reads). The songs are written once by
// make_flow_songs.sh into $TMPDIR/zavrin-bench-flows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/fields.h"
#include "app/schedule.h"
#include "app/user_events.h"
#include "platform/window.h"
#include "ui/cover_pictures.h"
#include "windowed_editor.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int g_dpi = 96;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

fs::path songs_root() {
  static const fs::path root = [] {
    const fs::path dir = fs::temp_directory_path() / "zavrin-bench-flows";
    const std::string script = std::string(ZAVRIN_SOURCE_DIR) + "/bench/make_flow_songs.sh";
    if (std::system(("bash '" + script + "' '" + dir.string() + "'").c_str()) != 0) return fs::path();
    return dir;
  }();
  return root;
}

// The program's window and its App, driven the way the event loop drives them, one
// turn at a time, each frame's time kept.
struct Flows {
  App app;
  LoopState loop;
  bool ok = false;
  std::string why;
  fs::path data;
  std::vector<double> frames;  // the milliseconds of every frame drawn since the last take

  Flows() {
    // Large enough for the window at scale 2 (2560 × 1600 pixels).
    static testing_display::PrivateDisplay display("2800x1800x24");
    if (!display.available()) {
      why = "no X display";
      return;
    }
    if (g_dpi != 96) {
      if (!display.own()) {
        why = "another scale needs an X server of its own";
        return;
      }
      const std::string merge = "echo 'Xft.dpi: " + std::to_string(g_dpi) + "' | xrdb -merge";
      if (std::system(merge.c_str()) != 0) {
        why = "xrdb failed";
        return;
      }
    }
    if (auto started = init_event_loop(); !started) {
      why = "no event loop: " + started.error();
      return;
    }
    data = fs::temp_directory_path() / ("zavrin-bench-flows-data-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    app.app_data = data;
    app.text_engine = init_text_engine();
    app.sender = EventSender::make_channel([] { return post_loop_wake(); });
    app.ui.screen = Screen::Empty;
    on_resume(app, loop);
    if (!app.window) {
      why = "no window";
      return;
    }
    settle(600);  // the window maps and takes its first full frames
    frames.clear();
    ok = true;
  }
  ~Flows() {
    app.sender.close();
    app.window.reset();
    fs::remove_all(data);
  }

  double scale() const { return client_area(app).scale; }

  // One turn of the UI thread: `injected` and the window's events, the workers'
  // events, the schedule when it is due, and the frame when one was asked for. True
  // when it drew.
  bool turn(const std::vector<LoopEvent>& injected = {}) {
    const auto start = Clock::now();
    bool arrived = !injected.empty();
    for (const LoopEvent& e : injected) on_window_event(app, loop, e);
    while (auto e = poll_loop_event()) {
      if (e->kind != LoopEvent::Wake) on_window_event(app, loop, *e);
      arrived = true;
    }
    while (auto u = app.sender.take()) {
      handle_user_event(app, loop.control, std::move(*u));
      arrived = true;
    }
    const auto& wake = loop.control.wake_at;
    if (arrived || !wake || app.services.clock() >= *wake) about_to_wait(app, loop.control);
    if (!app.redraw_requested) return false;
    app.redraw_requested = false;
    render_frame(app);
    frames.push_back(ms_since(start));
    return true;
  }
  // Turns for `ms` milliseconds (or until `done`), resting a little when nothing drew.
  void run(double ms, const std::function<bool()>& done = nullptr) {
    const auto start = Clock::now();
    while (ms_since(start) < ms && !(done && done())) {
      if (!turn()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  void settle(double ms) {
    run(ms);
    frames.clear();
  }
  // Window pixels of the centre of the row of track `id`.
  std::optional<std::pair<double, double>> row_centre(std::uint32_t id) const {
    const double s = client_area(app).scale;
    for (const HitRegion& r : app.hit_regions) {
      if (r.place.kind == PlaceKind::Track && r.place.id == id) return std::make_pair((r.x0 + r.x1) / 2 * s, (r.y0 + r.y1) / 2 * s);
    }
    return std::nullopt;
  }
  static LoopEvent pointer(LoopEvent::Kind kind, double x, double y, bool pressed = false) {
    LoopEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = 1;
    e.pressed = pressed;
    e.clicks = 1;
    return e;
  }
  bool cover_shown() const {
    const Release* r = app.ui.release ? &*app.ui.release : nullptr;
    return r && r->cover && app.ui.covers.cover_id == r->cover->cover_id &&
           (!app.ui.covers.pixmaps.empty() || app.ui.covers.refused(r->cover->cover_id));
  }
  // Back to the drop zone, as a new start would be.
  void close_release() {
    app.ui.release.reset();
    app.ui.selection = Selection::none();
    app.ui.focus.reset();
    app.ui.screen = Screen::Empty;
    request_redraw(app);
    settle(300);
  }
};

Flows& flows() {
  static Flows f;
  return f;
}

// The counters of a flow: its frames' longest and 99th percentile, next to one memcpy
// of the frame buffer measured now.
void report(benchmark::State& state, std::vector<double> frames) {
  Flows& f = flows();
  const double s = f.scale();
  const auto pixels = static_cast<std::size_t>(bench::W * s) * static_cast<std::size_t>(bench::H * s);
  const double memcpy_ms = bench::memcpy_frame_seconds(pixels) * 1e3;
  if (frames.empty()) {
    state.SkipWithError("no frame was drawn");
    return;
  }
  std::sort(frames.begin(), frames.end());
  const double longest = frames.back();
  const std::size_t rank = (frames.size() * 99 + 99) / 100;  // nearest rank
  const double p99 = frames[std::min(frames.size(), std::max<std::size_t>(rank, 1)) - 1];
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["over_16ms"] = static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double v) { return v > 16; }));
  state.counters["longest_ms"] = longest;
  state.counters["p99_ms"] = p99;
  state.counters["memcpy_frame_ms"] = memcpy_ms;
  state.counters["longest_ratio"] = longest / memcpy_ms;
  state.counters["p99_ratio"] = p99 / memcpy_ms;
  state.counters["scale"] = s;
}

// Drops `folder` three times (a new read and a new cover each time) and plays each
// drop out: the read, the store-rules check, the cover's arrival, the fixes revealed
// one after another (every title is in capitals).
void drop_flow(benchmark::State& state, const char* folder) {
  Flows& f = flows();
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  const fs::path root = songs_root();
  if (root.empty()) return state.SkipWithError("make_flow_songs.sh failed");
  std::vector<double> frames;
  double release_ms = 0, cover_ms = 0, worst_cover_ms = 0, release_frame_ms = 0, cover_frame_ms = 0;
  int drops = 0;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      f.close_release();
      LoopEvent drop;
      drop.kind = LoopEvent::DroppedFile;
      drop.text = (root / folder).string();
      const auto start = Clock::now();
      f.turn({drop});
      double shown = -1, covered = -1;
      // Until the cover is shown and every fix has been revealed.
      while (ms_since(start) < 30'000) {
        if (covered >= 0 && f.app.schedule.empty() && !something_animates(f.app, f.app.services.clock())) break;
        if (!f.turn()) {
          std::this_thread::sleep_for(std::chrono::microseconds(500));
          continue;
        }
        if (shown < 0 && f.app.ui.screen == Screen::Release) {
          shown = ms_since(start);
          release_frame_ms = std::max(release_frame_ms, f.frames.back());
        }
        if (covered < 0 && f.cover_shown()) {
          covered = ms_since(start);
          cover_frame_ms = std::max(cover_frame_ms, f.frames.back());
        }
      }
      if (covered < 0) return state.SkipWithError("the cover never came");
      release_ms += shown;
      cover_ms += covered;
      worst_cover_ms = std::max(worst_cover_ms, covered);
      ++drops;
      frames.insert(frames.end(), f.frames.begin(), f.frames.end());
      f.frames.clear();
    }
  }
  report(state, frames);
  state.counters["drop_to_release_ms"] = release_ms / drops;
  state.counters["drop_to_cover_ms"] = cover_ms / drops;
  state.counters["drop_to_cover_worst_ms"] = worst_cover_ms;
  state.counters["release_to_cover_ms"] = (cover_ms - release_ms) / drops;
  // The longest of the release's first frames (the editor's text laid out for the
  // first time) and of the frames that first showed the cover.
  state.counters["first_editor_frame_ms"] = release_frame_ms;
  state.counters["first_cover_frame_ms"] = cover_frame_ms;
}
void BM_DropJpeg3000(benchmark::State& state) { drop_flow(state, "jpeg3000"); }
void BM_DropJpeg10000(benchmark::State& state) { drop_flow(state, "jpeg10000"); }
void BM_DropPng4000(benchmark::State& state) { drop_flow(state, "png4000"); }
BENCHMARK(BM_DropJpeg3000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DropJpeg10000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DropPng4000)->Unit(benchmark::kSecond)->Iterations(1);

// The release of the 3000 px drop open in the editor (dropped when it is not).
bool open_dropped(Flows& f) {
  if (f.app.ui.release && f.app.ui.release->tracks.size() == 20) return true;
  const fs::path root = songs_root();
  if (root.empty()) return false;
  f.close_release();
  LoopEvent drop;
  drop.kind = LoopEvent::DroppedFile;
  drop.text = (root / "jpeg3000").string();
  f.turn({drop});
  f.run(30'000, [&] { return f.cover_shown(); });
  f.settle(1500);
  return f.app.ui.release && f.app.ui.release->tracks.size() == 20;
}

// A click on one of the first five rows after another, each slide played out.
void BM_SelectTracks(benchmark::State& state) {
  Flows& f = flows();
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  if (!open_dropped(f)) return state.SkipWithError("the release did not open");
  std::vector<double> frames;
  for (auto _ : state) {
    for (int i = 0; i < 12; ++i) {
      const std::uint32_t id = f.app.ui.release->tracks[static_cast<std::size_t>(i % 5)].id;
      const auto c = f.row_centre(id);
      if (!c) return state.SkipWithError("no row drawn");
      f.turn({Flows::pointer(LoopEvent::CursorMoved, c->first, c->second)});
      f.turn({Flows::pointer(LoopEvent::MouseButton, c->first, c->second, true)});
      f.turn({Flows::pointer(LoopEvent::MouseButton, c->first, c->second, false)});
      f.run(700);
    }
    frames = f.frames;
    f.frames.clear();
  }
  report(state, frames);
}
BENCHMARK(BM_SelectTracks)->Unit(benchmark::kSecond)->Iterations(1);

// Forty characters typed into the track card's title, one every 40 ms.
void BM_TypeTitle(benchmark::State& state) {
  Flows& f = flows();
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  if (!open_dropped(f)) return state.SkipWithError("the release did not open");
  f.app.ui.selection = Selection::one(f.app.ui.release->tracks[4].id);
  f.app.ui.focus.reset();
  commit_focus(f.app, FieldId::TrackTitle);
  request_redraw(f.app);
  f.settle(800);
  std::vector<double> frames;
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) {
      LoopEvent typed;
      typed.kind = LoopEvent::TextInput;
      typed.text = std::string(1, static_cast<char>('a' + i % 26));
      f.turn({typed});
      f.run(40);
    }
    frames = f.frames;
    f.frames.clear();
  }
  report(state, frames);
  f.app.ui.focus.reset();
}
BENCHMARK(BM_TypeTitle)->Unit(benchmark::kSecond)->Iterations(1);

// The second row pressed and dragged two rows down and back, 4 px every 8 ms (away
// from the list's auto-scroll margins), then let go and settled.
void BM_DragRow(benchmark::State& state) {
  Flows& f = flows();
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  if (!open_dropped(f)) return state.SkipWithError("the release did not open");
  f.app.ui.selection = Selection::none();
  request_redraw(f.app);
  f.settle(800);
  std::vector<double> frames;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      const auto c = f.row_centre(f.app.ui.release->tracks[1].id);
      if (!c) return state.SkipWithError("no row drawn");
      const double s = f.scale();
      f.turn({Flows::pointer(LoopEvent::CursorMoved, c->first, c->second)});
      f.turn({Flows::pointer(LoopEvent::MouseButton, c->first, c->second, true)});
      double y = c->second;
      for (int i = 0; i < 64; ++i) {
        y += (i < 32 ? 4 : -4) * s;
        f.turn({Flows::pointer(LoopEvent::CursorMoved, c->first, y)});
        f.run(8);
      }
      f.turn({Flows::pointer(LoopEvent::MouseButton, c->first, y, false)});
      f.run(800);
    }
    frames = f.frames;
    f.frames.clear();
  }
  report(state, frames);
}
BENCHMARK(BM_DragRow)->Unit(benchmark::kSecond)->Iterations(1);

// 400 wheel turns of one line over a list of 200 tracks (turning back at its ends),
// one every 8 ms.
void BM_Scroll200Tracks(benchmark::State& state) {
  Flows& f = flows();
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  f.close_release();
  f.app.ui.release = test::ReleaseBuilder().title("Night Drive").artist("Ada Lovelace").year("2025").tracks(200)
                         .cover(3000, 3000).build();
  f.app.ui.screen = Screen::Release;
  request_redraw(f.app);
  f.run(30'000, [&] { return f.cover_shown(); });
  f.settle(800);
  const double s = f.scale();
  std::vector<double> frames;
  for (auto _ : state) {
    LoopEvent wheel;
    wheel.kind = LoopEvent::Wheel;
    wheel.in_lines = true;
    wheel.y = -1;
    f.turn({Flows::pointer(LoopEvent::CursorMoved, 400 * s, 400 * s)});
    for (int i = 0; i < 400; ++i) {
      const double before = f.app.ui.list_scroll;
      f.turn({wheel});
      if (f.app.ui.list_scroll == before) wheel.y = -wheel.y;  // at an end: turn back
      f.run(8);
    }
    f.run(300);
    frames = f.frames;
    f.frames.clear();
  }
  report(state, frames);
}
BENCHMARK(BM_Scroll200Tracks)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace zavrin

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dpi=", 0) == 0) {
      zavrin::g_dpi = std::atoi(a.c_str() + 6);
    } else {
      args.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
