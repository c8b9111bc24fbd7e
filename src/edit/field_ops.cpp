/*
 * Edits change the text, caret and anchor but leave history to the caller: snapshot_of before an
 * edit, record_change with that snapshot after it. Stored offsets pass through on_text before they
 * index the text, so a stale caret or anchor lands on a character start. Undo and redo move whole
 * snapshots between the two lists.
 */
#include "edit/field_ops.h"

#include <algorithm>

#include "util/utf8.h"

namespace zavrin {
namespace {

// The minimum is taken in 64 bits, so an offset too large for std::size_t cannot wrap when it is
// narrowed.
std::size_t on_text(const EditField& f, std::uint64_t pos) {
  return utf8::floor_boundary(f.text, static_cast<std::size_t>(std::min<std::uint64_t>(pos, f.text.size())));
}

void restore(EditField& f, EditSnapshot s) {
  f.text = std::move(s.text);
  f.caret = s.caret;
  f.anchor = s.anchor;
  clamp_caret(f);
}

// Undo and redo are mirror images: the last state of one list becomes current, and
// the current state goes onto the other list.
bool step_history(EditField& f, std::vector<EditSnapshot>& from, std::vector<EditSnapshot>& to) {
  if (from.empty()) return false;
  EditSnapshot taken = std::move(from.back());
  from.pop_back();
  // The current state has to be saved before restore overwrites it.
  to.push_back(snapshot_of(f));
  restore(f, std::move(taken));
  // Ends the run, so the next typed character opens a step of its own instead of joining one from
  // before the undo.
  f.typing = false;
  return true;
}

}  // namespace

ByteRange selection_of(const EditField& f) {
  const std::size_t c = on_text(f, f.caret), a = on_text(f, f.anchor);
  return {std::min(c, a), std::max(c, a)};
}

std::string selected_text(const EditField& f) {
  const ByteRange r = selection_of(f);
  return f.text.substr(r.start, r.end - r.start);
}

void insert_text(EditField& f, std::string_view s) {
  const std::string clean = without_controls(utf8::is_valid(s) ? std::string(s) : utf8::repaired(s));
  const ByteRange r = selection_of(f);
  f.text.replace(r.start, r.end - r.start, clean);
  f.caret = f.anchor = r.start + clean.size();
}

bool delete_toward(EditField& f, std::size_t pos) {
  ByteRange r = selection_of(f);
  if (r.start == r.end) {
    const std::size_t caret = on_text(f, f.caret);
    pos = on_text(f, pos);
    if (pos == caret) return false;
    r = {std::min(pos, caret), std::max(pos, caret)};
  }
  f.text.erase(r.start, r.end - r.start);
  f.caret = f.anchor = r.start;
  return true;
}

void move_caret(EditField& f, std::size_t pos, bool keep_anchor) {
  f.caret = on_text(f, pos);
  if (!keep_anchor) f.anchor = f.caret;
  f.anchor = on_text(f, f.anchor);
  f.typing = false;
}

void select_all(EditField& f) {
  f.anchor = 0;
  f.caret = f.text.size();
  f.typing = false;
}

EditSnapshot snapshot_of(const EditField& f) { return EditSnapshot{f.text, f.caret, f.anchor}; }

void record_change(EditField& f, EditSnapshot before, bool typed) {
  // Typing "abc" into an empty field stores one snapshot, "": the first character finds `typing`
  // false, the next two join its step, and a single undo returns to "".
  if (!(f.typing && typed)) {
    f.undo.push_back(std::move(before));
    if (f.undo.size() > undo_limit) f.undo.erase(f.undo.begin());
  }
  f.redo.clear();
  f.typing = typed;
}

bool undo_edit(EditField& f) { return step_history(f, f.undo, f.redo); }
bool redo_edit(EditField& f) { return step_history(f, f.redo, f.undo); }

void clamp_caret(EditField& f) {
  f.caret = on_text(f, f.caret);
  f.anchor = on_text(f, f.anchor);
}

}  // namespace zavrin
