#include "app/loop.h"

#include <algorithm>
#include <cmath>

#include "app/access.h"
#include "app/actions.h"
#include "ui/events.h"
#include "app/drag.h"
#include "app/keys.h"
#include "app/leave_guard.h"
#include "app/list_bar.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "app/user_events.h"
#include "app/window_icon.h"
#include "diag/diag.h"
#include "diag/note.h"
#include "app/caret_hit.h"
#include "app/edit_key.h"
#include "app/frame.h"
#include "platform/window.h"
#include "updater/updater.h"
#include "ui/editor_metrics.h"
#include "ui/place.h"
#include "winchrome/window_json.h"

namespace zavrin {
namespace {

double scale_of(const App& app) { return client_area(app).scale; }

double logical_width(const App& app) { return client_area(app).width; }

void save_placement(const App& app) {
  if (!app.window) return;
  if (auto saved = save_window_json(*app.window, app.app_data); !saved) note("window: " + saved.error());
}

// The window ends the loop once the person let it close (at once when nothing is
// unsaved, else after their answer, or after the save it started).
void end_if_approved(App& app, LoopControl& loop) {
  if (!app.close_approved || loop.exit_requested) return;
  save_placement(app);
  loop.request_exit();
}

// The window's close button, Alt+F4 or the window manager's close: unsaved edits
// are asked about first.
void close_window(App& app, LoopControl& loop) {
  leave_release(app, Leave::close_window());
  end_if_approved(app, loop);
}

// A size change may be a change between maximised and restored, which the window
// library does not always report on its own (a borderless window under some window
// managers): compare with the state last seen, and keep the placement when it flipped.
void note_size_change(App& app) {
  if (!app.window) return;
  const std::uint8_t maximized = app.window->is_maximized() ? 1 : 0;
  if (chrome_state().was_maximized.exchange(maximized) != maximized) save_placement(app);
}

void apply_chrome(App& app, LoopState& loop, const ChromeReply& reply) {
  if (reply.redraw) request_redraw(app);
  if (reply.action == ChromeAction::Close) {
    close_window(app, loop.control);
  } else if (reply.action != ChromeAction::None && app.window) {
    chrome_apply(*app.window, reply.action);
  }
}

void cursor_moved(App& app, LoopState& loop, const LoopEvent& e) {
  if (loop.moved_unsaved) {
    loop.moved_unsaved = false;
    save_placement(app);
  }
  const double s = scale_of(app);
  app.pointer_x = e.x / s;
  app.pointer_y = e.y / s;
  if (app.window) {
    app.window->pointer_moved(static_cast<std::int32_t>(e.x), static_cast<std::int32_t>(e.y));
    if (loop.chrome.press_held &&
        caption_drag(loop.chrome, *app.window, static_cast<std::int32_t>(e.x), static_cast<std::int32_t>(e.y))) {
      return;  // the window manager moves the window now
    }
  }
  apply_chrome(app, loop, chrome_pointer_moved(chrome_state(), logical_width(app), app.pointer_x, app.pointer_y));
  follow_list_pointer(app, true);
  if (app.row_drag) {
    drag_move(app);
    if (app.row_drag && app.row_drag->dragging) return;  // a dragged row hovers nothing
  }
  drag_caret_to(app, app.pointer_x);
  const Place found = hit_test(app.hit_regions, app.pointer_x, app.pointer_y);
  if (!found.is_none()) {
    if (found != app.ui.hovered) {  // a region records only what tells its place apart
      app.ui.hovered = found;
      request_redraw(app);
    }
  } else if (!app.ui.hovered.is_none()) {
    app.ui.hovered = Place{};
    request_redraw(app);
  }
}

void mouse_button(App& app, LoopState& loop, const LoopEvent& e) {
  if (e.button != 1) return;
  const double s = scale_of(app);
  const double x = e.x / s;
  const double y = e.y / s;
  if (e.pressed) {
    app.lone_alt = false;
    ChromeReply chrome = chrome_pointer_pressed(chrome_state(), logical_width(app), x, y);
    apply_chrome(app, loop, chrome);
    if (chrome.consumed) return;
    const Place place = hit_test(app.hit_regions, x, y);
    if (y < caption_height && place.is_none() && app.window) {
      ChromeAction a = caption_press(loop.chrome, *app.window, ChromeClock::now(),
                                     static_cast<std::int32_t>(e.x), static_cast<std::int32_t>(e.y));
      if (a != ChromeAction::None) chrome_apply(*app.window, a);
      return;
    }
    press_pointer(app, place, x, y);
  } else {
    caption_release(loop.chrome);
    const bool maximized = app.window && app.window->is_maximized();
    ChromeReply chrome = chrome_pointer_released(chrome_state(), logical_width(app), x, y, maximized);
    apply_chrome(app, loop, chrome);
    if (chrome.consumed) return;
    app.pointer_x = x;
    app.pointer_y = y;
    release_pointer(app);
  }
}

void key_event(App& app, LoopState& loop, const LoopEvent& e) {
  app.modifiers = e.modifiers;
  if (e.pressed) {
    // The text a key types arrives after it, on its own; a key taken by the menu
    // or a command must not type it into the field.
    loop.drop_text = menu_keys(app, e.key, true) || !handle_key(app, e.key, {});
    request_redraw(app);
    return;
  }
  if (e.key_is_alt && alt_released(app)) request_redraw(app);
}

}  // namespace

void scroll_by_wheel(App& app, double delta) {
  if (app.ui.screen != Screen::Release) return;
  const ViewRect& card = app.card_rect;
  const double px = app.pointer_x;
  const double py = app.pointer_y;
  if (!app.ui.selection.is(Selection::None) && card.x0 <= px && px < card.x1 && card.y0 <= py && py < card.y1) {
    const double largest = std::max(0.0, app.card_content_height - (card.y1 - card.y0));
    app.ui.card_scroll = std::clamp(std::min(app.ui.card_scroll, largest) - delta, 0.0, largest);
    request_redraw(app);
    return;
  }
  if (!app.ui.release) return;
  // The list stops where the next frame's list will end.
  const double largest = list_scroll_limit(app.ui, client_area(app).height);
  app.ui.list_scroll = std::clamp(std::min(app.ui.list_scroll, largest) - delta, 0.0, largest);
  show_list_bar(app);
  request_redraw(app);
}

void on_window_event(App& app, LoopState& loop, const LoopEvent& e) {
  switch (e.kind) {
    case LoopEvent::Exposed: request_redraw(app); break;
    case LoopEvent::Moved: loop.moved_unsaved = true; break;
    case LoopEvent::Resized:
    case LoopEvent::MaximizedChanged:
      note_size_change(app);
      request_redraw(app);
      break;
    case LoopEvent::FocusChanged:
      if (chrome_set_active(chrome_state(), e.pressed)) request_redraw(app);
      break;
    case LoopEvent::Quit:
      // The system ends the program (a signal, the session ending): nobody is
      // there to answer a question.
      save_placement(app);
      loop.control.request_exit();
      break;
    case LoopEvent::CloseRequested: close_window(app, loop.control); break;
    case LoopEvent::DroppedFile:
      app.ui.drop_hover = false;
      queue_paths_to_open(app, {std::filesystem::path(e.text)});
      request_redraw(app);
      break;
    case LoopEvent::HoveredFile:
      // The drag reports every move; only a change needs a frame.
      if (app.ui.screen == Screen::Empty && !app.ui.drop_hover) {
        app.ui.drop_hover = true;
        request_redraw(app);
      }
      break;
    case LoopEvent::HoveredFileCancelled:
      if (app.ui.drop_hover) {
        app.ui.drop_hover = false;
        request_redraw(app);
      }
      break;
    case LoopEvent::Key: key_event(app, loop, e); break;
    case LoopEvent::TextInput:
      if (!loop.drop_text) edit_text(app, e.text);
      break;
    case LoopEvent::ModifiersChanged: app.modifiers = e.modifiers; break;
    case LoopEvent::CursorMoved: cursor_moved(app, loop, e); break;
    case LoopEvent::CursorLeft:
      apply_chrome(app, loop, chrome_pointer_left(chrome_state()));
      follow_list_pointer(app, false);
      if (!app.ui.hovered.is_none()) {
        app.ui.hovered = Place{};
        request_redraw(app);
      }
      break;
    case LoopEvent::Wheel: {
      if (app.ui.screen != Screen::Release) break;
      const double delta = e.in_lines ? e.y * 40 : e.y / scale_of(app);
      scroll_by_wheel(app, delta);
      break;
    }
    case LoopEvent::MouseButton: mouse_button(app, loop, e); break;
    case LoopEvent::Wake:
    case LoopEvent::Other: break;
  }
}

void on_resume(App& app, LoopState& loop) {
  if (loop.resumed) return;
  loop.resumed = true;
  const double s = display_scale();
  WindowOptions options;
  options.title = "Zavrin";
  options.icon = app_window_icon();
  options.width = static_cast<std::int32_t>(std::lround(1280 * s));
  options.height = static_cast<std::int32_t>(std::lround(800 * s));
  options.min_width = static_cast<std::int32_t>(std::lround(min_client_width * s));
  options.min_height = static_cast<std::int32_t>(std::lround(min_client_height * s));
  auto created = Window::create(options);
  if (!created) {
    note("window: " + created.error());
    loop.control.request_exit();
    return;
  }
  std::shared_ptr<Window> window(std::move(created.value()));
  install_chrome(*window, chrome_state());
  place_window(*window, app.app_data);
  app.window = window;
  app.window_thread = std::this_thread::get_id();
  render_frame(app);
  window->show();
  app.redraw_requested = true;  // draw again once the window is mapped
  if (loop.on_window_ready) loop.on_window_ready();
  schedule_action(app, 6000, ActionKind::CheckCrashReport);
  loop.control.wake_at = app.services.clock().plus_ms(500);
}

void about_to_wait(App& app, LoopControl& loop) {
  const Instant t = app.services.clock();
  for (const auto& a : take_due_actions(app, t)) {
    run_action(app, a.action());
    request_redraw(app);
  }
  if (app.row_drag && app.row_drag->dragging) {
    animate_drag(app);
    request_redraw(app);
  }
  if (app.ui.focus && app.services.clock().nanos_since(app.caret_phase_at) >= 500'000'000u) {
    app.ui.caret_shown = !app.ui.caret_shown;
    app.caret_phase_at = app.services.clock();
    request_redraw(app);
  }
  const bool animating = something_animates(app, app.services.clock());
  if (animating) request_redraw(app);
  loop.wake_at = next_wake(app, t, animating);
  end_if_approved(app, loop);
}

void on_loop_end(App& app) {
  mark_clean_exit("quit");
  if (!app.installer_handed) {
    app.installer_handed = true;
    (void)start_installer(false);
  }
}

void run_event_loop(App& app, LoopState& loop) {
  on_resume(app, loop);
  auto handle = [&](const LoopEvent& e) {
    if (e.kind == LoopEvent::Wake) {
      // One wake-up per queued event; taking everything queued keeps an event whose
      // wake-up could not be posted from waiting for the next one.
      while (auto ev = app.sender.take()) {
        handle_user_event(app, loop.control, std::move(*ev));
        if (loop.control.exit_requested) break;
      }
    } else {
      on_window_event(app, loop, e);
    }
  };
  while (!loop.control.exit_requested) {
    // Readers' calls are answered between events; what they asked is done before the
    // frame, and the loop wakes again soon while a reader may be waiting.
    const ChromeAction chrome = serve_access(app);
    if (chrome != ChromeAction::None) apply_chrome(app, loop, ChromeReply{false, false, chrome});
    about_to_wait(app, loop.control);
    if (app.access) {
      const Instant soon = app.services.clock().plus_ms(app.access->pump_interval_ms());
      if (!loop.control.wake_at || soon < *loop.control.wake_at) loop.control.wake_at = soon;
    }
    if (app.redraw_requested && app.window) {
      app.redraw_requested = false;
      render_frame(app);
    }
    if (loop.control.exit_requested) break;
    std::optional<std::uint64_t> timeout;
    if (loop.control.wake_at) {
      // Rounded up, so the loop never wakes a little early and spins once more.
      timeout = (loop.control.wake_at->nanos_since(app.services.clock()) + 999'999u) / 1'000'000u;
    }
    if (auto e = wait_loop_event(timeout)) {
      handle(*e);
      while (!loop.control.exit_requested) {
        auto more = poll_loop_event();
        if (!more) break;
        handle(*more);
      }
    }
  }
  app.sender.close();
  on_loop_end(app);
}

}  // namespace zavrin
