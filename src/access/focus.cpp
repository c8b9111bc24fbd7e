#include "access/focus.h"

namespace zavrin {

Place focused_place(const UiState& ui) {
  // A sheet holds the keys while it is open, and so does the menu; the item the keys
  // have lit is the menu's focus.
  // On a sheet, the button the keyboard's ring is on is focused within it.
  if (ui.sheet != SheetKind::None) {
    if (ui.focused_control.sheet_button()) return ui.focused_control;
    return Place::of_sheet_button(SheetButton::Backdrop);
  }
  if (ui.menu_open) {
    if (ui.menu_highlight && *ui.menu_highlight < 255) return Place::of(PlaceKind::MenuItem, static_cast<std::uint8_t>(*ui.menu_highlight));
    return Place::of(PlaceKind::MenuCatch);
  }
  // A control the keyboard is on (a chip under the focused field included).
  if (!ui.focused_control.is_none()) return ui.focused_control;
  if (!ui.focus) return Place{};
  if (*ui.focus == FieldId::FirstScreenName) return Place::of(PlaceKind::FirstScreenName);
  return Place::of_field(*ui.focus);
}

}  // namespace zavrin
