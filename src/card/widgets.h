#pragma once
// The reusable pieces of the editor: the single-line text field, the large title
// field, the suggestion chips, the push button, the perforated join between two
// stacked panels, the display model of a shared field row and the save button's text.
// They draw into the scene, record hit regions where they can be pressed, and text
// fields record a TextInputHit with exactly the measurements used for drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "release/release.h"
#include "render/scene.h"
#include "text/engine.h"
#include "ui/place.h"

namespace zavrin {

struct UiState;

struct TextInputStyle {
  double x0 = 0, x1 = 0;     // room for the text
  double y = 0;              // top of the band
  float size = 16;
  double box_height = 20;
  float letter_spacing = 0;
  bool tabular = false;
  bool right_aligned = false;
  Color text_color;
  Color placeholder_color;
  double caret_width = 1;
};

// A single-line field. Unfocused: the value shortened to fit (or the placeholder).
// Focused: the edited text, scrolled so the caret stays in the room, with the
// selection and the caret (pushed even while hidden, with alpha 0, so the display
// list has the same commands in both blink phases). `caret_color`'s alpha may be
// set to 0.
void draw_text_input(TextEngine& engine, Scene& scene, const UiState& ui, uint8_t field,
                     std::string_view value, std::string_view placeholder,
                     const TextInputStyle& style, Color& caret_color);

// The 40-px text of the large title fields (and the First screen's name field): 28 px
// in from the box's sides, 16 px below its top.
TextInputStyle title_input_style(Rect box, Color text_color, Color placeholder_color);

// The large rounded field of a track or release title.
void draw_title_input(TextEngine& engine, Scene& scene, const UiState& ui, uint8_t field,
                      std::string_view value, std::string_view placeholder, Rect box,
                      std::optional<Color> box_color, Rect clip, std::vector<HitRegion>& regions);

// The suggestions of the UI state as chips in rows from (x, y), `width` wide.
// Returns the height used (0 without suggestions).
double draw_chips(TextEngine& engine, Scene& scene, const UiState& ui, double x, double y,
                  double width, bool removable, Rect clip, std::vector<HitRegion>& regions);

// A rounded push button; the caller records its region.
void draw_button(TextEngine& engine, Scene& scene, Rect rect, std::string_view label, bool enabled);

// The perforated join across the gap between two stacked 560-px panels.
void draw_placeholder_strip(Scene& scene, double x, double y);

// A region's rectangle cut to a clip rectangle (never inverted).
Rect clip_region(Rect box, Rect clip);

// Records a clickable area of this frame; the second form cuts it to a clip first.
void add_region(std::vector<HitRegion>& regions, Rect box, Place place);
void add_region(std::vector<HitRegion>& regions, Rect box, Rect clip, Place place);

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

std::string save_button_label(const ReleaseStatus& status);

}  // namespace zavrin
