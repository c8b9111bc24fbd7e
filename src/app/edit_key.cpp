#include "app/edit_key.h"

#include "app/fields.h"
#include "app/focus_keys.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "app/suggestions.h"

namespace zavrin {

bool edit_key(App& app, FieldId field, std::string_view key, std::string_view key_text) {
  KeyPress press{key, key_text, app.modifiers.shift, app.modifiers.control};
  const KeyOutcome out = apply_key(app.ui.edit, press, app.services.clipboard);
  if (!out.handled) return false;
  if (out.changed) {
    set_field_value(app, field, app.ui.edit.text);
    app.edited_since_focus = true;
    update_suggestions(app);
    app.keep_caret_visible = true;
  }
  switch (out.move) {
    case FocusMove::None: break;
    case FocusMove::Enter:
      if (field == FieldId::FirstScreenName) {
        set_me_and_continue(app);
      } else {
        commit_focus(app, std::nullopt);
      }
      break;
    case FocusMove::TabForward:
    case FocusMove::TabBackward:
      tab_step(app, out.move == FocusMove::TabForward);
      break;
    case FocusMove::Escape:
      if (field != FieldId::FirstScreenName) commit_focus(app, std::nullopt);
      break;
  }
  restart_caret_blink(app);
  request_redraw(app);
  return true;
}

bool edit_text(App& app, std::string_view text) {
  if (!app.ui.focus || app.modifiers.control || text.empty()) return false;
  // The text arrives as if from the key that typed it: one character is a typed
  // character (it joins a typing run), more at once (an input method) is a step of
  // its own.
  return edit_key(app, *app.ui.focus, is_character_key(text) ? text : std::string_view(), text);
}

}  // namespace zavrin
