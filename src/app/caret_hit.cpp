/*
 * Maps pointer positions to byte offsets with the field geometry recorded in app.text_inputs, and
 * moves the caret and anchor of the edited text accordingly. A press stores the field in
 * app.pressed_field, which drag_caret_to needs to continue the selection.
 */
#include "app/caret_hit.h"

#include "app/fields.h"
#include "app/schedule.h"
#include "edit/field_ops.h"
#include "text/caret.h"
#include "text/engine.h"

namespace zavrin {

std::uint64_t caret_from_x(App& app, FieldId field, double x) {
  const std::string& text = app.ui.edit.text;
  const TextInputHit* hit = nullptr;
  for (const TextInputHit& h : app.text_inputs) {
    if (h.field == field) {
      hit = &h;
      break;
    }
  }
  if (!hit) return text.size();
  return offset_at_x(app.text_engine, text, hit->x, x, hit->size, hit->letter_spacing, hit->tabular != 0);
}

void select_word_at(App& app, FieldId field, double x, std::uint8_t presses) {
  // Read before commit_focus, which would make it true every time; Shift would then extend from an
  // anchor not set by a press in this field.
  const bool had_focus = app.ui.focus == field;
  commit_focus(app, field);
  EditField& f = app.ui.edit;
  const std::size_t p = static_cast<std::size_t>(caret_from_x(app, field, x));
  if (presses <= 1) {
    f.caret = p;
    if (!(had_focus && app.modifiers.shift)) f.anchor = p;
  } else if (presses == 2) {
    const ByteRange w = word_around(f.text, p);
    f.anchor = w.start;
    f.caret = w.end;
  } else {
    f.anchor = 0;
    f.caret = f.text.size();
  }
  clamp_caret(f);
  restart_caret_blink(app);
  app.pressed_field = field;
}

void drag_caret_to(App& app, double x) {
  if (!app.pressed_field || app.ui.focus != app.pressed_field) return;
  const std::uint64_t caret = caret_from_x(app, *app.pressed_field, x);
  // Moves within the same character cause no redraw or blink restart.
  if (caret == app.ui.edit.caret) return;
  app.ui.edit.caret = caret;
  restart_caret_blink(app);
  request_redraw(app);
}

}  // namespace zavrin
