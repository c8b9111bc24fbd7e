#pragma once
// The program's one window: borderless (the caption is drawn by the program),
// resizable through resize edges answered by a hit-test, presented from a CPU frame
// buffer. Positions and sizes here are physical (device) pixels unless a name says
// logical. Everything is called on the UI thread. No windowing-library or X11 type
// appears in this header.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace zavrin {

struct PixelRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

struct MonitorInfo {
  PixelRect bounds;  // the whole monitor
  PixelRect work;    // without panels and docks
  double scale = 1;  // the program's scale factor on that monitor
  bool primary = false;
};

// Where a point of the client area sits for resizing.
enum class WindowZone : std::uint8_t {
  Client,
  ResizeTopLeft,
  ResizeTop,
  ResizeTopRight,
  ResizeRight,
  ResizeBottomRight,
  ResizeBottom,
  ResizeBottomLeft,
  ResizeLeft,
};

enum class PointerShape : std::uint8_t { Arrow, IBeam, Hand, ResizeNWSE, ResizeNESW, ResizeWE, ResizeNS };

// A picture for the window's icon (the task bar and the window switcher show it).
struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WindowOptions {
  std::string title;
  std::int32_t width = 1280;  // physical pixels
  std::int32_t height = 800;
  std::int32_t min_width = 0;  // physical pixels; 0 = none
  std::int32_t min_height = 0;
  WindowIcon icon;  // none when empty
};

// The scale factor from the X resources' Xft.dpi (dpi / 96; 1 when it is missing,
// unreadable or below 97). Read once per process; needs a display connection.
double display_scale();
// The same, read from the X server now (not kept).
double read_display_scale();

// Parses the value of Xft.dpi out of a resource-manager text ("Xft.dpi:\t144\n...")
// and turns it into a scale factor as display_scale does. Exposed for tests.
double scale_from_resources(const std::string& resources);

// The resize zone of a point (x, y) in a client area of width × height, with edges
// `edge` pixels thick and corners twice that along each edge. A maximised window has
// no resize edges.
WindowZone resize_zone(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::int32_t edge, bool maximized);

class Window {
 public:
  // Creates the window hidden, borderless and resizable. Sets the frame-buffer hints
  // first (no GL upload path, compositor left on).
  static Result<std::unique_ptr<Window>> create(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The windowing library's id of this window, to match events against.
  std::uint32_t id() const;

  void show();
  void hide();
  bool visible() const;
  // Restores a minimised window and brings it to the front.
  void raise();

  // The client area: screen position and size.
  PixelRect rect() const;
  // The client size in pixels (what the frame buffer must cover).
  std::uint32_t pixel_width() const;
  std::uint32_t pixel_height() const;
  void set_position(std::int32_t x, std::int32_t y);
  void set_size(std::int32_t width, std::int32_t height);
  void set_minimum_size(std::int32_t width, std::int32_t height);
  // The last position and size the window had while neither maximised nor minimised.
  PixelRect restored_rect() const;

  void maximize();
  void restore();
  void minimize();
  bool is_maximized() const;
  bool is_minimized() const;

  // The window's scale factor (display_scale for now: X11 has one DPI for all).
  double scale() const;

  // Copies the rectangles of a frame buffer (native-endian 0xAARRGGBB words, `stride`
  // pixels per row, frame_width × frame_height) into the window and updates only
  // those rectangles on screen. Rectangles are cut to the frame and the window.
  Status<> present(const std::uint32_t* frame, std::uint32_t frame_width, std::uint32_t frame_height,
                 std::size_t stride, std::span<const PixelRect> rects);
  // True once after the window system lost the window's pixels (shown, exposed):
  // the next present must send the whole frame, changed or not.
  bool take_damage();
  // How many rectangles and pixels the presents so far have sent (for tests).
  std::uint64_t presented_rect_count() const;
  std::uint64_t presented_pixel_count() const;

  // Resize edges (answered to the system by the hit-test) and their cursors; every
  // other point is plain client area, whose presses the program sees.
  void set_resize_edge(std::int32_t pixels);
  // The cursor shown over the client area (resize edges show their own).
  void set_cursor(PointerShape shape);
  // Called by the event loop for every pointer move over the window (client pixels):
  // shows the resize cursor over an edge and the client cursor elsewhere.
  void pointer_moved(std::int32_t x, std::int32_t y);

  // Hands a move that started with the left button held down over to the window
  // manager: releases the pointer grab and asks for an interactive move. The button
  // release then goes to the window manager, not to the program. False when the
  // request could not be sent.
  bool begin_move();

  // Every monitor with its work area and scale; the primary one first.
  std::vector<MonitorInfo> monitors() const;

  // The windowing library's window object, for the event loop's own calls.
  void* native() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zavrin
