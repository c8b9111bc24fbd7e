/*
 * Reduces a role's value across several tracks to one row: no common value leaves the text empty
 * behind "Mixed", while an empty common value becomes the fallback.
 */
#include "widgets/field_row.h"

#include <fmt/format.h>

#include "util/utf8.h"

namespace zavrin {

FieldRow field_row(const std::vector<const Track*>& tracks, const char* label, FieldId field,
                   Role role, std::string_view fallback) {
  FieldRow row;
  // The row keeps this pointer rather than a copy, so the label must outlive it.
  row.label = label ? label : "";
  row.field = field;
  const std::optional<std::string> common = common_role_value(tracks, role);
  if (!common) {
    row.placeholder = "Mixed";
  } else {
    row.value = common->empty() ? std::string(fallback) : *common;
    row.placeholder = fmt::format("Add {}", utf8::lower(row.label));
  }
  return row;
}

}  // namespace zavrin
