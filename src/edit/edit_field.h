#pragma once
// The text of the focused field while it is edited, and building it for a newly
// focused field.
#include <cstdint>
#include <string>
#include <vector>

namespace zavrin {

// One earlier state of the field being edited.
struct EditSnapshot {
  std::string text;
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
  bool operator==(const EditSnapshot&) const = default;
};

// The text of the focused field while it is edited. Caret and anchor are byte
// offsets on character boundaries; the selection lies between them.
struct EditField {
  std::string text;
  std::vector<EditSnapshot> undo;  // oldest first, at most 100
  std::vector<EditSnapshot> redo;  // most recently undone last
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
  bool typing = false;  // the last change was one typed character
};

// The field's text with the caret and the anchor at its end, no undo history.
inline EditField new_edit_field(std::string text) {
  EditField f;
  f.caret = f.anchor = text.size();
  f.text = std::move(text);
  return f;
}

}  // namespace zavrin
