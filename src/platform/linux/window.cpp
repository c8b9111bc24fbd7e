// The window on SDL2 over X11. The few X11 calls SDL does not offer (the DPI resource,
// handing a move to the window manager) go through libX11 loaded at run time, the
// library SDL itself uses, so nothing more is linked.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

// Xlib's macro would rename our Status type.
#undef Status

namespace zavrin {

namespace {

// The libX11 entry points we call, looked up once.
struct XLib {
  // Kept loaded for the life of the program, so the pointers below stay valid.
  void* handle = nullptr;
  Display* (*open_display)(const char*) = nullptr;
  int (*close_display)(Display*) = nullptr;
  char* (*resource_manager_string)(Display*) = nullptr;
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  int (*send_event)(Display*, ::Window, Bool, long, XEvent*) = nullptr;
  int (*ungrab_pointer)(Display*, Time) = nullptr;
  int (*flush)(Display*) = nullptr;

  // All or nothing: callers test this once and may then use every pointer without checking it.
  bool ok() const {
    return open_display && close_display && resource_manager_string && intern_atom && send_event && ungrab_pointer &&
           flush;
  }
};

// The lookup runs on the first call and its outcome is kept, so a missing library is not searched
// for again and ok() stays false.
const XLib& xlib() {
  static XLib x = [] {
    XLib l;
    l.handle = SDL_LoadObject("libX11.so.6");
    if (!l.handle) return l;
    // fn is deduced as a reference, so decay_t is needed to get the plain pointer type for the
    // cast. A name that is not found leaves a null that ok() catches.
    auto get = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(SDL_LoadFunction(l.handle, name)); };
    get(l.open_display, "XOpenDisplay");
    get(l.close_display, "XCloseDisplay");
    get(l.resource_manager_string, "XResourceManagerString");
    get(l.intern_atom, "XInternAtom");
    get(l.send_event, "XSendEvent");
    get(l.ungrab_pointer, "XUngrabPointer");
    get(l.flush, "XFlush");
    return l;
  }();
  return x;
}

// No zone maps to SDL's draggable result: the hit test only starts resizes, and moves go through
// begin_move.
SDL_HitTestResult to_sdl(WindowZone z) {
  switch (z) {
    case WindowZone::Client: return SDL_HITTEST_NORMAL;
    case WindowZone::ResizeTopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
    case WindowZone::ResizeTop: return SDL_HITTEST_RESIZE_TOP;
    case WindowZone::ResizeTopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case WindowZone::ResizeRight: return SDL_HITTEST_RESIZE_RIGHT;
    case WindowZone::ResizeBottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case WindowZone::ResizeBottom: return SDL_HITTEST_RESIZE_BOTTOM;
    case WindowZone::ResizeBottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case WindowZone::ResizeLeft: return SDL_HITTEST_RESIZE_LEFT;
  }
  return SDL_HITTEST_NORMAL;
}

// Opposite edges and corners share one double-headed shape; inside the client area the caller's
// own shape wins.
PointerShape cursor_for_zone(WindowZone z, PointerShape client) {
  switch (z) {
    case WindowZone::Client: return client;
    case WindowZone::ResizeTopLeft:
    case WindowZone::ResizeBottomRight: return PointerShape::ResizeNWSE;
    case WindowZone::ResizeTopRight:
    case WindowZone::ResizeBottomLeft: return PointerShape::ResizeNESW;
    case WindowZone::ResizeLeft:
    case WindowZone::ResizeRight: return PointerShape::ResizeWE;
    case WindowZone::ResizeTop:
    case WindowZone::ResizeBottom: return PointerShape::ResizeNS;
  }
  return client;
}

SDL_SystemCursor sdl_cursor(PointerShape c) {
  switch (c) {
    case PointerShape::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
    case PointerShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case PointerShape::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case PointerShape::ResizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case PointerShape::ResizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case PointerShape::ResizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case PointerShape::ResizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

// Finds the first line starting with "Xft.dpi:" and turns its number into a factor of 96 dpi.
// "Xft.dpi: 144" gives 1.5, 1000 is capped at 768 and gives 8.0, and text without such a line
// gives 1.0. The first match decides even if its value is unusable.
double scale_from_resources(const std::string& resources) {
  std::string_view text(resources);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // On the last line end is npos: substr above has taken all that was left, and emptying text
    // ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    constexpr std::string_view key = "Xft.dpi:";
    if (line.substr(0, key.size()) != key) continue;
    // strtod needs a terminated string, which a view into the middle of the text is not.
    std::string value(line.substr(key.size()));
    char* stop = nullptr;
    const double dpi = std::strtod(value.c_str(), &stop);
    // stop at the start means no digits were found. The lower bound means the display is not
    // scaled down: 72 and 96 both give 1.0.
    if (stop == value.c_str() || !std::isfinite(dpi) || dpi < 97) return 1.0;
    return std::min(dpi, 96.0 * 8) / 96.0;
  }
  return 1.0;
}

double read_display_scale() {
  const XLib& x = xlib();
  if (!x.ok()) return 1.0;
  Display* d = x.open_display(nullptr);
  if (!d) return 1.0;
  // The string belongs to the display connection, so it is parsed before the connection is closed
  // and is not freed here.
  const char* res = x.resource_manager_string(d);
  const double s = res ? scale_from_resources(res) : 1.0;
  x.close_display(d);
  return s;
}

// Read once per run, so a DPI change made while the program is running is not picked up.
double display_scale() {
  static const double scale = read_display_scale();
  return scale;
}

// Sorts a point into an edge, a corner or the client area. Corners reach twice the edge width
// along each side, which makes them easier to hit. In an 800 by 600 window with edge 6, (10, 3) is
// top left because 10 < 12, (3, 10) is also top left, and (10, 10) is client.
WindowZone resize_zone(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t edge,
                       bool maximized) {
  if (maximized || edge <= 0 || x < 0 || y < 0 || x >= width || y >= height) return WindowZone::Client;
  const std::int32_t corner = edge * 2;
  const bool left = x < edge, right = x >= width - edge, top = y < edge, bottom = y >= height - edge;
  // Top is tested before bottom and left before right, so in a window smaller than two edges the
  // top and left zones win.
  if (top) {
    if (x < corner) return WindowZone::ResizeTopLeft;
    if (x >= width - corner) return WindowZone::ResizeTopRight;
    return WindowZone::ResizeTop;
  }
  if (bottom) {
    if (x < corner) return WindowZone::ResizeBottomLeft;
    if (x >= width - corner) return WindowZone::ResizeBottomRight;
    return WindowZone::ResizeBottom;
  }
  // The top and bottom bands are already handled, so these tests only add the rest of each corner:
  // with edge 6, y from 6 to 11 still counts as top left.
  if (left) return y < corner ? WindowZone::ResizeTopLeft : y >= height - corner ? WindowZone::ResizeBottomLeft : WindowZone::ResizeLeft;
  if (right) return y < corner ? WindowZone::ResizeTopRight : y >= height - corner ? WindowZone::ResizeBottomRight : WindowZone::ResizeRight;
  return WindowZone::Client;
}

// The state behind a Window. Its address is handed to SDL as callback data, so it lives on the
// heap and must not move while the callbacks are registered.
struct Window::Impl {
  SDL_Window* window = nullptr;
  std::uint32_t id = 0;
  // Width of the resize border in window coordinates; 0 turns resizing by the edges off.
  std::int32_t edge = 6;
  // The shape wanted over the client area, kept so it can come back when the pointer leaves a
  // resize edge.
  PointerShape client_cursor = PointerShape::Arrow;
  PointerShape shown_cursor = PointerShape::Arrow;
  // Indexed by the value of PointerShape and filled on first use; a new shape needs a larger
  // array.
  std::array<SDL_Cursor*, 7> cursors{};
  PixelRect restored;      // committed restored placement
  PixelRect candidate;     // the latest normal-state geometry, committed on the next event
  // False once a maximise or minimise has made the candidate void.
  bool have_candidate = false;
  bool damaged = false;
  std::uint64_t rects_sent = 0, pixels_sent = 0;

  // Asks SDL each time instead of keeping a flag, so the answer follows what the window manager
  // did.
  bool maximized() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0; }
  bool minimized() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0; }

