#pragma once
// The keyboard in front of the text fields: the in-window menu's keys (F10, a lone
// Alt, arrows, Enter, Escape), Ctrl+O, Ctrl+S, Ctrl+N, Escape for a dragged row or
// an open sheet; then the focused field (its chips first), the focused control,
// Tab along the route (app/focus_keys.h), and the selection.
#include <string_view>

#include "edit/apply_key.h"
#include "app/state.h"

namespace zavrin {

// Opens or closes the in-window menu from the keyboard: an opened menu starts with
// its first item highlighted.
void toggle_menu(App& app);

// A release of Alt: after a lone Alt press it toggles the menu (true).
bool alt_released(App& app);

// A key press (`pressed`) or release for the menu. `key` is the logical key: one
// character for a character key, else the key's name. True when the menu took it.
bool menu_keys(App& app, std::string_view key, bool pressed);

// A key press the menu did not take. `text` is what the key typed, when known
// with the key (else it arrives on its own as text input). True when the key went
// to the focused field or found no taker; false when another handler took it, so
// the text it types must not reach the field.
bool handle_key(App& app, std::string_view key, std::string_view text);

// The logical names of the keys used here, as the window library gives them.
bool is_alt_key(std::string_view key);

}  // namespace zavrin
