#pragma once
// window.json: where the window was, so the next start opens it there. One compact
// JSON object with integer "height", "width", "x", "y" (the client area's screen
// position and size in logical pixels, of the restored placement) and the boolean
// "maximized", keys in alphabetical order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/window.h"

namespace zavrin {

struct WindowPlacement {
  std::optional<double> x;
  std::optional<double> y;
  double width = 1280;
  double height = 800;
  bool maximized = false;
};

// The placement in a window.json text. Garbage, a non-object or a key of the wrong
// type gives that key's default (no position, 1280 × 800, not maximised).
WindowPlacement parse_window_json(std::string_view text);
// The largest window.json read; the real one is some 60 bytes.
inline constexpr std::uint64_t kWindowJsonLimit = 64u << 10;
// Reads "window.json" in the app-data folder; missing or unreadable = defaults. A
// file there that is not a regular file of at most kWindowJsonLimit bytes is not
// read (nor waited on) and is noted in the log.
WindowPlacement load_window_json(const std::filesystem::path& app_data);

// The file's text for a restored client rectangle (physical pixels) at `scale`:
// values divided by the scale, rounded half away from zero, saturated, NaN as 0.
// None when the rectangle has no area.
std::optional<std::string> window_json_text(const PixelRect& restored, bool maximized, double scale);
// Writes the window's restored placement through the atomic write; a failure is
// returned (callers ignore it), an empty window writes nothing.
Status<> save_window_json(const Window& window, const std::filesystem::path& app_data);

// Where the window opens, in physical pixels.
struct InitialPlacement {
  PixelRect rect;
  bool maximized = false;
};

// A saved position counts only on a monitor whose work area (in its logical pixels)
// keeps it in reach: x ≥ left − 40, y ≥ top − 40, x + 100 ≤ right, y + 60 ≤ bottom.
// Otherwise the window is centred on the primary monitor. Sizes are at least 100
// logical pixels, scaled by the monitor's scale and fitted into its work area.
// Without monitors the saved size is used at the origin.
InitialPlacement choose_placement(const WindowPlacement& saved, const std::vector<MonitorInfo>& monitors);

// Reads window.json and puts the window there (maximised when it was).
void place_window(Window& window, const std::filesystem::path& app_data);

}  // namespace zavrin
