#pragma once
// The window's own caption: the three drawn caption buttons (hover, press, release on
// the same button), a double click on the empty caption that maximises or restores,
// a drag there that hands the move to the window manager, the resize edges, and the
// minimum size. The view reads ChromeState to draw the buttons; the event loop calls
// the handlers below with the pointer's position.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/window.h"
#include "ui/view_frame.h"

namespace zavrin {

// The caption band, in logical pixels from the top of the client area: the caption
// buttons' height and the band in which a press on no region moves the window. One
// value for both, so the two never disagree about a pixel row.
inline constexpr double caption_height = 71.0;
inline constexpr double caption_button_width = 46.0;
// The smallest client area, logical pixels.
inline constexpr double min_client_width = 1100.0;
inline constexpr double min_client_height = 720.0;
// How far the pointer must travel with the button held before the window moves (px).
inline constexpr std::int32_t caption_drag_threshold = 4;
// Thickness of the resize edges, logical pixels.
inline constexpr double resize_edge_width = 6.0;

// Process-wide, written by the handlers below on the UI thread, read by the view.
struct ChromeState {
  std::atomic<std::uint8_t> window_active{1};
  std::atomic<std::uint8_t> hovered_button{0};  // a CaptionButton
  std::atomic<std::uint8_t> pressed_button{0};  // a CaptionButton
  std::atomic<std::uint8_t> was_maximized{0};
  std::atomic<Window*> chrome_window{nullptr};  // the program's window, once it exists
};
ChromeState& chrome_state();

// Whether the program's window is maximised (false before it exists): picks the
// maximise or the restore icon.
bool chrome_window_maximized(const ChromeState& state);

// How the caption buttons look now, for the next frame.
CaptionLook caption_look(const ChromeState& state);

// ---- Caption button geometry (drawn snapped to device pixels) ---------------------

struct CaptionButtonBox {
  CaptionButton button = CaptionButton::None;
  double x0 = 0, x1 = 0;        // logical, each edge on a whole device pixel
  double icon_left = 0;         // device pixels (a whole number)
  double center = 0;            // logical centre of the unsnapped 46-px button
};

struct CaptionGeometry {
  double s = 1;            // max(scale, 1): below 1 the buttons are drawn as at 1
  double height = 0;       // logical: round(71·s) / s
  double icon_size = 0;    // d, device pixels
  double line_width = 0;   // t, device pixels
  double icon_top = 0;     // device pixels
  double offset = 0;       // o, device pixels (the restore icon's back square)
  std::array<CaptionButtonBox, 3> buttons;  // minimise, maximise, close, left to right
};

// For a client `width` in logical pixels at window scale `scale`.
CaptionGeometry caption_geometry(double width, double scale);

// The caption button under the logical point (x, y) of a client area `width` wide.
CaptionButton caption_button_at(double width, double x, double y);

// ---- Pointer handlers -------------------------------------------------------------

enum class ChromeAction : std::uint8_t { None, Minimize, Maximize, Restore, Close };

struct ChromeReply {
  bool consumed = false;  // the event was over a caption button; the loop stops here
  bool redraw = false;    // the caption buttons changed their look
  ChromeAction action = ChromeAction::None;
};

// Pointer moved to logical (x, y): hover follows the pointer; moving off the pressed
// button cancels the press.
ChromeReply chrome_pointer_moved(ChromeState& state, double width, double x, double y);
// Pointer left the window: no hover, no press.
ChromeReply chrome_pointer_left(ChromeState& state);
// Left button down at (x, y).
ChromeReply chrome_pointer_pressed(ChromeState& state, double width, double x, double y);
// Left button up at (x, y): acts only when press and release are on the same button.
// `maximized` picks Restore or Maximize for the middle button.
ChromeReply chrome_pointer_released(ChromeState& state, double width, double x, double y,
                                    bool maximized);
// Window focus gained or lost; true when the look changed.
bool chrome_set_active(ChromeState& state, bool active);
// Carries out Minimize, Maximize and Restore on the window (Close is the loop's).
void chrome_apply(Window& window, ChromeAction action);

// ---- Caption clicks and window moves ----------------------------------------------

using ChromeClock = std::chrono::steady_clock;

struct CaptionClicks {
  std::optional<ChromeClock::time_point> last_click;
  std::int32_t last_x = 0, last_y = 0;
};

enum class ClickKind : std::uint8_t { Single, Double };

// A press on the empty caption at screen (x, y): Double when the previous one was at
// most `double_click` ago and within the half sizes; a double click clears the record
// so a third press starts anew.
ClickKind click_bookkeeping(CaptionClicks& clicks, ChromeClock::time_point now,
                            std::chrono::milliseconds double_click, std::int32_t x, std::int32_t y,
                            std::int32_t half_width, std::int32_t half_height);

// Per-window caption bookkeeping, owned by the event loop.
struct ChromeWindow {
  CaptionClicks clicks;
  bool press_held = false;  // a single press on the empty caption is waiting for a drag
  std::int32_t press_x = 0, press_y = 0;
};

inline constexpr std::chrono::milliseconds double_click_time{500};
inline constexpr std::int32_t double_click_half_width = 2;
inline constexpr std::int32_t double_click_half_height = 2;

// A left press on the empty caption (no region hit, y below caption_height) at client
// pixel (x, y). A double click answers Maximize or Restore (apply it); a single press
// waits for caption_drag.
ChromeAction caption_press(ChromeWindow& chrome, const Window& window, ChromeClock::time_point now,
                           std::int32_t x, std::int32_t y);
// Pointer moved with the left button held (client pixels): after a 4-px drag the move
// goes to the window manager; true when it did (the release will not arrive).
bool caption_drag(ChromeWindow& chrome, Window& window, std::int32_t x, std::int32_t y);
void caption_release(ChromeWindow& chrome);

// Sets up a new window for the chrome: minimum size, resize edges, and the window in
// the ChromeState.
void install_chrome(Window& window, ChromeState& state);
// The window is going away.
void uninstall_chrome(ChromeState& state);

}  // namespace zavrin
