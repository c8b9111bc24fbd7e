/*
 * Draws the large title field as a rounded box with its text on top, and leaves in the frame the
 * region, caret span and label that belong to it. The box's corners are put in order first,
 * because the radius, text room, region, caret and label are all measured from it. A given box
 * colour replaces the hover fill and changes the text colour with it.
 */
#include "widgets/title_input.h"

#include <algorithm>

#include "ui/palette.h"
#include "ui/state.h"
#include "widgets/regions.h"

namespace zavrin {

namespace {

// The box with its corners in order.
Rect normalised(Rect r) {
  return Rect{std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

}  // namespace

TextInputStyle title_input_style(Rect box, Color text_color, Color placeholder_color) {
  TextInputStyle s;
  s.x0 = box.x0 + 28;
  s.x1 = box.x1 - 28;
  s.y = box.y0 + 16;
  s.size = 40;
  s.box_height = 40;
  s.letter_spacing = -0.6f;
  s.text_color = text_color;
  s.placeholder_color = placeholder_color;
  s.caret_width = 2;
  return s;
}

void draw_title_input(TextEngine& engine, ViewFrame& frame, const UiState& ui, FieldId field,
                      std::string_view value, std::string_view placeholder, Rect box,
                      std::optional<Color> box_color, Rect clip) {
  Scene& scene = frame.scene;
  box = normalised(box);
  // Half the shorter side caps the radius: a 200 by 50 box gets 25, a 200 by 100 box gets 36.
  const double radius = std::min(std::min(box.width(), box.height()) / 2, 36.0);
  const bool hovered = ui.hovered.field() == field;
  const Color fill = box_color ? *box_color : (hovered ? palette::control_hot : palette::control);
  const Color text_color = box_color ? palette::on_name : palette::text;
  fill_shape(scene, fill, RoundedRect::uniform(box, radius));

  const TextInputStyle s = title_input_style(box, text_color, palette::faint);
  Color caret = text_color;
  draw_text_input(engine, frame, ui, field, value, placeholder, s, caret);

  add_region(frame.regions, box, clip, Place::of_field(field));
  if (ui.focus == field) frame.caret = CaretRecord{1, box.y0, box.y1};
  label_text_input(frame, ui, field, clip_region(box, clip), std::string(placeholder), value);
}

}  // namespace zavrin
