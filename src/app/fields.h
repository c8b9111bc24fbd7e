#pragma once
// What each text field edits: the value it loads when it gets the focus, how its
// text reaches the release while it is typed, what leaving it commits, and the
// order Tab walks through the fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"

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
void commit_focus(App& app, std::optional<FieldId> target);

// The fields the card or the header shows for a selection, in Tab order.
std::vector<FieldId> tab_order(const Selection& selection, bool more_details);

// The field Tab (forward) or Shift+Tab reaches from `field`; none past either end.
std::optional<FieldId> tab_target(const App& app, FieldId field, bool forward);

// The field's text in capitals, the caret and the anchor kept on the same
// characters (a capital can be longer than its letter: "ß" becomes "SS").
void upper_case_field(EditField& field);

}  // namespace zavrin
