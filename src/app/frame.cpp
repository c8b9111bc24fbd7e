// render_frame: the App-facing side of the view and the tile renderer.
#include "app/frame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "app/cover_jobs.h"
#include "app/access.h"
#include "app/state.h"
#include "diag/fatal.h"
#include "diag/note.h"
#include "platform/window.h"
#include "render/renderer.h"
#include "ui/focus_route.h"
#include "view/build_view.h"
#include "winchrome/chrome.h"

namespace zavrin {

namespace {

thread_local FrameStats stats;

// The renderer of each window, by window id; UI thread only.
std::map<std::uint32_t, TileRenderer>& renderers() {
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

// After a key or a focus change in a card field (keep_caret_visible), the card scroll
// that brings the focused field's caret into the card; none when nothing moves.
std::optional<double> caret_reveal(const App& app, const ViewFrame& frame) {
  if (!app.keep_caret_visible || app.ui.selection.kind == Selection::None || !frame.caret.shown) return std::nullopt;
  const ViewRect& card = frame.card_rect;
  const double scroll = reveal_caret_scroll(frame.caret.top, frame.caret.bottom, card.y0, card.y1,
                                            frame.card_content_height, app.ui.card_scroll);
  if (scroll == app.ui.card_scroll) return std::nullopt;
  return scroll;
}

// After the keyboard moved onto a control of the card (keep_control_visible), the card
// scroll that brings the whole control in; none when nothing moves.
std::optional<double> control_reveal(const App& app, const ViewFrame& frame) {
  if (!app.keep_control_visible || app.ui.selection.kind == Selection::None) return std::nullopt;
  const ViewRect& ring = frame.focus_rect;
  const ViewRect& card = frame.card_rect;
  if (ring == ViewRect{} || ring.x0 < card.x0 || ring.x1 > card.x1) return std::nullopt;  // not in the card
  const double scroll = reveal_caret_scroll(ring.y0, ring.y1, card.y0, card.y1, frame.card_content_height,
                                            app.ui.card_scroll);
  if (scroll == app.ui.card_scroll) return std::nullopt;
  return scroll;
}

}  // namespace

const FrameStats& last_frame_stats() { return stats; }

ClientArea client_area(const App& app) {
  if (!app.window) return ClientArea{};
  const double s = app.window->scale();
  const double scale = s > 0 ? s : 1.0;
  return ClientArea{app.window->pixel_width() / scale, app.window->pixel_height() / scale, scale};
}

FrameInput frame_input(const App& app) {
  const ClientArea area = client_area(app);
  FrameInput input;
  input.width = area.width;
  input.height = area.height;
  input.scale = area.scale;
  input.now = app.services.clock();  // the view animates on the shell's clock
  input.caption = caption_look(chrome_state());
  return input;
}

void keep_frame(App& app, const ViewFrame& frame) {
  app.hit_regions = frame.regions;
  app.text_inputs = frame.text_inputs;
  app.card_rect = frame.card_rect;
  app.card_content_height = frame.card_content_height;
  app.list_rect = frame.list_rect;
}

double reveal_caret_scroll(double top, double bottom, double view_top, double view_bottom, double content_height,
                           double scroll) {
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
  stats = FrameStats{};
  if (!app.window) return;
  Window& window = *app.window;
  std::uint32_t w = window.pixel_width(), h = window.pixel_height();
  const double s = window.scale();
  // The window library promises a positive scale; anything else is a broken invariant.
  if (!(s > 0) || !std::isnormal(s) || !std::isfinite(s)) fatal("the window's scale factor is not a positive number");

  // A control that went away is not drawn as focused, nor left for anyone to read as such.
  forget_hidden_control(app.ui);
  const FrameInput input = frame_input(app);
  ViewFrame frame = build_view(app.ui, input, app.text_engine);
  stats.built = true;

  // The card scrolls to the focused field's caret or control, and the view draws the frame again
  // at the same instant before anything is shown.
  std::optional<double> scroll = caret_reveal(app, frame);
  if (!scroll) scroll = control_reveal(app, frame);
  app.keep_caret_visible = false;
  app.keep_control_visible = false;
  if (scroll) {
    app.ui.card_scroll = *scroll;
    frame = build_view(app.ui, input, app.text_engine);
    stats.rebuilt = true;
  }
  keep_frame(app, frame);
  ask_for_covers(app, frame.cover_wants, input.scale);
  publish_access(app, frame);

  w = window.pixel_width();
  h = window.pixel_height();
  if (w > 0 && h > 0) {
    TileRenderer& r = renderers()[window.id()];
    const FrameUpdate u = r.update(frame.scene, w, h, s);
    stats.full = u.full;
    stats.rects = static_cast<std::uint32_t>(u.rects.size());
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
