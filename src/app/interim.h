#pragma once
// Small stand-ins for the focus, selection, suggestion, sheet and key handling that
// the timed actions and start-up call. Each does only the least its caller needs
// until the full field, pointer and keyboard handling replaces it.
#include <optional>

#include "ui/state.h"
#include "platform/events.h"

namespace zavrin {

// Recomputes the suggestions for the focused field: for now, none are offered.
void interim_update_suggestions(App& app);

// Makes `selection` current and records when it changed.
void interim_set_selection(App& app, Selection selection);

// Moves the focus to `field` (or to none) with the field's current value in the
// edit buffer, caret at its end and shown.
void interim_focus_field(App& app, std::optional<FieldId> field);

// Selects the track and focuses its title.
void interim_select_track_title(App& app, std::uint32_t track_id);

// Opens the crash-report sheet: no field focused, the menu closed.
void interim_open_crash_sheet(App& app);

// The First screen's confirmation: a name that is not empty after trimming becomes
// "me" and the newest past artist, state.json is written, and the drop zone shows.
void interim_set_me_and_continue(App& app);

// A key press that no other handler took: typing into and confirming the name on
// the First screen; every other key is ignored.
void interim_handle_key(App& app, const LoopEvent& key);
void interim_handle_text(App& app, const std::string& text);

}  // namespace zavrin
