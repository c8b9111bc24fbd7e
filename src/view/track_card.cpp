/*
 * Lays out a track card's rows from top to bottom and draws them. card_height adds up the row
 * heights without drawing, while draw_track_card sends each row to the RowPainter overload for its
 * type and uses the returned bottom as the next row's top. Both passes must come to the same
 * heights for the same rows and UI state. The one row that varies with the state is the focused
 * field, which grows by the lines of its suggestion chips.
 */
#include "view/track_card.h"

#include <algorithm>

#include "widgets/regions.h"
#include "widgets/text_input.h"
#include "widgets/chips.h"
#include "widgets/focus_ring.h"
#include "widgets/field_row.h"
#include "text/engine.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/paint.h"

namespace zavrin {

namespace {

constexpr double row_w = 448;

// The chips' lines under a focused field, wrapped as draw_chips wraps them.
std::size_t chip_lines(TextEngine& te, const UiState& ui, bool removable) {
  // The width a chip has beyond its text. It must match what draw_chips uses, or the counted lines
  // differ from the drawn ones.
  const double margin = removable ? 44 : 28;
  // Suggestions after the 255th add no lines.
  const std::size_t count = std::min<std::size_t>(ui.suggestions.size(), 255);
  std::size_t lines = 0;
  double run = 0;
  bool first_on_line = true;
  for (std::size_t i = 0; i < count; ++i) {
    const double w = text_layout(te, ui.suggestions[i], 16, 0, false)->width + margin;
    if (lines == 0) lines = 1;
    // Chips 200, 200 and 100 wide: the second ends at 408 and fits, run becomes 416, and the third
    // would end at 516, so it starts line two. The flag only spares the very first chip, so an
    // overlong one does not leave an empty line above it.
    if (!first_on_line && run + w > 432) {
      ++lines;
      run = 0;
    }
    first_on_line = false;
    run += w + 8;
  }
  return lines;
}

bool is_focused(const UiState& ui, FieldId field) { return ui.focus == field; }

// Returns the label's width, from which the callers work out the room left for the value.
double row_label(TextEngine& te, Scene& scene, const char* label, double x, double d,
                 Color color = palette::secondary) {
  return band_text(te, scene, label, x + 24, d + 18.5, 19, 16, 0, false, color)->width;
}

// Holds references into the frame and the UI state, so it must not outlive the draw call that
// builds it. scene and regions are members of the same frame.
struct RowPainter {
  TextEngine& te;
  ViewFrame& frame;
  Scene& scene;
  const UiState& ui;
  double x;
  // Limits the recorded regions and label boxes to the card's visible part; the row shapes are
  // filled without it.
  Rect clip;
  std::vector<HitRegion>& regions;

  // Each returns the row's bottom.
  double operator()(const CardRow::Field& f, double d) {
    const FieldRow& row = f.row;
    const Rect box{x, d, x + row_w, d + 56};
    const bool focused = is_focused(ui, row.field);
    const bool hovered = ui.hovered.field() == row.field;
    // Focus wins over hover.
    fill_shape(scene, focused ? hex_color(0x353535) : hovered ? palette::control_hot : palette::control,
               capped_round(box, 28));
    const double label_w = row_label(te, scene, row.label, x, d);
    TextInputStyle s;
    // The input runs from 16 px after the label to x + 424, where the values of the other rows end
    // too.
    s.x0 = x + 24 + label_w + 16;
    s.x1 = x + 424;
    s.y = d + 16;
    s.size = 20;
    s.box_height = 24;
    s.tabular = row.tabular != 0;
    s.right_aligned = true;
    s.text_color = row.dim ? palette::secondary : palette::text;
    s.placeholder_color = palette::faint;
    s.caret_width = 1;
    Color caret = palette::text;
    draw_text_input(te, frame, ui, row.field, row.value, row.placeholder, s, caret);
    add_region(regions, box, clip, Place::of_field(row.field));
    // Tracks that differ show "Mixed" where the value would be; a reader hears it there too.
    const bool mixed = row.value.empty() && row.placeholder == "Mixed";
    label_text_input(frame, ui, row.field, clip_region(box, clip), row.label, mixed ? row.placeholder : row.value);
    double bottom = d + 56;
    if (focused) {
      // 12 px above the chips and 4 below make the 16 that card_height adds.
      if (!ui.suggestions.empty())
        bottom += draw_chips(te, frame, ui, x + 8, d + 56 + 12, 432, removable_suggestions(row.field), clip) + 16;
      // Spans the whole row with its chips, so scrolling the caret into view takes the suggestions
      // along.
      frame.caret = CaretRecord{1, d, bottom};
    }
    return bottom;
  }

  double operator()(const CardRow::Explicit& e, double d) {
    const Rect box{x, d, x + row_w, d + 56};
    const bool hovered = ui.hovered.kind == PlaceKind::Explicit;
    fill_shape(scene, hovered ? palette::control_hot : palette::control, capped_round(box, 28));
    row_label(te, scene, "Explicit", x, d);
    Color fill = palette::text, letter = palette::background;
    if (!e.on) {
      // When off, the badge is a faint tint that gets stronger under the pointer. When on, it
      // looks the same with or without hover.
      fill = hex_color(0xE6E2DA, hovered ? 0.1608f : 0.0784f);
      letter = hovered ? palette::secondary : palette::faint;
    }
    fill_shape(scene, fill, capped_round(Rect{x + 396, d + 14, x + 424, d + 42}, 6));
    centred_band_text(te, scene, "E", x + 410, d + 19, 18, 16, 0, false, letter);
    draw_focus_ring(frame, ui, Place::of(PlaceKind::Explicit), capped_round(box, 28));
    add_region(regions, box, clip, Place::of(PlaceKind::Explicit));
    add_label(frame, Place::of(PlaceKind::Explicit), clip_region(box, clip), "Explicit", {}, {}, e.on ? ControlLabel::On : 0);
    return d + 56;
  }