  PixelRect current() const {
    PixelRect r;
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
    return r;
  }

  // Window events pass here before the loop sees them: the restored geometry is the
  // last one seen in the normal state, except what arrived just before a maximise.
  static int watch(void* data, SDL_Event* e) {
    auto* self = static_cast<Impl*>(data);
    // SDL calls a watch for events of all kinds and windows, and ignores the returned value.
    if (e->type != SDL_WINDOWEVENT || e->window.windowID != self->id) return 1;
    switch (e->window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
        self->damaged = true;
        break;
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_MINIMIZED:
        // The size change belonging to a maximise can arrive before the maximised state does.
        // Dropping the candidate keeps that large size out of restored.
        self->have_candidate = false;
        break;
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_RESTORED:
        // Commits one event late. If A is the normal geometry and B the size sent just before a
        // maximise, A becomes the candidate, B's event commits A and makes B the candidate, and
        // the maximise event then drops B.
        if (self->have_candidate) self->restored = self->candidate;
        if (!self->maximized() && !self->minimized()) {
          self->candidate = self->current();
          self->have_candidate = true;
        }
        break;
      default:
        break;
    }
    return 1;
  }

  static SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point* p, void* data) {
    auto* self = static_cast<Impl*>(data);
    int w = 0, h = 0;
    SDL_GetWindowSize(self->window, &w, &h);
    // Uses the same zones as pointer_moved, so the cursor shown matches the resize that a press
    // would start.
    return to_sdl(resize_zone(p->x, p->y, w, h, self->edge, self->maximized()));
  }

  void show_cursor(PointerShape c) {
    // The second test matters at the start: shown_cursor already says Arrow although no cursor has
    // been created, so the first request for Arrow must go through.
    if (c == shown_cursor && cursors[static_cast<std::size_t>(c)]) return;
    SDL_Cursor*& slot = cursors[static_cast<std::size_t>(c)];
    // A failed creation leaves the slot null, so a later request for the shape tries again.
    if (!slot) slot = SDL_CreateSystemCursor(sdl_cursor(c));
    if (slot) SDL_SetCursor(slot);
    shown_cursor = c;
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  if (!impl_) return;
  // The watch goes first so that events raised while the window is destroyed no longer reach this
  // Impl. Window and cursors must be released before the video subsystem they belong to.
  SDL_DelEventWatch(&Impl::watch, impl_.get());
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  for (SDL_Cursor* c : impl_->cursors)
    if (c) SDL_FreeCursor(c);
  // Balances the SDL_InitSubSystem in create; SDL counts these calls, so another user of video is
  // not cut off.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {
// An icon that is empty, over 4096 on a side or of the wrong byte count is skipped silently,
// leaving the window without one.
void set_window_icon(SDL_Window* window, const WindowIcon& icon) {
  // Widened to 64 bits before multiplying, so a large width and height do not wrap in 32. A 64 by
  // 64 icon needs 16384 bytes.
  const std::uint64_t bytes = std::uint64_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.width > 4096 || icon.height > 4096 || icon.rgba.size() != bytes) return;
  // The surface borrows the icon's pixels rather than owning them, so it must not outlive this
  // function.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon.rgba.data()), static_cast<int>(icon.width), static_cast<int>(icon.height), 32,
      static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // copies the pixels
  SDL_FreeSurface(surface);
}
}  // namespace

