// Reading and writing window.json, and choosing where the window opens.
#include "winchrome/window_json.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "diag/note.h"
#include "platform/files.h"
#include "product/product.h"

namespace zavrin {

namespace {

// value / scale rounded half away from zero into a 64-bit integer; NaN gives 0 and
// out-of-range values saturate.
std::int64_t to_logical(double value, double scale) {
  const double v = std::round(value / scale);
  if (std::isnan(v)) return 0;
  // The limit is 2^63 as a double. The largest 64-bit integer has no exact double, so >= has to
  // catch the limit itself before the cast, which is undefined out of range.
  if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Rounded half away from zero into a 32-bit integer, saturating; NaN gives 0.
std::int32_t to_pixels(double v) {
  v = std::round(v);
  // Tested before the clamp, because NaN passes through std::clamp unchanged and would reach the
  // cast.
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// None stands for a missing key, a value that is no number and a non-finite one alike, so the
// caller keeps its default for each.
std::optional<double> number_at(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

WindowPlacement parse_window_json(std::string_view text) {
  WindowPlacement p;
  // The false turns parse exceptions off; malformed text comes back as a discarded value, caught
  // on the next line.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return p;
  p.x = number_at(j, "x");
  p.y = number_at(j, "y");
  if (auto w = number_at(j, "width")) p.width = *w;
  if (auto h = number_at(j, "height")) p.height = *h;
  if (auto it = j.find("maximized"); it != j.end() && it->is_boolean()) p.maximized = it->get<bool>();
  return p;
}

WindowPlacement load_window_json(const std::filesystem::path& app_data) {
  // Read as state.json is: without blocking, only a regular file, only a small one
  // (a FIFO here would hold the start forever, a link to /dev/zero fill the memory).
  auto text = read_whole_file(app_data / "window.json", kWindowJsonLimit);
  if (!text) {
    // A missing file is the normal first start and stays silent; other refusals are noted.
    if (text.error().code != ENOENT) {
      note("window: window.json left unread, the window opens at its defaults: " +
           read_refusal_text(text.error(), kWindowJsonLimit));
    }
    return {};
  }
  return parse_window_json(*text);
}

std::optional<std::string> window_json_text(const PixelRect& restored, bool maximized, double scale) {
  if (restored.w <= 0 || restored.h <= 0) return std::nullopt;
  // The negated test also catches NaN. A scale that cannot divide counts as 1, so the pixel values
  // are written as they are.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  // nlohmann's object keeps its keys sorted: "height", "maximized", "width", "x", "y".
  nlohmann::json j = nlohmann::json::object();
  // At scale 1.5 a height of 1200 px is stored as 800, and an x of -75 as -50.
  j["height"] = to_logical(restored.h, scale);
  j["maximized"] = maximized;
  j["width"] = to_logical(restored.w, scale);
  j["x"] = to_logical(restored.x, scale);
  j["y"] = to_logical(restored.y, scale);
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Status<> save_window_json(const Window& window, const std::filesystem::path& app_data) {
  const auto text = window_json_text(window.restored_rect(), window.is_maximized(), window.scale());
  // An empty rectangle counts as success and leaves an earlier window.json untouched.
  if (!text) return Ok{};
  auto written = write_file_atomic(app_data / "window.json", *text);
  if (!written.ok()) return err("window.json: " + written.error().message);
  return Ok{};
}

InitialPlacement choose_placement(const WindowPlacement& saved, const std::vector<MonitorInfo>& monitors) {
  InitialPlacement out;
  out.maximized = saved.maximized;
  const double width = std::isfinite(saved.width) ? std::max(saved.width, 100.0) : 1280.0;
  const double height = std::isfinite(saved.height) ? std::max(saved.height, 100.0) : 800.0;
  if (monitors.empty()) {
    out.rect = {0, 0, to_pixels(width), to_pixels(height)};
    return out;
  }
  const MonitorInfo* chosen = nullptr;
  bool positioned = false;
  if (saved.x && saved.y) {
    for (const MonitorInfo& m : monitors) {
      const double sc = m.scale > 0 ? m.scale : 1.0;
      const double left = m.work.x / sc, top = m.work.y / sc;
      const double right = (m.work.x + m.work.w) / sc, bottom = (m.work.y + m.work.h) / sc;
      // Saved values are logical, hence the work area divided by the scale. For a 1920 by 1040
      // area at the origin and scale 1, x may run from -40 to 1820 and y from -40 to 980. Logical
      // areas of monitors with different scales can overlap; the first match in the list wins.
      if (*saved.x >= left - 40 && *saved.y >= top - 40 && *saved.x + 100 <= right && *saved.y + 60 <= bottom) {
        chosen = &m;
        positioned = true;
        break;
      }
    }
  }
  if (!chosen) {
    // The first monitor is used if none is marked primary.
    chosen = &monitors.front();
    for (const MonitorInfo& m : monitors)
      if (m.primary) {
        chosen = &m;
        break;
      }
  }
  const double sc = chosen->scale > 0 ? chosen->scale : 1.0;
  const PixelRect& work = chosen->work;
  // The size is scaled first and cut afterwards: 1280 by 800 at scale 1.5 is 1920 by 1200, which a
  // work area of 1920 by 1040 cuts to 1920 by 1040.
  const std::int32_t w = std::min(to_pixels(width * sc), std::max(work.w, 1));
  const std::int32_t h = std::min(to_pixels(height * sc), std::max(work.h, 1));
  const std::int64_t work_right = std::int64_t{work.x} + work.w, work_bottom = std::int64_t{work.y} + work.h;
  // Centring 1280 px in a 1920-px area that starts at 0 gives x = (0 + 1920 - 1280) / 2 = 320. The
  // sums are 64-bit so that far-off monitors cannot overflow them.
  std::int64_t x = positioned ? to_pixels(*saved.x * sc) : (std::int64_t{work.x} + work_right - w) / 2;
  std::int64_t y = positioned ? to_pixels(*saved.y * sc) : (std::int64_t{work.y} + work_bottom - h) / 2;
  // Even an accepted position is pulled fully inside: x = 1800 with a 1280-px window in that area
  // becomes 640, and x = -30 becomes 0. The left edge is applied last, so it wins if both cannot
  // hold.
  x = std::max<std::int64_t>(std::min<std::int64_t>(x, work_right - w), work.x);
  y = std::max<std::int64_t>(std::min<std::int64_t>(y, work_bottom - h), work.y);
  out.rect = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w, h};
  return out;
}

void place_window(Window& window, const std::filesystem::path& app_data) {
  const InitialPlacement p = choose_placement(load_window_json(app_data), window.monitors());
  window.set_size(p.rect.w, p.rect.h);
  window.set_position(p.rect.x, p.rect.y);
  // Maximised last, once the restored size and position are set.
  if (p.maximized) window.maximize();
}

}  // namespace zavrin
