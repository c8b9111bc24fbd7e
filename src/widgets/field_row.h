#pragma once
// The display model of one card row whose value several tracks may share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "release/release.h"

namespace zavrin {

// One editable row of a card whose value may be shared by several tracks.
struct FieldRow {
  std::string value;
  std::string placeholder;
  const char* label = "";
  uint8_t tabular = 0;
  uint8_t dim = 0;
  uint8_t field = 0;
};

FieldRow field_row(const std::vector<const Track*>& tracks, const char* label, uint8_t field,
                   std::string_view role, std::string_view fallback);

}  // namespace zavrin
