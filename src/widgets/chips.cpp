/*
 * Lays the suggestions out left to right, wrapping at the given width, and draws each chip while
 * recording its press areas and spoken label in the same pass. Position and index are thus shared
 * by what is seen, hovered, focused and pressed. The height returned is that of the lines actually
 * used.
 */
#include "widgets/chips.h"

#include <algorithm>

#include "ui/state.h"
#include "widgets/focus_ring.h"
#include "widgets/regions.h"
#include "ui/palette.h"

namespace zavrin {

double draw_chips(TextEngine& engine, ViewFrame& frame, const UiState& ui, double x, double y,
                  double width, bool removable, Rect clip) {
  if (ui.suggestions.empty()) return 0;
  Scene& scene = frame.scene;
  std::vector<HitRegion>& regions = frame.regions;
  // The chip's width beyond its text: 14 on each side, or 22 on each side when a remove mark must
  // fit.
  const double margin = removable ? 44 : 28;
  double line_top = y;
  double chip_x = x;
  bool first_on_line = true;
  // Chip indices are one byte in a place; suggestions beyond that are not shown.
  const std::size_t count = std::min<std::size_t>(ui.suggestions.size(), 255);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = ui.suggestions[i];
    const uint8_t index = static_cast<uint8_t>(i);
    const double chip_w = text_layout(engine, name, 16, 0, false)->width + margin;
    // The first chip of a line is never wrapped, so one wider than the whole width takes a line
    // without leaving an empty one above.
    if (!first_on_line && chip_x + chip_w > x + width) {
      chip_x = x;
      line_top += 44;
    }
    first_on_line = false;
    // The sub index is compared only for the two chip kinds. ChipX counts too, so the cross stays
    // visible while the pointer is on it.
    const bool hovered = (ui.hovered.kind == PlaceKind::Chip || ui.hovered.kind == PlaceKind::ChipX) &&
                         ui.hovered.sub == index;
    const Rect pill{chip_x, line_top, chip_x + chip_w, line_top + 36};
    const double radius = std::min(std::min(chip_w, 36.0) / 2, 18.0);
    const RoundedRect shape = RoundedRect::uniform(pill, radius);
    fill_shape(scene, hovered ? palette::control_hot : palette::control, shape);
    draw_focus_ring(frame, ui, Place::of(PlaceKind::Chip, index), shape);
    // Hovering slides the text from 22 to 13 without resizing the chip: the right side then has 44
    // - 13 = 31 free, just enough for the 30-wide remove area.
    const double text_x = !removable ? chip_x + 14 : (hovered ? chip_x + 13 : chip_x + 22);
    draw_text(engine, scene, name, text_x, band_text_y(engine, line_top + 8.5, 19, 16), 16, 0, false,
              palette::text);
    if (removable && hovered) {
      const double cx = chip_x + chip_w - 17, cy = line_top + 18;
      const Path cross{PathElement::move_to(cx - 4, cy - 4), PathElement::line_to(cx + 4, cy + 4),
                       PathElement::move_to(cx + 4, cy - 4), PathElement::line_to(cx - 4, cy + 4)};
      const bool on_x = ui.hovered.kind == PlaceKind::ChipX;
      stroke_path(scene, StrokeStyle::round(1.4), Affine::identity(),
                  on_x ? palette::text : palette::secondary, cross);
    }
    add_region(regions, pill, clip, Place::of(PlaceKind::Chip, index));
    add_label(frame, Place::of(PlaceKind::Chip, index), clip_region(pill, clip), "Use " + name);
    if (removable) {
      // Recorded with or without hover; it overlaps the right end of the chip's own region and
      // follows it in the list.
      add_region(regions, Rect{chip_x + chip_w - 30, pill.y0, pill.x1, pill.y1}, clip,
                 Place::of(PlaceKind::ChipX, index));
    }
    chip_x += chip_w + 8;
  }
  // Lines are 44 apart and 36 high, so two lines give 44 + 36 = 80, with no gap after the last.
  return line_top + 36 - y;
}

}  // namespace zavrin
