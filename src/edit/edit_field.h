#pragma once
// Building the text of a newly focused field.
#include <string>

#include "app/state.h"

namespace zavrin {

// The field's text with the caret and the anchor at its end, no undo history.
inline EditField new_edit_field(std::string text) {
  EditField f;
  f.caret = f.anchor = text.size();
  f.text = std::move(text);
  return f;
}

}  // namespace zavrin
