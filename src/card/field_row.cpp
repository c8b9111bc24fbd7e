/*
 * Works out the text of a card's shared rows and of the save button from the tracks and status
 * passed in, drawing nothing and keeping no state.
 */
#include <fmt/format.h>

#include "card/widgets.h"
#include "util/utf8.h"

namespace zavrin {

FieldRow field_row(const std::vector<const Track*>& tracks, const char* label, uint8_t field,
                   std::string_view role, std::string_view fallback) {
  FieldRow row;
  row.label = label ? label : "";
  row.field = field;
  const std::optional<std::string> common = common_role_value(tracks, role);
  // Without a common value `value` stays empty, so the placeholder is what shows. Otherwise a
  // label "Genre" gives the placeholder "Add genre".
  if (!common) {
    row.placeholder = "Mixed";
  } else {
    row.value = common->empty() ? std::string(fallback) : *common;
    row.placeholder = fmt::format("Add {}", utf8::lower(row.label));
  }
  return row;
}

std::string save_button_label(const ReleaseStatus& status) {
  switch (status.kind) {
    case ReleaseStatus::FixesPending: return fmt::format("Fix {}", status.count);
    case ReleaseStatus::MissingArtist: return "Add the artist";
    case ReleaseStatus::MissingTitle: return "Add the missing title";
    case ReleaseStatus::Saving: return fmt::format("Saving {} of {}", status.saved, status.total);
    case ReleaseStatus::SaveAgain: return fmt::format("Save {} again", status.count);
    case ReleaseStatus::Saved: return "Saved";
    case ReleaseStatus::Unsaved: return "Save";
  }
  // Reached only by a kind outside the cases above.
  return "Save";
}

}  // namespace zavrin
