#pragma once
// The display model of one card row whose value several tracks may share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "release/release.h"
#include "ui/field_id.h"

namespace zavrin {

// One editable row of a card whose value may be shared by several tracks.
struct FieldRow {
  std::string value;
  std::string placeholder;
  const char* label = "";
  uint8_t tabular = 0;
  uint8_t dim = 0;
  FieldId field{};
};

FieldRow field_row(const std::vector<const Track*>& tracks, const char* label, FieldId field,
                   Role role, std::string_view fallback);

}  // namespace zavrin