Result<std::unique_ptr<Window>> Window::create(const WindowOptions& options) {
  // Before the first window surface: no GL upload of whole bands, and the compositor
  // stays on for this window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A close request of the window stays a close request (which may ask about unsaved
  // edits) rather than also ending the program with a quit event of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return err(std::string("the display is not available: ") + SDL_GetError());
  auto impl = std::make_unique<Impl>();
  // Created hidden so that the icon, minimum size and hit test are in place before show(). Without
  // a system border, the hit test is what gives the window its resize edges.
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  std::max(1, options.width), std::max(1, options.height),
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
  if (!impl->window) {
    // Copied before the subsystem is shut down, as that may change SDL's error text.
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return err("the window could not be created: " + why);
  }
  impl->id = SDL_GetWindowID(impl->window);
  set_window_icon(impl->window, options.icon);
  if (options.min_width > 0 && options.min_height > 0)
    SDL_SetWindowMinimumSize(impl->window, options.min_width, options.min_height);
  // Gives restored a valid value even if the window is maximised before it has sent a move or size
  // event.
  impl->restored = impl->current();
  // The id must be set by now, since watch compares it. Moving the unique_ptr below does not move
  // the Impl, so the pointer given to SDL stays good.
  SDL_AddEventWatch(&Impl::watch, impl.get());
  SDL_SetWindowHitTest(impl->window, &Impl::hit_test, impl.get());
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

std::uint32_t Window::id() const { return impl_->id; }
void Window::show() { SDL_ShowWindow(impl_->window); }
void Window::hide() { SDL_HideWindow(impl_->window); }
bool Window::visible() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0; }

