/*
 * Turns SDL's event queue into LoopEvents for the program's loop. init_event_loop has to run
 * first: it starts SDL, registers the wake event's type and switches on the drop and window system
 * events. wait_loop_event and poll_loop_event then take one SDL event at a time through translate,
 * and post_loop_wake puts a wake event into the same queue to end a wait. An SDL event with no
 * mapping still comes back as a LoopEvent, with its kind left at the default.
 */
#include "platform/events.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#undef Status  // Xlib's macro would replace our result type

#include <atomic>
#include <climits>

namespace zavrin {
namespace {

// The SDL event type of our wake event, or 0 until init_event_loop has registered it. Atomic, so
// that a thread other than the loop's can read it when posting a wake.
std::atomic<Uint32> g_wake_type{0};

// SDL2 on X11 reports a drop but never the drag moving over the window before it.
// The X drag-and-drop messages tell us: XdndEnter / XdndPosition while files are
// dragged over, XdndLeave when the drag goes away. libX11 is loaded at run time (SDL
// has it loaded already), so nothing here links against it.
struct XdndAtoms {
  // Set by the first attempt whether or not it works, so a failed load is not repeated for every
  // message. The atoms then stay 0.
  bool ready = false;
  Atom enter = 0, position = 0, leave = 0;
};

// Looks the atoms up once and keeps them for the life of the process. A null display does not
// count as an attempt.
XdndAtoms& xdnd_atoms(Display* display) {
  static XdndAtoms atoms;
  if (atoms.ready || !display) return atoms;
  atoms.ready = true;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  void* lib = SDL_LoadObject("libX11.so.6");
  if (!lib) return atoms;
  auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(lib, "XInternAtom"));
  if (!intern) return atoms;
  // False asks the server to create the name if it is missing, so the atoms are usable even before
  // any program has started a drag.
  atoms.enter = intern(display, "XdndEnter", False);
  atoms.position = intern(display, "XdndPosition", False);
  atoms.leave = intern(display, "XdndLeave", False);
  return atoms;
}

LoopEvent::Kind drag_kind(const SDL_SysWMmsg* msg) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return LoopEvent::Other;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != ClientMessage) return LoopEvent::Other;
  const XdndAtoms& a = xdnd_atoms(x.xclient.display);
  // No atoms were found, so there is nothing to compare the message with.
  if (a.enter == 0) return LoopEvent::Other;
  // Position messages repeat while the pointer moves, so one drag gives many HoveredFile events
  // and the receiver must cope with repeats.
  if (x.xclient.message_type == a.enter || x.xclient.message_type == a.position) return LoopEvent::HoveredFile;
  if (x.xclient.message_type == a.leave) return LoopEvent::HoveredFileCancelled;
  return LoopEvent::Other;
}

Modifiers modifiers_of(Uint16 mod) {
  Modifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.control = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  m.logo = (mod & KMOD_GUI) != 0;
  return m;
}

