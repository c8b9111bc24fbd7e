#pragma once
// The operations that change an EditField: inserting, deleting, moving the caret,
// the selection, and the undo and redo lists with their typing runs. Plain data in,
// plain data out; the key handling (edit_key.h) decides which to run.
#include <cstddef>
#include <string>
#include <string_view>

#include "edit/edit_field.h"
#include "edit/text_steps.h"

namespace zavrin {

// The most undo steps a field keeps.
inline constexpr std::size_t undo_limit = 100;

// The selection, from the smaller to the larger of caret and anchor.
ByteRange selection_of(const EditField& field);
std::string selected_text(const EditField& field);

// Replaces the selection with `s` without its control characters; caret and anchor
// end up after the inserted text.
void insert_text(EditField& field, std::string_view s);

// Deletes the selection when there is one, else the bytes between `pos` and the
// caret; false when nothing was deleted. Caret and anchor end at the deleted range.
bool delete_toward(EditField& field, std::size_t pos);

// Moves the caret to `pos`; the anchor follows unless `keep_anchor`. Ends a typing run.
void move_caret(EditField& field, std::size_t pos, bool keep_anchor);
void select_all(EditField& field);

// The state of the field as one undo entry.
EditSnapshot snapshot_of(const EditField& field);

// Records a change made from the state `before`: a typed character after a typed
// character joins the previous undo step, everything else is a step of its own
// (the oldest step goes beyond the limit). Empties the redo list.
void record_change(EditField& field, EditSnapshot before, bool typed);

// Undo and redo: false when there is nothing to undo or redo.
bool undo_edit(EditField& field);
bool redo_edit(EditField& field);

// Caret and anchor moved onto character boundaries inside the text.
void clamp_caret(EditField& field);

}  // namespace zavrin