  double operator()(const CardRow::More&, double d) {
    const Rect box{x, d, x + row_w, d + 56};
    const bool hovered = ui.hovered.kind == PlaceKind::MoreDetails;
    if (hovered) fill_shape(scene, palette::control, capped_round(box, 28));
    const Color c = hovered ? palette::text : palette::secondary;
    row_label(te, scene, ui.more_details ? "Fewer details" : "More details", x, d, c);
    // y grows downwards, so with the details open the ends at 30.5 lie below the tip at 25.5 and
    // the chevron points up. Both forms are centred on 28, the middle of the row.
    const double a = ui.more_details ? 30.5 : 25.5, b = ui.more_details ? 25.5 : 30.5;
    const Path chevron{PathElement::move_to(x + 413, d + a), PathElement::line_to(x + 418, d + b),
                       PathElement::line_to(x + 423, d + a)};
    stroke_path(scene, StrokeStyle::round(1.75), Affine::identity(), c, chevron);
    draw_focus_ring(frame, ui, Place::of(PlaceKind::MoreDetails), capped_round(box, 28));
    add_region(regions, box, clip, Place::of(PlaceKind::MoreDetails));
    add_label(frame, Place::of(PlaceKind::MoreDetails), clip_region(box, clip), ui.more_details ? "Fewer details" : "More details",
              {}, {}, ui.more_details ? ControlLabel::Open : 0);
    return d + 56;
  }

  double operator()(const CardRow::Heading&, double d) {
    band_text(te, scene, "From the album", x + 24, d + 20, 18, 14, 0, false, palette::faint);
    return d + 46;
  }

  double operator()(const CardRow::Info& info, double d) {
    fill_border_ring(scene, Rect{x, d, x + row_w, d + 56}, 28, hex_color(0xE6E2DA, 0.1216f));
    const double label_w = row_label(te, scene, info.label, x, d);
    const bool has_value = !info.value.empty();
    // 384 is the 400 px between the row's insets less the 16 px gap after the label. A label 84
    // wide leaves 300, so the value starts no further left than x + 124.
    const std::string shown =
        truncate_text(te, has_value ? std::string_view(info.value) : std::string_view(info.fallback), 20, 0,
                      info.tabular, 384 - label_w);
    if (!shown.empty())
      right_band_text(te, scene, shown, x + 424, d + 16, 24, 20, 0, info.tabular,
                      has_value ? palette::secondary : palette::faint);
    return d + 56;
  }

  double operator()(const CardRow::Text& t, double d) {
    fill_shape(scene, palette::control, capped_round(Rect{x, d, x + row_w, d + 56}, 28));
    const double label_w = row_label(te, scene, t.label, x, d);
    const std::string shown = ellipsize(te, t.value, 20, 0, 384 - label_w);
    if (!shown.empty()) right_band_text(te, scene, shown, x + 424, d + 16, 24, 20, 0, false, palette::text);
    return d + 56;
  }

  double operator()(const CardRow::Spacer& s, double d) { return d + s.height; }
};

}  // namespace

// Decides the chip margin when lines are counted and the chip form when they are drawn, so both
// passes have to ask here. A field not listed gets plain chips.
bool removable_suggestions(FieldId field) {
  switch (field) {
    case FieldId::FirstScreenName:
    case FieldId::TrackArtist:
    case FieldId::TrackFeat:
    case FieldId::TrackWriters:
    case FieldId::TrackProducers:
    case FieldId::ReleaseArtist:
    case FieldId::ManyTracksWriters:
    case FieldId::ManyTracksFeat:
    case FieldId::ManyTracksProducers:
      return true;
    default:
      return false;
  }
}

// Mirrors the bottoms that RowPainter returns. A new row type without a branch here counts as 56,
// while a missing painter overload stops the build at std::visit.
double card_height(TextEngine& te, const CardRows& rows, const UiState& ui) {
  double h = 0;
  for (const CardRow& row : rows) {
    if (row.get<CardRow::Heading>()) {
      h += 46;
    } else if (const auto* s = row.get<CardRow::Spacer>()) {
      h += s->height;
    } else if (const auto* f = row.get<CardRow::Field>();
               f && is_focused(ui, f->row.field) && !ui.suggestions.empty()) {
      const double lines = static_cast<double>(chip_lines(te, ui, removable_suggestions(f->row.field)));
      // Two lines of chips give 56 + 16 + 72 + 8 = 152. With suggestions present there is at least
      // one line, so the gap term is not negative.
      h += 56 + 16 + 36 * lines + 8 * (lines - 1);
    } else {
      h += 56;
    }
  }
  return h;
}

void draw_track_card(TextEngine& te, ViewFrame& frame, const CardRows& rows, const UiState& ui, double x,
                     double y, Rect clip) {
  RowPainter paint{te, frame, frame.scene, ui, x, clip, frame.regions};
  double d = y;
  // Rows outside the clip are painted as well, since each row needs the bottom of the one before.
  for (const CardRow& row : rows) d = std::visit([&](const auto& r) { return paint(r, d); }, row.v);
}

}  // namespace zavrin
