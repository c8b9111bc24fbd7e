#include <algorithm>

#include "ui/state.h"
#include "widgets/text_input.h"
#include "text/caret.h"
#include "ui/palette.h"
#include "widgets/regions.h"
#include "util/utf8.h"

namespace zavrin {

namespace {

// A byte offset moved back onto the start of a UTF-8 character, within the text.
std::size_t on_boundary(std::string_view text, uint64_t offset) {
  return utf8::floor_boundary(text, static_cast<std::size_t>(std::min<uint64_t>(offset, text.size())));
}

double width_of(TextEngine& engine, std::string_view text, const TextInputStyle& s, bool tabular) {
  return text_layout(engine, text, s.size, s.letter_spacing, tabular)->width;
}

void draw_placeholder(TextEngine& engine, Scene& scene, std::string_view placeholder,
                      const TextInputStyle& s, double text_y) {
  const double pw = width_of(engine, placeholder, s, false);
  const double px = s.right_aligned ? s.x1 - pw : s.x0;
  draw_text(engine, scene, placeholder, px, text_y, s.size, s.letter_spacing, false,
            s.placeholder_color);
}

}  // namespace

void draw_text_input(TextEngine& engine, ViewFrame& frame, const UiState& ui, FieldId field,
                     std::string_view value, std::string_view placeholder,
                     const TextInputStyle& s, Color& caret_color) {
  Scene& scene = frame.scene;
  const double room = s.x1 - s.x0;
  const double text_y = band_text_y(engine, s.y, s.box_height, s.size);
  auto hit = [&](double x) {
    frame.text_inputs.push_back(TextInputHit{x, s.size, s.letter_spacing, field,
                                             static_cast<uint8_t>(s.tabular ? 1 : 0)});
  };

  if (ui.focus != field) {
    if (!value.empty()) {
      const std::string shown = truncate_text(engine, value, s.size, s.letter_spacing, s.tabular, room);
      const double sw = width_of(engine, shown, s, s.tabular);
      const double sx = s.right_aligned ? s.x1 - sw : s.x0;
      draw_text(engine, scene, shown, sx, text_y, s.size, s.letter_spacing, s.tabular, s.text_color);
      hit(sx);
    } else {
      draw_placeholder(engine, scene, placeholder, s, text_y);
      hit(s.right_aligned ? s.x1 : s.x0);
    }
    return;
  }

  const std::string_view text = ui.edit.text;
  // The shell keeps caret and anchor on character boundaries inside the text; one
  // that is not is measured at the character boundary before it rather than split
  // a character.
  const std::size_t caret = on_boundary(text, ui.edit.caret);
  const std::size_t anchor = on_boundary(text, ui.edit.anchor);
  const double full = width_of(engine, text, s, s.tabular);
  // Where the caret stands in the drawn line: past the text before it, or, in a
  // line with right-to-left runs, where the bidirectional order puts it.
  const double before = caret_x(engine, text, caret, s.size, s.letter_spacing, s.tabular);

  double start_x;
  if (full <= room) {
    start_x = s.right_aligned ? s.x1 - full : s.x0;
  } else {
    const double base = s.right_aligned ? full - room : 0.0;
    double offset = before - base > room ? before - room : base;
    offset = std::min(offset, before);
    start_x = s.x0 - offset;
  }
  hit(start_x);

  push_layer_rect(scene, 1.0f, Rect{s.x0 - 2, s.y - 6, s.x1 + 3, s.y + s.box_height + 6});
  if (text.empty()) draw_placeholder(engine, scene, placeholder, s, text_y);
  if (caret != anchor) {
    // One rectangle per stretch of the line the selected bytes cover: a selection
    // across a change of direction is in several places.
    for (const CaretSpan& span :
         selection_spans(engine, text, std::min(caret, anchor), std::max(caret, anchor), s.size,
                         s.letter_spacing, s.tabular))
      fill_rect(scene, palette::selection, Rect{start_x + span.x0, s.y, start_x + span.x1, s.y + s.box_height});
  }
  if (!text.empty())
    draw_text(engine, scene, text, start_x, text_y, s.size, s.letter_spacing, s.tabular, s.text_color);
  const double cx = (text.empty() && s.right_aligned) ? s.x1 - s.caret_width : start_x + before;
  if (caret != anchor || !ui.caret_shown) caret_color.a = 0;
  fill_rect(scene, caret_color, Rect{cx, s.y, cx + s.caret_width, s.y + s.box_height});
  pop_layer(scene);
}

void label_text_input(ViewFrame& frame, const UiState& ui, FieldId field, Rect box, std::string name,
                      std::string_view value) {
  const bool focused = ui.focus == field;
  const Place place = field == FieldId::FirstScreenName ? Place::of(PlaceKind::FirstScreenName) : Place::of_field(field);
  add_label(frame, place, box, std::move(name), std::string(focused ? std::string_view(ui.edit.text) : value));
}

}  // namespace zavrin
