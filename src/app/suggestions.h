#pragma once
// The names offered as chips under the focused field: past artists on the First
// screen, people for the people fields, store genres for the genre fields, past
// labels for the label field.
#include <string>
#include <vector>

#include "app/state.h"

namespace zavrin {

// Recomputes the UiState's suggestions for the screen and the focused field.
void update_suggestions(App& app);

// The people named in the open release (the release artist unless `field` edits
// it, then every track's artist, guest artists, writers and producers, leaving out
// the value being edited in the selected track), one name per entry, repeats kept.
std::vector<std::string> collect_field_values(const App& app, FieldId field);

}  // namespace zavrin
