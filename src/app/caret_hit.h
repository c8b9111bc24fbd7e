#pragma once
// A pointer position inside a drawn text field as a caret position, and what a
// press there does to the selection (one press: the caret; two: the word; three or
// more: everything).
#include <cstdint>

#include "app/state.h"

namespace zavrin {

// The character boundary of the focused field's text whose caret stands nearest
// to x inside the drawn field `field` (the earlier one on a tie), measured as the
// frame drew it (in visual order, so a press on a right-to-left word finds the
// caret where it is drawn); the end of the text when the last frame did not draw
// that field.
std::uint64_t caret_from_x(App& app, FieldId field, double x);

// A press at x on the text field `field`, the `presses`-th in a row at one spot:
// focuses the field, then places the caret (Shift extends a selection in a field
// that already had the focus), selects the word or selects everything.
void select_word_at(App& app, FieldId field, double x, std::uint8_t presses);

// A pointer move to x while the left button is held since a press in a text field
// that still has the focus: the caret follows the pointer, the anchor stays.
void drag_caret_to(App& app, double x);

}  // namespace zavrin