void Window::raise() {
  // Raising alone does not bring back a minimised window.
  if (impl_->minimized()) SDL_RestoreWindow(impl_->window);
  SDL_RaiseWindow(impl_->window);
}

PixelRect Window::rect() const { return impl_->current(); }

std::uint32_t Window::pixel_width() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(impl_->window, &w, &h);
  return static_cast<std::uint32_t>(std::max(0, w));
}

std::uint32_t Window::pixel_height() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(impl_->window, &w, &h);
  return static_cast<std::uint32_t>(std::max(0, h));
}

void Window::set_position(std::int32_t x, std::int32_t y) {
  SDL_SetWindowPosition(impl_->window, x, y);
  // While maximised the earlier restored placement is kept, because the current geometry is not
  // the one to return to.
  if (!impl_->maximized()) impl_->restored = impl_->current();
}

void Window::set_size(std::int32_t width, std::int32_t height) {
  SDL_SetWindowSize(impl_->window, std::max(1, width), std::max(1, height));
  if (!impl_->maximized()) impl_->restored = impl_->current();
}

void Window::set_minimum_size(std::int32_t width, std::int32_t height) {
  SDL_SetWindowMinimumSize(impl_->window, std::max(1, width), std::max(1, height));
}

// In the normal state the live geometry is the answer; otherwise it is the last one recorded
// before the window was maximised or minimised.
PixelRect Window::restored_rect() const {
  if (!impl_->maximized() && !impl_->minimized()) return impl_->current();
  return impl_->restored;
}

void Window::maximize() {
  // Saved before the request, while the normal geometry can still be read. Going from minimised to
  // maximised keeps the placement saved earlier.
  if (!impl_->maximized() && !impl_->minimized()) impl_->restored = impl_->current();
  SDL_MaximizeWindow(impl_->window);
}
void Window::restore() { SDL_RestoreWindow(impl_->window); }
void Window::minimize() {
  if (!impl_->maximized() && !impl_->minimized()) impl_->restored = impl_->current();
  SDL_MinimizeWindow(impl_->window);
}
bool Window::is_maximized() const { return impl_->maximized(); }
bool Window::is_minimized() const { return impl_->minimized(); }
double Window::scale() const { return display_scale(); }

// Copies the given parts of a frame to the window surface and asks SDL to show just those. The
// stride counts pixels, not bytes, and frame must cover frame_height rows of it. Rectangles are
// clipped, and if none is left the call succeeds without an update.
Status<> Window::present(const std::uint32_t* frame, std::uint32_t frame_width, std::uint32_t frame_height,
                       std::size_t stride, std::span<const PixelRect> rects) {
  // Asked for anew every time: a resize replaces the surface.
  SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);
  if (!surface) return err(std::string("no window surface: ") + SDL_GetError());
  const std::uint32_t fmt = surface->format->format;
  // Both formats hold 32-bit pixels with red, green and blue in the same places and differ only in
  // the top byte, so rows can be copied as they are.
  const bool same_layout = fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888;
  // During a resize the frame and the surface may differ, so the smaller side limits the copy: a
  // frame of 800 by 600 on a surface of 1000 by 500 allows 800 by 500.
  const std::int32_t max_w = std::min<std::int32_t>(surface->w, static_cast<std::int32_t>(frame_width));
  const std::int32_t max_h = std::min<std::int32_t>(surface->h, static_cast<std::int32_t>(frame_height));
  std::vector<SDL_Rect> sent;
  sent.reserve(rects.size());
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return err(std::string("surface lock: ") + SDL_GetError());
  auto* dst_base = static_cast<unsigned char*>(surface->pixels);
  for (const PixelRect& r0 : rects) {
    // Clips to the shared area: x -10, y 5, width 50, height 20 becomes x0 = 0, x1 = 40, y0 = 5,
    // y1 = 25, so 40 by 20 pixels are sent.
    const std::int32_t x0 = std::max(0, r0.x), y0 = std::max(0, r0.y);
    const std::int32_t x1 = std::min(max_w, r0.x + r0.w), y1 = std::min(max_h, r0.y + r0.h);
    if (x1 <= x0 || y1 <= y0) continue;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    // The source offset is in pixels because src points to 32-bit values; the destination offset
    // is in bytes, as pitch is.
    const std::uint32_t* src = frame + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0);
    unsigned char* dst = dst_base + static_cast<std::ptrdiff_t>(y0) * surface->pitch +
                         static_cast<std::ptrdiff_t>(x0) * surface->format->BytesPerPixel;
    if (same_layout) {
      for (std::int32_t j = 0; j < h; ++j)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(j) * surface->pitch, src + static_cast<std::size_t>(j) * stride,
                    static_cast<std::size_t>(w) * 4);
    } else {
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, static_cast<int>(stride * 4), fmt, dst, surface->pitch);
    }
    sent.push_back({x0, y0, w, h});
    impl_->pixels_sent += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  }
  // The surface has to be unlocked before SDL is asked to show it.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (sent.empty()) return Ok{};
  impl_->rects_sent += sent.size();
  if (SDL_UpdateWindowSurfaceRects(impl_->window, sent.data(), static_cast<int>(sent.size())) != 0)
    return err(std::string("window update: ") + SDL_GetError());
  return Ok{};
}

