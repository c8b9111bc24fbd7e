#pragma once
// The people and genre fields of several selected tracks at once.
#include <string_view>

#include "app/state.h"

namespace zavrin {

// "Artist", "Guest artist", "Writers", "Producers", "Genre".
std::string_view role_label(Role role);

// Writes the trimmed text into the role field of every track of a Selection::Many
// (a track whose artist would equal the release artist follows it instead), keeps
// the release as it was for the toast's Undo and says so in a toast. Nothing when
// the text is empty or every selected track already holds it.
void set_role_on_selection(App& app, Role role, std::string_view text);

}  // namespace zavrin
