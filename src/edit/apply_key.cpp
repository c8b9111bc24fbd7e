/*
 * Turns one key press into a caret move, an edit, a clipboard action or a focus move. apply_key
 * tries undo and redo first, then hands Control with a character key to control_chord and sorts
 * the rest by named_key. An edit falls through to the end, where record_change gets the snapshot
 * taken before it; other paths return early or leave changed false.
 */
#include "edit/apply_key.h"

#include "edit/clipboard.h"
#include "edit/field_ops.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

enum class Named : std::uint8_t { Other, Enter, Tab, Escape, Left, Right, Home, End, Backspace, Delete };

// Up and Down act as Home and End. A key not listed is Other and counts by the text it typed.
Named named_key(std::string_view key) {
  if (is_enter_key(key)) return Named::Enter;
  if (key == "Tab") return Named::Tab;
  if (key == "Escape") return Named::Escape;
  if (key == "Left") return Named::Left;
  if (key == "Right") return Named::Right;
  if (key == "Home" || key == "Up") return Named::Home;
  if (key == "End" || key == "Down") return Named::End;
  if (key == "Backspace") return Named::Backspace;
  if (key == "Delete") return Named::Delete;
  return Named::Other;
}

// The character of a character key lower-cased, when that is one byte; else 0.
char chord_letter(std::string_view key) {
  // Lower-casing makes "C" and "c" the same chord. A letter that takes several bytes gives 0,
  // which control_chord does not handle.
  if (!is_character_key(key)) return 0;
  const std::string lower = utf8::lower(key);
  return lower.size() == 1 ? lower[0] : 0;
}

// One printable character from a character key, without Control. Longer text from one press is
// still inserted but is not marked as typed for record_change.
bool typed_character(const KeyPress& k) {
  return !k.control && utf8::scalar_count(k.text) == 1 && is_printable(k.text) && is_character_key(k.key);
}

// Control with a character key: the clipboard chords and select-all; any other
// letter, and any other character, is not the field's.
KeyOutcome control_chord(EditField& f, char letter, const Clipboard& clipboard) {
  KeyOutcome out{true, false, FocusMove::None};
  switch (letter) {
    case 'a': select_all(f); break;
    case 'c':
      // With nothing selected the clipboard keeps its content, yet the key counts as handled.
      if (const std::string s = selected_text(f); !s.empty()) clipboard.write(s);
      break;
    case 'x':
      if (const std::string s = selected_text(f); !s.empty()) {
        clipboard.write(s);
        // The target is the caret itself, so it names no text beyond the selection.
        out.changed = delete_toward(f, f.caret);
      }
      break;
    case 'v':
      if (auto text = clipboard_text_for_field(clipboard)) {
        insert_text(f, *text);
        out.changed = true;  // a paste is a step even when it inserts nothing
      }
      break;
    case 'y':
    // Reached only when there was nothing to undo or redo: the key is still used up, without a
    // change.
    case 'z': break;
    default: return {};
  }
  return out;
}

}  // namespace

bool is_enter_key(std::string_view key) { return key == "Return" || key == "Keypad Enter"; }

bool is_character_key(std::string_view key) { return !key.empty() && utf8::scalar_count(key) == 1; }

KeyOutcome apply_key(EditField& f, const KeyPress& k, const Clipboard& clipboard) {
  // Comes first because the caret is used below as a byte offset into the text and cast to an
  // unsigned type.
  clamp_caret(f);
  const char letter = k.control ? chord_letter(k.key) : 0;
  if (letter == 'z' || letter == 'y') {
    const bool redo = letter == 'y' || k.shift;
    // Returns before record_change, so an undo or redo is not recorded as a new edit.
    if (redo ? redo_edit(f) : undo_edit(f)) return {true, true, FocusMove::None};
  }
  // Must be taken before anything below edits the field.
  const EditSnapshot before = snapshot_of(f);
  const bool typed = typed_character(k);
  KeyOutcome out;

  if (k.control && is_character_key(k.key)) {
    out = control_chord(f, letter, clipboard);
    if (!out.handled) return out;
  } else {
    // With a named key, Control means whole words instead of single characters.
    const bool word = k.control;
    const ByteRange sel = selection_of(f);
    const std::size_t caret = static_cast<std::size_t>(f.caret);
    switch (named_key(k.key)) {
      case Named::Enter: return {true, false, FocusMove::Enter};
      case Named::Tab: return {true, false, k.shift ? FocusMove::TabBackward : FocusMove::TabForward};
      case Named::Escape: return {true, false, FocusMove::Escape};
      case Named::Left:
        // Without Shift a selection collapses to its edge and Control makes no difference: with
        // bytes 2 to 5 selected, Left goes to 2 and Right to 5.
        if (!k.shift && sel.start != sel.end) move_caret(f, sel.start, false);
        else move_caret(f, word ? prev_word_start(f.text, caret) : prev_char_boundary(f.text, caret), k.shift);
        return {true, false, FocusMove::None};
      case Named::Right:
        if (!k.shift && sel.start != sel.end) move_caret(f, sel.end, false);
        else move_caret(f, word ? next_word_end(f.text, caret) : next_char_boundary(f.text, caret), k.shift);
        return {true, false, FocusMove::None};
      case Named::Home: move_caret(f, 0, k.shift); return {true, false, FocusMove::None};
      case Named::End: move_caret(f, f.text.size(), k.shift); return {true, false, FocusMove::None};
      case Named::Backspace:
        // The result of delete_toward becomes changed, so a press that deletes nothing adds no
        // undo step.
        out = {true, delete_toward(f, word ? prev_word_start(f.text, caret) : prev_char_boundary(f.text, caret)),
               FocusMove::None};
        break;
      case Named::Delete:
        out = {true, delete_toward(f, word ? next_word_end(f.text, caret) : next_char_boundary(f.text, caret)),
               FocusMove::None};
        break;
      case Named::Other:
        // Keys that typed nothing printable go back unhandled, so the caller can use them.
        if (k.control || k.text.empty() || !is_printable(k.text)) return {};
        insert_text(f, k.text);
        out = {true, true, FocusMove::None};
        break;
    }
  }
  if (out.changed) record_change(f, before, typed);
  return out;
}

}  // namespace zavrin
