// The caption buttons' hover and press, caption clicks and moves, and what the view
// reads of it all.
#include "winchrome/chrome.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "view/caption.h"

namespace zavrin {

namespace {

// A byte outside 1 to 3 reads as None, so the cast is reached only with the value of a real
// button.
CaptionButton button_of(std::uint8_t v) { return v >= 1 && v <= 3 ? static_cast<CaptionButton>(v) : CaptionButton::None; }

// Sets an atomic byte; true when the value changed.
bool set_byte(std::atomic<std::uint8_t>& slot, std::uint8_t value) { return slot.exchange(value) != value; }

}  // namespace

CaptionLook caption_look(const ChromeState& st) {
  CaptionLook look;
  look.window_active = st.window_active.load();
  look.hovered = button_of(st.hovered_button.load());
  look.pressed = button_of(st.pressed_button.load());
  look.maximized = chrome_window_maximized(st);
  return look;
}

// The static is built on the first call, and later calls return the same object.
ChromeState& chrome_state() {
  static ChromeState state;
  return state;
}

bool chrome_window_maximized(const ChromeState& state) {
  const Window* w = state.chrome_window.load();
  return w != nullptr && w->is_maximized();
}

CaptionGeometry caption_geometry(double width, double scale) {
  const CaptionLayout l = caption_layout(width, scale);
  CaptionGeometry g;
  g.s = l.s;
  g.height = l.h;
  g.icon_size = l.d;
  g.line_width = l.t;
  g.icon_top = l.icon_top;
  g.offset = l.o;
  for (int k = 0; k < 3; ++k) {
    // The enum value is the index plus one. The centre comes from the unsnapped layout: at width
    // 1280 the three lie at 1165, 1211 and 1257, whatever the scale.
    g.buttons[static_cast<std::size_t>(k)] = CaptionButtonBox{static_cast<CaptionButton>(k + 1), l.left[k], l.right[k],
                                                              l.icon_left[k], width - 138 + 46.0 * k + 23};
  }
  return g;
}

CaptionButton caption_button_at(double width, double x, double y) {
  // Negated comparisons make a NaN coordinate give None. At width 1280 the buttons start at 1142,
  // 1188 and 1234; testing from the right means each step needs only a left edge, and x = 1280 is
  // already outside.
  if (!(y >= 0 && y < caption_height) || !(x < width)) return CaptionButton::None;
  if (x >= width - caption_button_width) return CaptionButton::Close;
  if (x >= width - 2 * caption_button_width) return CaptionButton::Maximize;
  if (x >= width - 3 * caption_button_width) return CaptionButton::Minimize;
  return CaptionButton::None;
}

ChromeReply chrome_pointer_moved(ChromeState& state, double width, double x, double y) {
  ChromeReply reply;
  const CaptionButton over = caption_button_at(width, x, y);
  // Compared with the old value, so moves within one button ask for no redraw.
  reply.redraw = set_byte(state.hovered_button, static_cast<std::uint8_t>(over));
  const CaptionButton pressed = button_of(state.pressed_button.load());
  // A cancelled press does not come back: returning to the button with the mouse still down only
  // hovers it, and a release there gives no action.
  if (pressed != CaptionButton::None && pressed != over) {
    // Moving off the pressed button cancels the press.
    reply.redraw |= set_byte(state.pressed_button, 0);
  }
  reply.consumed = over != CaptionButton::None;
  return reply;
}

ChromeReply chrome_pointer_left(ChromeState& state) {
  ChromeReply reply;
  reply.redraw = set_byte(state.hovered_button, 0);
  // The |= lets both bytes be cleared; a short-circuiting || would skip this one whenever the
  // hover had changed.
  reply.redraw |= set_byte(state.pressed_button, 0);
  return reply;
}

ChromeReply chrome_pointer_pressed(ChromeState& state, double width, double x, double y) {
  ChromeReply reply;
  const CaptionButton over = caption_button_at(width, x, y);
  if (over == CaptionButton::None) return reply;
  reply.consumed = true;
  reply.redraw = set_byte(state.pressed_button, static_cast<std::uint8_t>(over));
  return reply;
}

ChromeReply chrome_pointer_released(ChromeState& state, double width, double x, double y, bool maximized) {
  ChromeReply reply;
  const CaptionButton over = caption_button_at(width, x, y);
  // The exchange reads and clears the press in one step, so each path below leaves no button held
  // down.
  const CaptionButton pressed = button_of(state.pressed_button.exchange(0));
  // A release is consumed when it began or ended on a caption button, even if the two differ and
  // no action follows.
  if (pressed == CaptionButton::None && over == CaptionButton::None) return reply;
  reply.consumed = true;
  reply.redraw = pressed != CaptionButton::None;
  if (pressed == CaptionButton::None || pressed != over) return reply;
  // The result can be dropped, since redraw is already true here. The hover stays off until a
  // pointer move sets it again.
  set_byte(state.hovered_button, 0);
  switch (pressed) {
    case CaptionButton::Minimize: reply.action = ChromeAction::Minimize; break;
    case CaptionButton::Maximize: reply.action = maximized ? ChromeAction::Restore : ChromeAction::Maximize; break;
    case CaptionButton::Close: reply.action = ChromeAction::Close; break;
    case CaptionButton::None: break;
  }
  return reply;
}

bool chrome_set_active(ChromeState& state, bool active) { return set_byte(state.window_active, active ? 1 : 0); }

void chrome_apply(Window& window, ChromeAction action) {
  switch (action) {
    case ChromeAction::Minimize: window.minimize(); break;
    case ChromeAction::Maximize: window.maximize(); break;
    case ChromeAction::Restore: window.restore(); break;
    case ChromeAction::Close:
    case ChromeAction::None: break;
  }
}

ClickKind click_bookkeeping(CaptionClicks& clicks, ChromeClock::time_point now, std::chrono::milliseconds double_click,
                            std::int32_t x, std::int32_t y, std::int32_t half_width, std::int32_t half_height) {
  const auto last = clicks.last_click;
  // Cleared first so that the early Double return leaves no record; the Single path writes a new
  // one below.
  clicks.last_click.reset();
  if (last) {
    // A time before the last click counts as no time passed, not as a negative span.
    const auto elapsed = now >= *last ? now - *last : ChromeClock::duration::zero();
    // Widened to 64 bits before subtracting, so positions at opposite ends of the 32-bit range
    // cannot overflow.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x) - clicks.last_x);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(y) - clicks.last_y);
    // The limits are inclusive: with 500 ms and half sizes of 2, a press 500 ms later and 2 px off
    // is Double, while one 3 px off is Single and becomes the new first click.
    if (elapsed <= double_click && dx <= half_width && dy <= half_height) return ClickKind::Double;
  }
  clicks.last_click = now;
  clicks.last_x = x;
  clicks.last_y = y;
  return ClickKind::Single;
}

ChromeAction caption_press(ChromeWindow& chrome, const Window& window, ChromeClock::time_point now, std::int32_t x,
                           std::int32_t y) {
  const ClickKind kind = click_bookkeeping(chrome.clicks, now, double_click_time, x, y, double_click_half_width,
                                           double_click_half_height);
  if (kind == ClickKind::Double) {
    // Without a held press caption_drag does nothing, so moving the pointer after a double click
    // does not drag the window.
    chrome.press_held = false;
    return window.is_maximized() ? ChromeAction::Restore : ChromeAction::Maximize;
  }
  chrome.press_held = true;
  chrome.press_x = x;
  chrome.press_y = y;
  return ChromeAction::None;
}

bool caption_drag(ChromeWindow& chrome, Window& window, std::int32_t x, std::int32_t y) {
  if (!chrome.press_held) return false;
  // One axis is enough: 4 px sideways starts the move, 3 px both ways does not.
  if (std::abs(x - chrome.press_x) < caption_drag_threshold && std::abs(y - chrome.press_y) < caption_drag_threshold)
    return false;
  // Dropped before begin_move and whatever it returns, so one press hands over the window at most
  // once.
  chrome.press_held = false;
  // The window manager's move swallows the release; a drag is no half of a double click.
  chrome.clicks.last_click.reset();
  return window.begin_move();
}

void caption_release(ChromeWindow& chrome) { chrome.press_held = false; }

void install_chrome(Window& window, ChromeState& state) {
  const double s = window.scale();
  // At scale 1.5 the minimum of 1100 by 720 becomes 1650 by 1080 device pixels.
  std::int32_t min_w = static_cast<std::int32_t>(std::lround(min_client_width * s));
  std::int32_t min_h = static_cast<std::int32_t>(std::lround(min_client_height * s));
  // Never larger than the work area of the monitor the window is on, or the window
  // could not fit on a small screen.
  const PixelRect r = window.rect();
  const std::int64_t cx = std::int64_t{r.x} + r.w / 2, cy = std::int64_t{r.y} + r.h / 2;
  const std::vector<MonitorInfo> monitors = window.monitors();
  // The first monitor stands in when the window's centre lies on none. Bounds are half open, so a
  // centre on a shared edge belongs to one neighbour only.
  const MonitorInfo* on = monitors.empty() ? nullptr : &monitors.front();
  for (const MonitorInfo& m : monitors)
    if (cx >= m.bounds.x && cx < std::int64_t{m.bounds.x} + m.bounds.w && cy >= m.bounds.y &&
        cy < std::int64_t{m.bounds.y} + m.bounds.h)
      on = &m;
  if (on) {
    // At scale 2 the wanted 2200 px shrinks to 1920 on a work area that wide. The inner max keeps
    // the minimum at 1 or more if the work area is empty.
    min_w = std::min(min_w, std::max(on->work.w, 1));
    min_h = std::min(min_h, std::max(on->work.h, 1));
  }
  window.set_minimum_size(min_w, min_h);
  window.set_resize_edge(static_cast<std::int32_t>(std::lround(resize_edge_width * s)));
  // The pointer is not owned: chrome_window_maximized calls through it, so the window must live
  // until uninstall_chrome clears it.
  state.chrome_window.store(&window);
  state.was_maximized.store(window.is_maximized() ? 1 : 0);
}

void uninstall_chrome(ChromeState& state) {
  state.chrome_window.store(nullptr);
  state.hovered_button.store(0);
  state.pressed_button.store(0);
}

}  // namespace zavrin
