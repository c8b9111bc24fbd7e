/*
 * Moves a track to another place in the list by dragging its row. A press stores a RowDrag in
 * app.row_drag; pointer moves past a threshold turn it into a drag, and from then on each
 * animate_drag step asks for the next redraw. Letting go only starts the settling: the tracks are
 * reordered when that animation ends, or when the next press cuts it short. The view gets its own
 * copy through row_drag_view, and a drag whose rows no longer fit the release is cancelled.
 */
#include "app/drag.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/frame.h"
#include "app/lifecycle.h"
#include "app/list_bar.h"
#include "app/schedule.h"
#include "diag/note.h"
#include "platform/window.h"
#include "ui/editor_metrics.h"

namespace zavrin {
namespace {

constexpr double row_pitch = editor_metrics.row_pitch;
constexpr double start_threshold = 4;
constexpr double velocity_smoothing = 0.35;
// Moves closer together than this count as this far apart: 20 px in 2 ms gives 2.5 px/ms, not 10,
// so a burst of events doesn't pass for a fast drag.
constexpr double min_sample_ms = 8;
constexpr double tilt_factor = 5;
constexpr double tilt_limit = 6.5;
constexpr double rest_tilt = -1.2;
constexpr double tilt_easing = 0.5;
constexpr double idle_seconds = 0.04;
constexpr double idle_velocity_decay = 0.8;
constexpr double idle_tilt_decay = 0.82;
// Longest time, in seconds, one step may cover, so a stalled frame doesn't make the rows or the
// scroll jump.
constexpr double step_cap = 0.05;
constexpr double row_easing = 0.03;
constexpr double overshoot = 12;
constexpr double scroll_margin = 48;
constexpr double scroll_px_per_speed = 6;
constexpr double settle_seconds = 0.11;
// What the view is shown of the lifted row's tilt and scale, in steps too small to
// see (the ends of a 560-px row move less than a pixel a step): a row held still or
// moved steadily then draws the same picture frame after frame, and its text is
// not rasterised anew every frame.
constexpr double shown_tilt_step = 0.1;     // degrees
constexpr double shown_scale_step = 0.001;

double snapped(double v, double step) { return std::round(v / step) * step; }

void publish(App& app, const RowDrag& d, std::size_t slot, double displacement, double tilt, double scale,
             double lift) {
  app.ui.row_drag_view = RowDragView{d.offsets,
                                     d.grabbed,
                                     slot,
                                     displacement,
                                     snapped(tilt, shown_tilt_step),
                                     snapped(scale, shown_scale_step),
                                     lift};
}

void show_cursor(App& app, PointerShape shape) {
  if (app.window) app.window->set_cursor(shape);
}

// The drag's rows still are the release's rows: same count, indexes inside.
bool rows_match(const App& app, const RowDrag& d) {
  if (!app.ui.release) return false;
  const std::size_t n = app.ui.release->tracks.size();
  return d.offsets.size() == n && d.grabbed < n && d.target < n;
}

// Where row i rests, off its own place, while the grabbed row is over `slot`. With row 1 over slot
// 3, rows 2 and 3 move up one pitch; with row 3 over slot 1, rows 1 and 2 move down. The grabbed
// row gets 0: its movement is the view's displacement.
double goal_offset(std::size_t i, std::size_t grabbed, std::size_t slot) {
  if (grabbed < i && i <= slot) return -row_pitch;
  if (slot <= i && i < grabbed) return row_pitch;
  return 0;
}

double drag_scale(double velocity) { return 1.02 + 0.006 * std::min(std::abs(velocity), 2.5); }

void animate_dragging(App& app, RowDrag& d, Instant now, double dt) {
  const double frames = dt * 60;
  // The share of the distance left after this step: at dt = 1/60 s about 0.57, so the rows close
  // some 43% of the gap.
  const double keep = std::exp(-dt / row_easing);
  const std::size_t n = d.offsets.size();
  // A pointer held still sends no moves, so the speed and tilt of the last one have to fade here.
  if (now.seconds_since(d.last_move) > idle_seconds) {
    d.velocity *= std::pow(idle_velocity_decay, frames);
    d.tilt += (1 - std::pow(idle_tilt_decay, frames)) * (rest_tilt - d.tilt);
  }
  const ViewRect& list = app.list_rect;
  double speed = 0;
  if (d.pointer_y < list.y0 + scroll_margin) {
    // Scroll speed in px per 1/60 s, growing with the depth into the margin: 20 px below the top
    // edge gives ceil(28 / 6) = 5, upwards.
    speed = -std::ceil((list.y0 + scroll_margin - d.pointer_y) / scroll_px_per_speed);
  } else if (d.pointer_y > list.y1 - scroll_margin) {
    speed = std::ceil((d.pointer_y - list.y1 + scroll_margin) / scroll_px_per_speed);
  }
  if (speed != 0) {
    // A list already scrolled past its limit at the press keeps that position as its limit, so it
    // doesn't jump back.
    const double limit = std::max(list_scroll_limit(app.ui, client_area(app).height), d.press_scroll);
    app.ui.list_scroll = std::min(limit, std::max(0.0, app.ui.list_scroll + speed * frames));
    show_list_bar(app);
  }
  const double grabbed = static_cast<double>(d.grabbed);
  const double last = static_cast<double>(n - 1);
  // Scrolling moves the list under a still pointer, so its change counts like pointer travel. The
  // row may go 12 px beyond the first and last slot.
  const double disp = std::clamp((d.pointer_y - d.press_y) + (app.ui.list_scroll - d.press_scroll),
                                 -overshoot - row_pitch * grabbed, row_pitch * (last - grabbed) + overshoot);
  const double q = std::round(disp / row_pitch);  // halves away from zero
  // The slot changes at half a pitch: row 2 moved by -1.6 pitches rounds to -2 and aims at slot 0.
  d.target = static_cast<std::size_t>(std::clamp(q + grabbed, 0.0, last));
  for (std::size_t i = 0; i < n; ++i) {
    d.offsets[i] += (goal_offset(i, d.grabbed, d.target) - d.offsets[i]) * (1 - keep);
  }
  publish(app, d, d.target, disp, d.tilt, drag_scale(d.velocity), 1);
}

// The settled row takes its slot in the release.
void move_track(App& app, std::size_t from, std::size_t to) {
  std::vector<Track>& tracks = app.ui.release->tracks;
  Track moved = std::move(tracks[from]);
  tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` is the final index, with the row already taken out: A B C D from 1 to 3 gives A C D B.
  tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  // Without new numbers the save would write the old ones and the next read would
  // put the tracks back where they were.
  number_tracks_in_order(tracks, false);
  app.ui.order_check = false;
  done_becomes_none(app);
  note(fmt::format("order: track {} to {}", from + 1, to + 1));
}

// The settling row is where it was heading: the drag ends and the track moves.
void land_row(App& app) {
  // `d` refers into app.row_drag, which cancel_row_drag empties, so both indexes are copied first.
  const RowDrag& d = *app.row_drag;
  const std::size_t grabbed = d.grabbed;
  const std::size_t slot = d.commit ? d.target : d.grabbed;
  cancel_row_drag(app);  // a settling row was dragged: the cursor goes back too
  if (slot != grabbed) move_track(app, grabbed, slot);
}

void animate_settling(App& app, RowDrag& d, Instant now, double dt) {
  const double keep = std::exp(-dt / row_easing);
  const double t = std::min(now.seconds_since(*d.settle_start) / settle_seconds, 1.0);
  // Fast at first, then slowing: halfway through the time, m is 1 - 0.5^3 = 0.875.
  const double m = 1 - std::pow(1 - t, 3);
  const std::size_t slot = d.commit ? d.target : d.grabbed;
  for (std::size_t i = 0; i < d.offsets.size(); ++i) {
    const double goal = goal_offset(i, d.grabbed, slot);
    if (t >= 1) {
      d.offsets[i] = goal;
    } else {
      d.offsets[i] += (goal - d.offsets[i]) * std::max(m, 1 - keep);
    }
  }
  const double slot_disp = (static_cast<double>(slot) - static_cast<double>(d.grabbed)) * row_pitch;
  publish(app, d, slot, d.drop_displacement + (slot_disp - d.drop_displacement) * m, d.drop_tilt * (1 - m),
          1 + (d.drop_scale - 1) * (1 - m), 1 - m);
  // Has to come last: landing destroys the drag `d` refers to.
  if (t >= 1) land_row(app);
}

}  // namespace

bool press_row(App& app, std::uint32_t track_id) {
  if (app.ui.save_run.kind == SaveRun::Run || app.ui.sheet != SheetKind::None || !app.ui.release) return false;
  // A row still settling from the last drag lands first: its move is not lost.
  if (app.row_drag && app.row_drag->settle_start) {
    if (rows_match(app, *app.row_drag)) {
      land_row(app);
    } else {
      cancel_row_drag(app);
    }
  }
  // Looked up only now, as landing may have reordered the tracks.
  const std::vector<Track>& tracks = app.ui.release->tracks;
  const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == track_id; });
  if (it == tracks.end()) return false;
  const Instant now = app.services.clock();
  RowDrag d;
  d.offsets.assign(tracks.size(), 0.0);
  d.grabbed = d.target = static_cast<std::size_t>(it - tracks.begin());
  d.last_move = d.last_frame = now;
  d.press_y = d.pointer_y = d.last_y = app.pointer_y;
  d.press_scroll = app.ui.list_scroll;
  d.velocity = 0;
  d.tilt = rest_tilt;
  d.dragging = false;
  app.row_drag = std::move(d);
  return true;
}

void drag_move(App& app) {
  if (!app.row_drag || app.row_drag->settle_start) return;
  RowDrag& d = *app.row_drag;
  const Instant now = app.services.clock();
  const double y = app.pointer_y;
  const double dt = std::max(min_sample_ms, static_cast<double>(now.nanos_since(d.last_move)) / 1e6);
  d.velocity += ((y - d.last_y) / dt - d.velocity) * velocity_smoothing;
  d.last_y = y;
  d.last_move = now;
  // The rest tilt is added after the clamp, so the goal lies between -7.7 and 5.3 degrees; each
  // move goes half the way there.
  d.tilt += (std::clamp(tilt_factor * d.velocity, -tilt_limit, tilt_limit) + rest_tilt - d.tilt) * tilt_easing;
  d.pointer_y = y;
  if (!d.dragging) {
    if (std::abs(y - d.press_y) < start_threshold) return;
    d.dragging = true;
    d.last_frame = now;
    app.ui.hovered = Place{};
    show_cursor(app, PointerShape::Hand);
  }
  animate_drag(app);
  request_redraw(app);
}

void animate_drag(App& app) {
  if (!app.row_drag || !app.row_drag->dragging) return;
  if (!rows_match(app, *app.row_drag)) {
    cancel_row_drag(app);
    request_redraw(app);
    return;
  }
  RowDrag& d = *app.row_drag;
  const Instant now = app.services.clock();
  const double dt = std::min(now.seconds_since(d.last_frame), step_cap);
  d.last_frame = now;
  if (d.settle_start) {
    animate_settling(app, d, now, dt);
  } else {
    animate_dragging(app, d, now, dt);
  }
  request_redraw(app);
}

bool drop_row(App& app, bool commit) {
  if (!app.row_drag) return false;
  RowDrag& d = *app.row_drag;
  if (!d.dragging) {
    app.row_drag.reset();
    return false;
  }
  // A second letting go neither restarts the settling nor changes where the row is heading.
  if (d.settle_start) return true;
  d.settle_start = app.services.clock();
  const RowDragView view = app.ui.row_drag_view.value_or(RowDragView{});
  d.drop_displacement = view.displacement;
  d.drop_tilt = view.tilt;
  d.drop_scale = view.scale;
  d.commit = commit;
  request_redraw(app);
  return true;
}

void cancel_row_drag(App& app) {
  // Read before the reset below. A press that never became a drag left the cursor alone, so there
  // is nothing to set back.
  const bool shown = app.row_drag && app.row_drag->dragging;
  app.row_drag.reset();
  app.ui.row_drag_view.reset();
  if (shown) show_cursor(app, PointerShape::Arrow);
}

}  // namespace zavrin
