// render_frame: the App-facing side of the tile renderer.
#include "view/frame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "ui/state.h"
#include "diag/fatal.h"
#include "diag/note.h"
#include "platform/window.h"
#include "render/renderer.h"
#include "view/build_view.h"

namespace zavrin {

namespace {

// One set per thread, cleared at the start of each render_frame; last_frame_stats returns the
// calling thread's set.
thread_local FrameStats stats;

// The renderer of each window, by window id; UI thread only.
std::map<std::uint32_t, TileRenderer>& renderers() {
  // An entry is made the first time a window id is asked for and kept afterwards, because the
  // renderer compares each new scene with what it drew before.
  thread_local std::map<std::uint32_t, TileRenderer> map;
  return map;
}

void note_first_frame(App& app) {
  if (app.first_frame_noted) return;
  app.first_frame_noted = true;
  const auto start = process_start();
  const Instant now = monotonic_now();
  const std::uint64_t since = start ? now.millis_since(*start) : 0;
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  note(fmt::format("time: first frame {} ms after start (clock {})", since, wall < 0 ? 0 : wall));
}

}  // namespace

const FrameStats& last_frame_stats() { return stats; }

double reveal_caret_scroll(double top, double bottom, double view_top, double view_bottom, double content_height,
                           double scroll) {
  // The bottom edge is tested first and gets 16 px of air. With the view from 100 to 560 and a
  // caret from 580 to 600, delta is 56, so a scroll of 40 becomes 96. The result is held between 0
  // and the content's overflow.
  double delta = 0;
  if (bottom + 16 > view_bottom) {
    delta = bottom + 16 - view_bottom;
  } else if (view_top > top) {
    delta = top - view_top;
  }
  if (delta == 0 || !std::isfinite(delta)) return scroll;
  const double largest = std::max(content_height - (view_bottom - view_top), 0.0);
  return std::min(largest, std::max(0.0, scroll + delta));
}

void render_frame(App& app) {
  // Cleared before the window check, so a call without a window reports zeros and not the previous
  // frame.
  stats = FrameStats{};
  if (!app.window) return;
  Window& window = *app.window;
  std::uint32_t w = window.pixel_width(), h = window.pixel_height();
  const double s = window.scale();
  // The window library promises a positive scale; anything else is a broken invariant.
  if (!(s > 0) || !std::isnormal(s) || !std::isfinite(s)) fatal("the window's scale factor is not a positive number");

  Scene scene;
  app.hit_regions = build_view(app, w / s, h / s, s, scene);
  stats.built = true;

  const bool reveal = app.keep_caret_visible;
  // Cleared before it is acted on, so one request serves one frame and later scrolling by the user
  // is not pulled back to the caret.
  app.keep_caret_visible = false;
  const CaretRecord& caret = app.text_engine.caret;
  // The caret and card positions are those recorded by the build just above, so this cannot be
  // decided before a first build.
  if (reveal && app.ui.selection.kind != Selection::None && caret.shown) {
    const ViewRect& v = app.text_engine.card_view_rect;
    const double scroll = reveal_caret_scroll(caret.top, caret.bottom, v.y0, v.y1,
                                              app.text_engine.card_content_height, app.ui.card_scroll);
    if (scroll != app.ui.card_scroll) {
      app.ui.card_scroll = scroll;
      // The first build's commands have to go, or the second would be drawn on top of them. There
      // is one rebuild at most.
      scene = Scene{};
      app.hit_regions = build_view(app, w / s, h / s, s, scene);
      stats.rebuilt = true;
    }
  }

  w = window.pixel_width();
  h = window.pixel_height();
  // A window with no area, such as a minimised one, skips rendering and leaves the counters at
  // zero.
  if (w > 0 && h > 0) {
    TileRenderer& r = renderers()[window.id()];
    const FrameUpdate u = r.update(scene, w, h, s);
    stats.full = u.full;
    stats.rects = static_cast<std::uint32_t>(u.rects.size());
    // Widened before multiplying, so a large rectangle cannot overflow 32 bits.
    for (const DirtyRect& d : u.rects) stats.pixels += std::uint64_t{d.w} * d.h;
    const bool on_window_thread = std::this_thread::get_id() == app.window_thread;
    // After an expose the window's pixels are gone: send the whole (current) frame.
    const bool damaged = on_window_thread && window.take_damage();
    if (!u.rects.empty() || damaged) {
      if (on_window_thread) {
        std::vector<PixelRect> rects;
        if (damaged) {
          rects.push_back({0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
        } else {
          rects.reserve(u.rects.size());
          for (const DirtyRect& d : u.rects)
            rects.push_back({static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y),
                             static_cast<std::int32_t>(d.w), static_cast<std::int32_t>(d.h)});
        }
        // Only the dirty rectangles travel to the window.
        const auto shown = window.present(r.pixels(), w, h, w, rects);
        if (!shown.ok()) note("render: " + shown.error());
        // A failed present is noted and remembered as unpresented, which lets the next frame send
        // these pixels again.
        r.set_presented(shown.ok());
      } else {
        // Drawn off the window's thread: kept unpresented, so the next frame repaints all.
        r.set_presented(false);
      }
    }
    stats.presented = r.presented();
  }
  note_first_frame(app);
}

}  // namespace zavrin
