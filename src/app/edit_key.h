#pragma once
// The focused field's keys and typed text on the App: the field's own editing
// (edit/apply_key.h), then what a changed text or a focus move means for the
// release, the suggestions and the caret.
#include <string_view>

#include "app/state.h"
#include "edit/apply_key.h"

namespace zavrin {

// A key press in the focused field `field`, with the App's modifiers: the field's
// part, then the effects of a changed text (the value written through, the
// suggestions recomputed) and the focus moves of Enter, Tab and Escape. False when
// the field did not take the key; nothing has changed then.
bool edit_key(App& app, FieldId field, std::string_view key, std::string_view key_text);

// Text typed while a field has the focus (SDL_TEXTINPUT). Ignored while Control is
// held: chords are matched on their key, never on the text they produce.
bool edit_text(App& app, std::string_view text);

}  // namespace zavrin