LoopEvent translate(const SDL_Event& e) {
  LoopEvent out;
  // Tested before the switch because the type is known only at run time and cannot be a case
  // label. The zero test keeps an unregistered wake type from matching.
  if (e.type == g_wake_type.load() && e.type != 0) {
    out.kind = LoopEvent::Wake;
    return out;
  }
  switch (e.type) {
    case SDL_QUIT: out.kind = LoopEvent::Quit; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.kind = LoopEvent::CloseRequested; break;
        // SIZE_CHANGED also comes when the program itself resizes the window, whereas SDL's
        // RESIZED is sent only for changes from outside.
        case SDL_WINDOWEVENT_SIZE_CHANGED: out.kind = LoopEvent::Resized; break;
        case SDL_WINDOWEVENT_MOVED: out.kind = LoopEvent::Moved; break;
        case SDL_WINDOWEVENT_EXPOSED: out.kind = LoopEvent::Exposed; break;
        case SDL_WINDOWEVENT_LEAVE: out.kind = LoopEvent::CursorLeft; break;
        // Both directions share one kind and the event does not say which it was, so the receiver
        // has to ask the window.
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: out.kind = LoopEvent::MaximizedChanged; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.kind = LoopEvent::FocusChanged;
          out.pressed = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          break;
        default: break;
      }
      break;
    case SDL_DROPFILE:
      out.kind = LoopEvent::DroppedFile;
      // SDL hands over ownership of the path, so it is freed once copied.
      if (e.drop.file) {
        out.text = e.drop.file;
        SDL_free(e.drop.file);
      }
      break;
    case SDL_SYSWMEVENT: out.kind = drag_kind(e.syswm.msg); break;
    // A finished drop is not followed by XdndLeave, so the hover state is ended from here, after
    // the files themselves have been reported.
    case SDL_DROPCOMPLETE: out.kind = LoopEvent::HoveredFileCancelled; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      out.kind = LoopEvent::Key;
      out.pressed = e.type == SDL_KEYDOWN;
      out.repeat = e.key.repeat != 0;
      const SDL_Keycode k = e.key.keysym.sym;
      out.key_is_alt = k == SDLK_LALT || k == SDLK_RALT;
      // For printable ASCII the keycode is the character itself, without Shift: 97 gives "a", and
      // 32 gives " " instead of the name "Space". Other keys go by SDL's name, such as "Return",
      // and so does 127, "Delete".
      if (k >= 32 && k < 127) {
        out.key = std::string(1, static_cast<char>(k));
      } else if (const char* name = SDL_GetKeyName(k)) {
        out.key = name;
      }
      out.modifiers = modifiers_of(e.key.keysym.mod);
      break;
    }
    case SDL_TEXTINPUT:
      out.kind = LoopEvent::TextInput;
      out.text = e.text.text;
      break;
    case SDL_MOUSEMOTION:
      out.kind = LoopEvent::CursorMoved;
      out.x = e.motion.x;
      out.y = e.motion.y;
      break;
    case SDL_MOUSEWHEEL:
      out.kind = LoopEvent::Wheel;
      out.in_lines = true;
      // A flipped wheel reports its values with the opposite sign, so they are negated to give
      // both settings the same meaning.
      out.x = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseX : e.wheel.preciseX;
      out.y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.kind = LoopEvent::MouseButton;
      out.pressed = e.type == SDL_MOUSEBUTTONDOWN;
      out.button = e.button.button;
      out.clicks = e.button.clicks;
      out.x = e.button.x;
      out.y = e.button.y;
      break;
    default: break;
  }
  return out;
}

}  // namespace

Status<> init_event_loop() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return err(std::string(SDL_GetError()));
  const Uint32 type = SDL_RegisterEvents(1);
  // SDL returns all ones when its range of user events is used up.
  if (type == static_cast<Uint32>(-1)) return err("no user event type left");
  g_wake_type.store(type);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // SDL leaves these events off by default, and without them drag_kind would never see a message.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  return Ok{};
}

// Returns false before init_event_loop has run, and also when SDL does not queue the event, so the
// caller can tell that no wake is coming.
bool post_loop_wake() {
  const Uint32 type = g_wake_type.load();
  if (type == 0) return false;
  SDL_Event e{};
  e.type = type;
  return SDL_PushEvent(&e) == 1;
}

// Without a timeout this blocks until an event arrives. An empty result means the time ran out or
// SDL reported an error, and the two are not told apart.
std::optional<LoopEvent> wait_loop_event(std::optional<std::uint64_t> timeout_ms) {
  SDL_Event e;
  int got = 0;
  if (!timeout_ms) {
    got = SDL_WaitEvent(&e);
  } else {
    // SDL takes the timeout as an int, so a longer one is cut to INT_MAX: 3000000000 ms becomes
    // 2147483647, about 24 days.
    const int t = *timeout_ms > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(*timeout_ms);
    got = SDL_WaitEventTimeout(&e, t);
  }
  if (!got) return std::nullopt;
  return translate(e);
}

// Never waits. Each call takes one event, so a caller that wants to drain the queue repeats it
// until the result is empty.
std::optional<LoopEvent> poll_loop_event() {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) return std::nullopt;
  return translate(e);
}


}  // namespace zavrin
