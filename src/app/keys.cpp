#include "app/keys.h"

#include "app/commands.h"
#include "app/drag.h"
#include "app/selection.h"
#include "app/sheets.h"
#include "app/edit_key.h"
#include "app/fields.h"
#include "app/focus_keys.h"
#include "app/pointer.h"
#include "ui/focus_route.h"
#include "ui/menu.h"

namespace zavrin {
namespace {

bool is_ctrl(const App& app, std::string_view key, char letter) {
  const char upper = static_cast<char>(letter - 'a' + 'A');
  return app.modifiers.control && key.size() == 1 && (key[0] == letter || key[0] == upper);
}

// Ctrl+S: the save button's action, whatever it says now, on what the field holds.
void save_from_keyboard(App& app) {
  if (app.ui.screen != Screen::Release || !app.ui.release) return;
  commit_focus(app, std::nullopt);
  press_save_button(app);
}

}  // namespace

bool is_alt_key(std::string_view key) { return key == "Left Alt" || key == "Right Alt"; }
void toggle_menu(App& app) {
  app.ui.menu_open = !app.ui.menu_open;
  if (app.ui.menu_open) {
    app.ui.menu_highlight = 0;
  } else {
    app.ui.menu_highlight.reset();
  }
}

bool alt_released(App& app) {
  if (!app.lone_alt) return false;
  app.lone_alt = false;
  // The Alt of Alt+F4 comes up after the window manager took F4 and the question
  // about unsaved edits opened: it is no lone Alt for the menu.
  if (app.ui.sheet == SheetKind::SaveChanges) return false;
  toggle_menu(app);
  return true;
}

bool menu_keys(App& app, std::string_view key, bool pressed) {
  const Modifiers& m = app.modifiers;
  if (app.ui.sheet == SheetKind::SaveChanges) {
    // The question waits for its answer: the menu does not open behind it.
    app.lone_alt = false;
    return false;
  }
  if (!pressed) return is_alt_key(key) && alt_released(app);
  // Any other key, named or not, ends a lone Alt.
  app.lone_alt = is_alt_key(key) && !m.shift && !m.control && !m.logo;
  if (key == "F10" && !m.shift && !m.control && !m.alt && !m.logo) {
    toggle_menu(app);
    return true;
  }
  if (!app.ui.menu_open) return false;
  const std::size_t n = menu_item_count(app.ui.release.has_value());
  std::optional<std::uint64_t>& lit = app.ui.menu_highlight;
  if (is_enter_key(key)) {
    app.ui.menu_open = false;
    const std::optional<std::uint64_t> chosen = lit;
    lit.reset();
    if (chosen) {
      if (auto item = menu_item(app.ui.release.has_value(), static_cast<std::size_t>(*chosen))) {
        run_command(app, item->action);
      }
    }
  } else if (key == "Down") {
    lit = lit ? (*lit + 1) % n : 0;
  } else if (key == "Up") {
    lit = lit ? (*lit + n - 1) % n : n - 1;
  } else if (key == "Escape") {
    app.ui.menu_open = false;
    lit.reset();
  }
  return true;
}

bool handle_key(App& app, std::string_view key, std::string_view text) {
  if (app.ui.sheet == SheetKind::SaveChanges) {
    // The question waits for its answer: no command runs behind it. Its buttons
    // are on the keyboard's route; Escape is its Cancel.
    forget_hidden_control(app.ui);
    if (control_keys(app, key)) return false;
    if (key == "Tab" && !app.modifiers.control) tab_step(app, !app.modifiers.shift);
    if (key == "Escape") close_sheet(app);
    return false;
  }
  if (is_ctrl(app, key, 'o')) {
    run_command(app, MenuAction::Open);
    return false;
  }
  if (is_ctrl(app, key, 's')) {
    save_from_keyboard(app);
    return false;
  }
  if (is_ctrl(app, key, 'n')) {
    run_command(app, MenuAction::NewRelease);
    return false;
  }
  if (key == "Escape" && app.row_drag && app.row_drag->dragging && !app.row_drag->settle_start) {
    drop_row(app, false);
    // Escape ends the press as well: the button's release, once the row is back,
    // neither selects the row under the pointer nor opens its card.
    app.press_consumed = true;
    return false;
  }
  // A control that went away since the last key is no longer the keyboard's.
  forget_hidden_control(app.ui);
  if (app.ui.focus) {
    if (chip_keys(app, key)) return false;
    if (edit_key(app, *app.ui.focus, key, text)) return true;
    // A character key's text follows as text input, which the field takes.
    if (is_character_key(key)) return true;
  }
  if (control_keys(app, key)) return false;
  if (key == "Tab" && !app.modifiers.control) {
    tab_step(app, !app.modifiers.shift);
    return false;
  }
  if (app.ui.sheet != SheetKind::None) {
    if (key == "Escape") close_sheet(app);
    return false;
  }
  if (!app.ui.focus && app.ui.screen == Screen::Release) selection_keys(app, key);
  return true;
}

}  // namespace zavrin
