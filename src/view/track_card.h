#pragma once
// The body of the card beside the track list: a vertical list of rows (editable
// field rows, the Explicit switch, the "More details" switch, the "From the album"
// heading, read-only rows and spacers), its height, and its drawing with the hit
// regions and the caret record of the focused row. The card column builds the row
// lists every frame.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "render/scene.h"
#include "ui/view_frame.h"
#include "widgets/field_row.h"

namespace zavrin {

struct TextEngine;
struct UiState;

struct CardRow {
  struct Field {
    FieldRow row;
  };
  struct Explicit {
    bool on = false;
  };
  struct More {};     // "More details" / "Fewer details", after the more-details flag
  struct Heading {};  // "From the album"
  struct Info {
    std::string value;
    const char* label = "";
    const char* fallback = "";  // shown when the value is empty
    bool tabular = false;
  };
  struct Text {
    std::string value;
    const char* label = "";
  };
  struct Spacer {
    double height = 8;  // negative pulls what follows up
  };

  using Variant = std::variant<Field, Explicit, More, Heading, Info, Text, Spacer>;
  Variant v;

  template <class T>
  CardRow(T&& row) : v(std::forward<T>(row)) {}
  template <class T>
  const T* get() const { return std::get_if<T>(&v); }
};
using CardRows = std::vector<CardRow>;

// Whether the suggestion chips under this field carry a remove mark.
bool removable_suggestions(FieldId field);

// The rows' total height as draw_track_card lays them out (chip lines under the
// focused field included); 0 for no rows.
double card_height(TextEngine& te, const CardRows& rows, const UiState& ui);

// Draws the rows from (x, y), each 448 wide; regions are cut to `clip`. The focused
// field row notes the caret in the frame.
void draw_track_card(TextEngine& te, ViewFrame& frame, const CardRows& rows, const UiState& ui, double x,
                     double y, Rect clip);

}  // namespace zavrin