// Reading clears the flag, so several expose events between two calls are reported as one.
bool Window::take_damage() {
  const bool d = impl_->damaged;
  impl_->damaged = false;
  return d;
}

std::uint64_t Window::presented_rect_count() const { return impl_->rects_sent; }
std::uint64_t Window::presented_pixel_count() const { return impl_->pixels_sent; }

void Window::set_resize_edge(std::int32_t pixels) { impl_->edge = std::max(0, pixels); }

// Applies at once, wherever the pointer is; the next pointer_moved picks the resize shape again if
// it is over an edge.
void Window::set_cursor(PointerShape shape) {
  impl_->client_cursor = shape;
  impl_->show_cursor(shape);
}

void Window::pointer_moved(std::int32_t x, std::int32_t y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  impl_->show_cursor(cursor_for_zone(resize_zone(x, y, w, h, impl_->edge, impl_->maximized()), impl_->client_cursor));
}

// Hands a drag to the window manager by sending the _NET_WM_MOVERESIZE message. Returns false when
// the window is not on X11 or libX11 could not be used, and then nothing has been released or
// sent.
bool Window::begin_move() {
  const XLib& x = xlib();
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads the version to learn which layout the caller was built with, so it
  // must be filled in first.
  SDL_VERSION(&info.version);
  if (!x.ok() || !SDL_GetWindowWMInfo(impl_->window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  int root_x = 0, root_y = 0;
  SDL_GetGlobalMouseState(&root_x, &root_y);
  // The button press left the pointer grabbed for this window. Both SDL's capture and the X grab
  // must end, or the window manager could not take the pointer over.
  SDL_CaptureMouse(SDL_FALSE);
  Display* d = info.info.x11.display;
  x.ungrab_pointer(d, CurrentTime);
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = info.info.x11.window;
  ev.xclient.message_type = x.intern_atom(d, "_NET_WM_MOVERESIZE", False);
  // Format 32 makes the receiver read the data as the five long values set below.
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = root_x;
  ev.xclient.data.l[1] = root_y;
  ev.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
  ev.xclient.data.l[3] = 1;  // the left button
  ev.xclient.data.l[4] = 1;  // a normal application
  // The message goes to the root window with these masks because that is where a window manager
  // listens. A nonzero result means it was sent, not that a move began.
  const int sent = x.send_event(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  // Xlib buffers requests, so without the flush the message could wait until some later call.
  x.flush(d);
  return sent != 0;
}

std::vector<MonitorInfo> Window::monitors() const {
  std::vector<MonitorInfo> out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b, u;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    // Without a usable area the full bounds serve as the work area, so the monitor is still
    // listed.
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    MonitorInfo m;
    m.bounds = {b.x, b.y, b.w, b.h};
    m.work = {u.x, u.y, u.w, u.h};
    m.scale = display_scale();
    // The primary monitor is the one containing the point (0, 0). One at x = 0 and 1920 wide
    // qualifies; one at x = -1920 of the same width does not, since its right side is 0 and the
    // test needs more than 0.
    m.primary = b.x <= 0 && b.y <= 0 && b.x + b.w > 0 && b.y + b.h > 0;
    out.push_back(m);
  }
  // Puts the primary monitor first and keeps SDL's order among the others.
  std::stable_partition(out.begin(), out.end(), [](const MonitorInfo& m) { return m.primary; });
  return out;
}

// This is the SDL_Window pointer, not an X11 window id. It stays owned by this object and is valid
// only as long as the object lives.
void* Window::native() const { return impl_->window; }

}  // namespace zavrin
