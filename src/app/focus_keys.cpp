/*
 * Carries the keyboard between text fields, their chips and the other controls. app.ui.focus holds
 * the field and app.ui.focused_control the control; on a chip both are set, because the chip
 * belongs to the field that stays focused. Tab steps go through move_focus, which commits the
 * field being left. chip_keys handles chips and control_keys declines them, so a key has one
 * owner.
 */
#include "app/focus_keys.h"

#include "app/fields.h"
#include "app/frame.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "edit/apply_key.h"
#include "ui/editor_metrics.h"
#include "ui/focus_route.h"
#include "view/track_card.h"

namespace zavrin {
namespace {

bool is_press_key(std::string_view key) { return is_enter_key(key) || key == " "; }

// The field kept app.ui.focus while its chip had the ring, so clearing the control alone returns
// the keyboard to it.
void back_to_field(App& app) {
  app.ui.focused_control = Place{};
  restart_caret_blink(app);
}

}  // namespace

void move_focus(App& app, const Place& target) {
  if (const auto f = target.field()) {
    commit_focus(app, *f);
    app.ui.focused_control = Place{};
  } else {
    commit_focus(app, std::nullopt);
    app.ui.focused_control = target;
    app.keep_control_visible = true;
    // The list's own controls are at its ends.
    if (target.kind == PlaceKind::OrderOk) app.ui.list_scroll = 0;
    if (target.kind == PlaceKind::AddTracks) app.ui.list_scroll = list_scroll_limit(app.ui, client_area(app).height);
  }
  request_redraw(app);
}

void tab_step(App& app, bool forward) { move_focus(app, route_step(app.ui, focus_place(app.ui), forward)); }

bool chip_keys(App& app, std::string_view key) {
  if (!app.ui.focus) return false;
  const std::size_t count = shown_chip_count(app.ui);
  Place& on = app.ui.focused_control;
  if (on.kind != PlaceKind::Chip) {
    // Without chips, or with Shift or Ctrl held, Down stays the field's own key.
    if (key != "Down" || count == 0 || app.modifiers.shift || app.modifiers.control) return false;
    on = Place::of(PlaceKind::Chip, 0);
    app.keep_control_visible = true;
    request_redraw(app);
    return true;
  }
  // Copied because `on` refers into the App: back_to_field clears it before use_suggestion needs
  // the index.
  const std::size_t at = on.sub;
  request_redraw(app);
  app.keep_control_visible = true;
  if (key == "Left") {
    if (at > 0) on.sub = static_cast<std::uint8_t>(at - 1);
  } else if (key == "Right") {
    if (at + 1 < count) on.sub = static_cast<std::uint8_t>(at + 1);
  } else if (is_press_key(key)) {
    back_to_field(app);
    use_suggestion(app, at);
  } else if (key == "Delete" || key == "Backspace") {
    // Chips that can't be forgotten hand the key back, and the field edits its text with it.
    if (!removable_suggestions(*app.ui.focus)) {
      back_to_field(app);
      return false;
    }
    forget_suggestion(app, at);
    const std::size_t left = shown_chip_count(app.ui);
    if (left == 0) {
      back_to_field(app);
    } else if (at >= left) {
      // Forgetting the last of three chips (index 2) leaves two, so the ring moves to index 1.
      // After an earlier chip the index stays, now on the next one.
      on.sub = static_cast<std::uint8_t>(left - 1);
    }
  } else if (key == "Escape" || key == "Up") {
    back_to_field(app);
  } else if (key == "Tab") {
    tab_step(app, !app.modifiers.shift);
  } else if (key == "Down") {
    // The chips are one row for the keyboard; Down stays on them.
  } else {
    back_to_field(app);
    return false;
  }
  return true;
}

bool control_keys(App& app, std::string_view key) {
  const Place on = app.ui.focused_control;
  if (on.is_none() || on.kind == PlaceKind::Chip) return false;
  if (is_press_key(key) && !app.modifiers.control) {
    press_control(app, on);
    return true;
  }
  // Escape on a sheet closes it, whichever of its buttons has the ring.
  if (key == "Escape" && app.ui.sheet == SheetKind::None) {
    app.ui.focused_control = Place{};
    request_redraw(app);
    return true;
  }
  return false;
}

}  // namespace zavrin
