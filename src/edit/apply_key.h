#pragma once
// One key, or one piece of typed text, inside the focused field. The keyboard
// reports the key (its logical value, so chords follow the layout) and, apart from
// it, the text the key typed (SDL's text input, which is where AltGr characters, dead
// keys and compose sequences arrive); each goes through here once.
#include <cstdint>
#include <string_view>

#include "edit/edit_field.h"
#include "platform/clipboard.h"

namespace zavrin {

// A key as the field sees it: `key` is one character for a character key (as the
// layout gives it) and the key's name for a named key ("Return", "Left", …); `text`
// is what it typed, empty for nothing.
struct KeyPress {
  std::string_view key;
  std::string_view text;
  bool shift = false;
  bool control = false;
};

// Where a key sends the focus once the field is done with it.
enum class FocusMove : std::uint8_t { None, Enter, TabForward, TabBackward, Escape };

struct KeyOutcome {
  bool handled = false;
  bool changed = false;  // the text changed (an undo or redo included)
  FocusMove move = FocusMove::None;
};

// The logical names of the Enter keys (the main one and the keypad's), as the
// window library gives them.
bool is_enter_key(std::string_view key);

// True when `key` names a character key (exactly one character).
bool is_character_key(std::string_view key);

// The field's part of a key: caret moves, selection, deleting, typing, the
// clipboard chords and undo/redo. Touches only `field` and `clipboard`.
KeyOutcome apply_key(EditField& field, const KeyPress& key, const Clipboard& clipboard);

}  // namespace zavrin
