#include "access/focus.h"

namespace zavrin {

Place focused_place(const UiState& ui) {
  if (!ui.focus) return Place{};
  if (*ui.focus == FieldId::First) return Place::of(Place::First);
  return Place::of(Place::Field, field_byte(ui.focus));
}

}  // namespace zavrin
