/*
 * Draws the first screen, which asks for a name and offers a Continue button. Whether the name is
 * ready is worked out once and decides the field's colours, the button's look and what its label
 * says. When there are suggestions the upper panel grows to hold a row of chips, and everything
 * below moves with it.
 */
#include <cmath>

#include "release/release.h"
#include "ui/editor_metrics.h"
#include "ui/focus_route.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/screens.h"
#include "widgets/button.h"
#include "widgets/chips.h"
#include "widgets/focus_ring.h"
#include "widgets/placeholder_strip.h"
#include "widgets/regions.h"
#include "widgets/text_input.h"
#include "widgets/title_input.h"

namespace zavrin {

namespace {
constexpr EditorMetrics m = editor_metrics;
}  // namespace

// Rounded so that the column's edges fall on whole logical pixels; the empty screen uses the same
// left edge.
double column_x(double width) { return std::round((width - m.column_width) / 2); }

void draw_first_screen(TextEngine& te, const UiState& ui, ViewFrame& frame, double width, double height) {
  Scene& scene = frame.scene;
  std::vector<HitRegion>& regions = frame.regions;
  const double u = column_x(width);
  const bool has_chips = !ui.suggestions.empty();
  // The chips need 48 px more. The other 124 in the next line are the 24 px gap and the 100 px
  // lower panel, so at height 900 y is 362 without chips and 338 with them.
  const double hc = has_chips ? 172 : 124;
  const double y = std::round((height - 72 - (hc + 124)) / 2 + 72);

  fill_shape(scene, palette::panel, RoundedRect::uniform(Rect{u, y, u + m.column_width, y + hc}, 24));

  const bool focused = ui.focus == FieldId::FirstScreenName;
  const bool has_name = name_prompt_ready(ui);
  const Rect field{u + m.column_inset, y + 26, u + m.inner_right(), y + 98};
  Color fill = palette::text_at(10);
  // A ready name wins over focus and hover, so the filled field does not change colour under the
  // pointer.
  if (has_name)
    fill = palette::name_filled;
  else if (focused || ui.hovered.kind == PlaceKind::FirstScreenName)
    fill = palette::text_at(18);
  fill_shape(scene, fill, RoundedRect::uniform(field, 36));
  const Color text_color = has_name ? palette::on_name : palette::text;

  const TextInputStyle s = title_input_style(field, text_color, palette::secondary);
  Color caret = text_color;
  draw_text_input(te, frame, ui, FieldId::FirstScreenName, ui.first_name,
                  "Who\xE2\x80\x99s releasing?", s, caret);
  add_region(regions, field, Place::of(PlaceKind::FirstScreenName));
  label_text_input(frame, ui, FieldId::FirstScreenName, field, "Who\xE2\x80\x99s releasing?", ui.first_name);

  if (has_chips)
    draw_chips(te, frame, ui, u + 24, y + 110, 512, true, Rect{-1e6, -1e6, 1e6, 1e6});

  draw_placeholder_strip(scene, u, y + hc - 1);
  fill_shape(scene, palette::panel, RoundedRect::uniform(Rect{u, y + hc + 24, u + m.column_width, y + hc + 124}, 24));
  const Rect button{u + m.column_inset, y + hc + 50, u + m.inner_right(), y + hc + 98};
  const RoundedRect shape = draw_button(te, scene, button, "Continue", has_name);
  draw_focus_ring(frame, ui, Place::of(PlaceKind::Continue), shape);
  // The region is recorded even while the name is not ready; only the look and the Off label show
  // that state, so the code handling the press has to check the name itself.
  add_region(regions, button, Place::of(PlaceKind::Continue));
  add_label(frame, Place::of(PlaceKind::Continue), button, "Continue", {}, {}, has_name ? 0 : ControlLabel::Off);
}

}  // namespace zavrin
