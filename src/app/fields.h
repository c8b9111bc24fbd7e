#pragma once
// What each text field edits: the value it loads when it gets the focus, how its
// text reaches the release while it is typed and what leaving it commits (the
// order Tab walks through them is the route of ui/focus_route.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "ui/focus_route.h"

namespace zavrin {

// The role a field edits; none for the fields that are no role field.
std::optional<Role> role_of_field(FieldId field);

// The text a field loads when it gets the focus; empty for a track field without a
// selected track and for every release field without an open release.
std::string value_at_focus(const App& app, FieldId field);

// Writes the text of `field` into the release, the selected track or the First
// screen's name, as it is typed. The ISRC is kept in capitals, in the field too.
void set_field_value(App& app, FieldId field, std::string_view text);

// Moves the focus to `target` (none for no field), committing the field that loses
// it; the new field starts with its value, the caret at its end and no history.
// A field that gets the focus takes the keyboard from a focused control, and a
// focused chip goes with its field.
void commit_focus(App& app, std::optional<FieldId> target);

// The field's text in capitals, the caret and the anchor kept on the same
// characters (a capital can be longer than its letter: "ß" becomes "SS").
void upper_case_field(EditField& field);

}  // namespace zavrin
