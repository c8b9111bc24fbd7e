/*
 * Lays out and paints the release screen for one frame. editor_layout first turns the window size
 * and UI state into rectangles; a short-lived Editor then paints header, list and save panel from
 * them, into one scene. Along with the pixels it records hit regions for the pointer and labels
 * for a reader, and these can differ: rows scrolled out of sight still get a label but no region.
 * UI state is only read here; the list's rectangle and scroll limit go back to the shell through
 * the frame. The card column and the banner are drawn after the editor, so they lie over it.
 */
#include "view/editor_screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "text/engine.h"
#include "ui/editor_metrics.h"
#include "ui/list_bar.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/card_column.h"
#include "view/cover_view.h"
#include "view/overlays.h"
#include "view/paint.h"
#include "view/track_row.h"
#include "widgets/focus_ring.h"
#include "widgets/placeholder_strip.h"
#include "widgets/regions.h"
#include "widgets/save_label.h"

namespace zavrin {

namespace {

constexpr EditorMetrics m = editor_metrics;

// Both comparisons are strict, so a row that merely touches the panel's edge counts as outside:
// with the panel's top at 100, a row from 36 to 100 is skipped.
bool overlaps_vertically(const Rect& panel, double top, double height) {
  return panel.y0 < top + height && panel.y1 > top;
}

// For the other kinds, such as Header or None, no track counts as selected, whatever ids the
// selection still holds.
bool in_selection(const Selection& s, std::uint32_t id) {
  if (s.kind == Selection::One) return s.id == id;
  if (s.kind == Selection::Many) return std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end();
  return false;
}

// Holds references only, among them one to the layout on draw_release_editor's stack, so an Editor
// must not outlive that call.
struct Editor {
  TextEngine& text;
  const UiState& state;
  ViewFrame& frame;
  Scene& scene;
  double scale;
  Instant now;
  const EditorLayout& lay;
  const Release& release;
  std::vector<HitRegion>& regions;

  TextEngine& te() { return text; }
  const UiState& ui() { return state; }

  void header();
  void list();
  void save_panel();

  void lifted_row(const RowDragView& drag, double y);
  void add_tracks_row(double top);
  void scroll_indicator(double scroll);
};

void Editor::header() {
  const double u = lay.u, y = lay.y;
  const UiState& s = ui();
  fill_shape(scene, palette::panel, capped_round(lay.header, 24));

  const bool cover = release.cover.has_value();
  // Without a cover the header's area starts right of the tile, which then has a region of its own
  // for adding a cover. With a cover it starts at u + 8 and takes in the tile, which records no
  // region in that case.
  const Rect inner{cover ? u + 8 : u + 120, y + 8, u + (m.column_width - 8), y + 120};
  if (s.selection.kind == Selection::Header || s.hovered.kind == PlaceKind::ReleaseHeader)
    fill_shape(scene, palette::panel_hot, capped_round(inner, 16));
  draw_focus_ring(frame, s, Place::of(PlaceKind::ReleaseHeader), capped_round(inner, 16));
  add_region(regions, inner, Place::of(PlaceKind::ReleaseHeader));
  add_label(frame, Place::of(PlaceKind::ReleaseHeader), inner, "Release", {}, {},
            s.selection.kind == Selection::Header ? ControlLabel::Selected : 0);

  const Rect tile{u + 16, y + 16, u + 112, y + 112};
  if (cover) {
    // The tile is 96 logical pixels wide, so at scale 1.5 the picture wanted is 144 device pixels.
    draw_cover(ui().covers, frame, *release.cover, tile, scale);
    add_label(frame, Place::of(PlaceKind::ReleaseHeaderText, 3), tile, "Cover");
  } else {
    const bool hovered = s.hovered.kind == PlaceKind::AddCover;
    fill_shape(scene, hovered ? palette::control_hot : palette::control, capped_round(tile, 8));
    const Color mark = hovered ? palette::text : palette::secondary;
    draw_plus(scene, u + 64, y + 52, 20.0 / 3, 1.25, mark);
    centred_band_text(te(), scene, "Add cover", u + 64, y + 68, 18, 14, 0, false, mark);
    draw_focus_ring(frame, s, Place::of(PlaceKind::AddCover), capped_round(tile, 8));
    add_region(regions, tile, Place::of(PlaceKind::AddCover));
    add_label(frame, Place::of(PlaceKind::AddCover), tile, "Add cover");
  }

  const double tx = cover ? u + 136 : u + 128;
  // The label below gets this whole title, while the drawn text is cut to the room left in the
  // column.
  const std::string_view title = release.title.empty() ? std::string_view("Untitled") : std::string_view(release.title);
  band_text(te(), scene, ellipsize(te(), title, 40, -0.6f, u + m.inner_right() - tx), tx, y + 25, 38, 40, -0.6f, false,
            palette::text);
  const double text_right = u + m.inner_right();
  add_label(frame, Place::of(PlaceKind::ReleaseHeaderText, 0), Rect{tx, y + 25, text_right, y + 63}, std::string(title));
  // Artist and year are told with the same rectangle, the full width of their shared line, because
  // their drawn widths are not known yet at this point.
  if (!release.artist.empty())
    add_label(frame, Place::of(PlaceKind::ReleaseHeaderText, 1), Rect{tx, y + 79, text_right, y + 103}, release.artist);
  if (!release.year.empty())
    add_label(frame, Place::of(PlaceKind::ReleaseHeaderText, 2), Rect{tx, y + 79, text_right, y + 103}, release.year);

  // Artist · year; without an artist the year alone, without a year no dot.
  double year_x = tx;
  if (!release.artist.empty()) {
    // 80 px are held back from the artist's width for the two 10 px gaps, the dot and the year, so
    // a long artist name is shortened before it pushes the year out of the column.
    const std::string artist = ellipsize(te(), release.artist, 20, 0, u + m.inner_right() - tx - 80);
    const double wa = band_text(te(), scene, artist, tx, y + 79, 24, 20, 0, false, palette::secondary)->width;
    if (!release.year.empty()) {
      const double dot_x = tx + wa + 10;
      const double wd = band_text(te(), scene, "\xC2\xB7", dot_x, y + 79, 24, 20, 0, false, palette::secondary)->width;
      year_x = dot_x + wd + 10;
    }
  }
  if (!release.year.empty()) band_text(te(), scene, release.year, year_x, y + 79, 24, 20, 0, false, palette::secondary);

  draw_panel_join(scene, u, lay.header.y1, m.column_width);
}

// Draws the row whose top is at `a`: filled while hovered, otherwise outlined with dashes.
void Editor::add_tracks_row(double a) {
  const double u = lay.u;
  const Rect extent{u + m.column_inset, a, u + m.inner_right(), a + m.row_pitch};
  // Told also while scrolled out of sight, as the rows are.
  add_label(frame, Place::of(PlaceKind::AddTracks), clip_region(extent, lay.list), "Add tracks");
  if (!overlaps_vertically(lay.list, a, m.row_pitch)) return;
  Color content = palette::secondary;
  if (ui().hovered.kind == PlaceKind::AddTracks) {
    fill_shape(scene, palette::control, capped_round(extent, 32));
    content = palette::text;
  } else {
    // Half of the 1.5 px stroke falls on each side of its path, so the path is drawn in by 0.75 to
    // keep the outline inside the extent. The radius follows: 32 - 0.75 = 31.25, limited to half
    // the shorter side.
    const Rect inset{extent.x0 + 0.75, extent.y0 + 0.75, extent.x1 - 0.75, extent.y1 - 0.75};
    const double w = inset.width(), h = inset.height();
    const double r = std::min(31.25, std::min(w, h) / 2);
    // 127 whole dash periods round the outline, so the pattern closes without a seam.
    const double perimeter = 2 * (w + h) - (8 - 2 * std::numbers::pi) * r;
    // A period is 6 + 5 = 11 units and 127 × 11 = 1397, so q is the length of one unit. A
    // perimeter of 1397 gives dashes of 6 and gaps of 5; other perimeters stretch both by the same
    // factor.
    const double q = perimeter / 1397;
    StrokeStyle dashed = StrokeStyle::round(1.5);
    dashed.dashes = {6 * q, 5 * q};
    stroke_shape(scene, dashed, palette::text_at(56), RoundedRect::uniform(inset, r));
  }
  draw_plus(scene, u + 49.5, a + 32, 16.0 / 3, 4.0 / 3, content);
  band_text(te(), scene, "Add tracks", u + 73.5, a + 20, 24, 20, 0, false, content);
  draw_focus_ring(frame, ui(), Place::of(PlaceKind::AddTracks), capped_round(extent, 32));
  add_region(regions, clip_region(extent, lay.list), Place::of(PlaceKind::AddTracks));
}

// Draws the grabbed row in its lifted pose. `y` is the top of row 0 after scrolling and the order
// bar, and drag.grabbed must be a valid index, which list() checks before calling.
void Editor::lifted_row(const RowDragView& drag, double y) {
  const Track& track = release.tracks[drag.grabbed];
  const double u = lay.u;
  const double top = y + m.row_pitch * static_cast<double>(drag.grabbed);
  const bool selected = in_selection(ui().selection, track.id);
  const double ex0 = selected ? u + 48 : u + m.column_inset, ex1 = selected ? u + m.column_width : u + m.inner_right();
  const double cx = (ex0 + ex1) / 2, cy = top + m.row_pitch / 2;
  // The tilt is in degrees; the factor is pi / 180.
  const double rad = drag.tilt * 0.017453292519943295;
  const double c = std::cos(rad), s = std::sin(rad);
  // Read from right to left: the row's centre moves to the origin, the row is scaled and turned
  // there, then it goes back to its place plus the drag's displacement and up to 10 px to the
  // right as lift reaches 1. Without the first step it would turn about the scene's origin and
  // swing away from its slot.
  const Affine lift = Affine::translate(cx + 10 * drag.lift, cy + drag.displacement) * Affine{c, s, -s, c, 0, 0} *
                      Affine::scale(drag.scale, drag.scale) * Affine::translate(-cx, -cy);
  scene.transform = lift;
  // The shadow is pushed before the row so that it lies beneath it, and it carries its own
  // transform. The 18 px offset is applied inside the lift, so it tilts and scales with the row.
  // At lift 0 the shadow is fully transparent.
  scene.commands.push_back(SceneCommand::Shadow{Rect{ex0, top, ex1, top + m.row_pitch}, lift * Affine::translate(0, 18),
                                                hex_color(0x000000, static_cast<float>(0.55 * drag.lift)), 32, 20});
  draw_track_row(te(), scene, ui(), track, static_cast<std::uint32_t>(track.track_no), top, u, u + m.column_width,
                 false, now);
  // The transform stays on the scene until it is reset; left in place, it would also move what
  // list() draws next.
  scene.transform = Affine::identity();
}

// Where the list stands, while it scrolls or the pointer is over it, at the panel's
// right edge beside the rows. It records no region: the rows and the list keep
// the pointer.
void Editor::scroll_indicator(double scroll) {
  // Written as a negated comparison so that NaN leaves too, as does a list that fits its panel.
  if (!(lay.scroll_max > 0)) return;
  const double strength = list_bar_strength(ui(), now);
  if (!(strength > 0)) return;
  constexpr ListBarMetrics b = list_bar_metrics;
  const Rect& panel = lay.list;
  const ListBarThumb thumb =
      list_bar_thumb(panel.y0, panel.y1, lay.content_height, lay.list_height, scroll, lay.scroll_max);
  const double x1 = panel.x1 - b.edge_gap, x0 = x1 - b.width;
  fill_shape(scene, palette::text_at(static_cast<float>(b.alpha * strength)),
             capped_round(Rect{x0, thumb.top, x1, thumb.bottom}, b.width / 2));
}

void Editor::list() {
  const UiState& s = ui();
  const Rect& panel = lay.list;
  const double u = lay.u;
  fill_shape(scene, palette::panel, capped_round(panel, 24));
  add_region(regions, panel, Place::of(PlaceKind::List));
  add_label(frame, Place::of(PlaceKind::List), panel, "Tracks");
  frame.list_rect = ViewRect{panel.x0, panel.y0, panel.x1, panel.y1};
  frame.list_scroll_limit = lay.scroll_max;

  // The rows are cut to the panel's rounded shape until the pop_layer at the end of this method.
  // An early return in between would leave the layer open for the panels drawn later.
  push_layer(scene, 1, capped_round(panel, 24));
  // NaN is caught first because std::clamp would let it through. The stored scroll may lie beyond
  // the limit, for example after tracks were removed: 500 with a limit of 300 draws at 300, and
  // the state itself is left unchanged.
  const double scroll = std::isnan(s.list_scroll) ? 0 : std::clamp(s.list_scroll, 0.0, lay.scroll_max);
  double y = panel.y0 + m.list_padding - scroll;

  if (s.selection.kind == Selection::None && s.order_check) {
    if (overlaps_vertically(panel, y, 32)) {
      const double r = u + 536;
      // The bar is laid out from the right: the button takes its text's width plus 14 px on each
      // side, and the question gets what remains after a 12 px gap. With a text width of 72 the
      // button starts at u + 436 and the question has 384 px.
      const double b = r - (text_layout(te(), "Looks right", 14, 0, false)->width + 28);
      const std::string ask =
          ellipsize(te(), "Is this the album order? Drag songs to change it.", 15, 0, b - 12 - (u + 40));
      band_text(te(), scene, ask, u + 40, y + 6, 20, 15, 0, false, palette::secondary);
      const Rect button{b, y, r, y + 32};
      fill_shape(scene, palette::control, capped_round(button, 16));
      centred_band_text(te(), scene, "Looks right", (b + r) / 2, y + 7, 18, 14, 0, false, palette::text);
      draw_focus_ring(frame, s, Place::of(PlaceKind::OrderOk), capped_round(button, 16));
      add_region(regions, clip_region(button, panel), Place::of(PlaceKind::OrderOk));
      add_label(frame, Place::of(PlaceKind::OrderOk), clip_region(button, panel), "Looks right",
                "Is this the album order? Drag songs to change it.");
    }
    // Added even when the bar is scrolled out of sight; otherwise the rows would jump up as soon
    // as it left the panel.
    y += m.order_bar;
  }

  const std::vector<Track>& tracks = release.tracks;
  const std::size_t n = tracks.size();
  // Every row is told, also one scrolled out of sight, so a reader can walk the list.
  for (std::size_t i = 0; i < n; ++i) {
    const Track& t = tracks[i];
    const double top = y + m.row_pitch * static_cast<double>(i);
    add_label(frame, Place::of(PlaceKind::Track, 0, t.id), clip_region(Rect{u, top, u + m.column_width, top + m.row_pitch}, panel),
              track_row_words(t, static_cast<std::uint32_t>(t.track_no)), {}, {},
              in_selection(s.selection, t.id) ? ControlLabel::Selected : 0);
  }
  if (!s.row_drag_view) {
    for (std::size_t i = 0; i < n; ++i) {
      const double top = y + m.row_pitch * static_cast<double>(i);
      if (!overlaps_vertically(panel, top, m.row_pitch)) continue;
      const Track& t = tracks[i];
      // Compared by track id, not by index, so the hover stays with its track when the order
      // changes.
      const bool hovered = s.hovered.kind == PlaceKind::Track && s.hovered.id == t.id;
      const Rect pill = draw_track_row(te(), scene, s, t, static_cast<std::uint32_t>(t.track_no), top, u,
                                       u + m.column_width, hovered, now);
      // The clickable area is the pill that was actually drawn, cut to the panel, so the hidden
      // part of a half-scrolled row does not take the pointer outside the list.
      add_region(regions, clip_region(pill, panel), Place::of(PlaceKind::Track, 0, t.id));
    }
  } else {
    // A drag may outlive its rows (tracks removed, another release opened): an index
    // or an offset that no longer names a row is left out rather than read.
    const RowDragView& drag = *s.row_drag_view;
    for (std::size_t i = 0; i < n; ++i) {
      // The grabbed row is left for last, so that it is painted over its neighbours. In this
      // branch the rows record no regions, and the list's own region stays.
      if (i == drag.grabbed) continue;
      const double offset = i < drag.offsets.size() ? drag.offsets[i] : 0.0;
      const double top = y + m.row_pitch * static_cast<double>(i) + offset;
      if (!overlaps_vertically(panel, top, m.row_pitch)) continue;
      draw_track_row(te(), scene, s, tracks[i], static_cast<std::uint32_t>(tracks[i].track_no), top, u,
                     u + m.column_width, false, now);
    }
    if (drag.grabbed < n) lifted_row(drag, y);
  }

  // Placed after the last slot, n pitches below the first, which also works for a release without
  // tracks. The row disappears while a save runs.
  if (s.save_run.kind != SaveRun::Run) add_tracks_row(y + m.row_pitch * static_cast<double>(n) + m.add_tracks_gap);
  // Drawn last inside the layer, so the thumb lies over the rows and is cut to the same rounded
  // shape.
  scroll_indicator(scroll);
  pop_layer(scene);
}

void Editor::save_panel() {
  const UiState& s = ui();
  const double u = lay.u;
  draw_placeholder_strip(scene, u, lay.list.y1 - 1);
  fill_shape(scene, palette::panel, capped_round(lay.save, 24));

  const ReleaseStatus status = release_status(release, s.save_run);
  const std::string label = save_button_label(status);
  const double top = lay.save.y0 + m.list_padding;
  const Rect button{u + m.column_inset, top, u + m.inner_right(), top + 48};
  const RoundedRect shape = capped_round(button, 24);
  const bool hovered = s.hovered.kind == PlaceKind::SaveButton;
  const double cx = (button.x0 + button.x1) / 2;
  // The ring stays while a save runs (the keyboard stays on the button).
  draw_focus_ring(frame, s, Place::of(PlaceKind::SaveButton), shape);

  switch (status.kind) {
    case ReleaseStatus::Saving: {
      fill_shape(scene, palette::control, shape);
      push_layer(scene, 1, shape);
      // The total is raised to at least 1, so a save that has nothing to count yet shows an empty
      // bar instead of dividing by zero. 3 of 12 fills a quarter of the button.
      const double done = (m.inner_right() - m.column_inset) * static_cast<double>(status.saved) /
                          static_cast<double>(std::max<std::uint64_t>(status.total, 1));
      fill_rect(scene, palette::text_at(36), Rect{u + m.column_inset, top, u + m.column_inset + done, top + 48});
      pop_layer(scene);
      centred_band_text(te(), scene, label, cx, top + 12, 24, 20, 0, true, palette::text);
      add_label(frame, Place::of(PlaceKind::SaveButton), button, label, {}, {}, ControlLabel::Off);
      return;  // no region while a save runs
    }
    case ReleaseStatus::Saved: {
      fill_shape(scene, hovered ? palette::control_hot : palette::control, shape);
      // The tick takes 30 px before the label, and both are centred as one group: with a label 50
      // px wide the group starts at cx - 40 and the text at cx - 10.
      const double g = cx - (text_layout(te(), label, 20, 0, false)->width + 30) / 2;
      const double by = top + 14;
      const Path check{PathElement::move_to(g + 25.0 / 6, by + 125.0 / 12), PathElement::line_to(g + 95.0 / 12, by + 85.0 / 6),
                       PathElement::line_to(g + 95.0 / 6, by + 25.0 / 4)};
      stroke_path(scene, StrokeStyle::round(5.0 / 3), Affine::identity(), palette::text, check);
      band_text(te(), scene, label, g + 30, top + 12, 24, 20, 0, false, palette::text);
      break;
    }
    default: {
      // The pressed colour needs the pointer over the button as well, so a press dragged off the
      // button looks released.
      const Color fill = hovered && s.save_pressed ? palette::text_pressed : hovered ? palette::text_bright : palette::text;
      fill_shape(scene, fill, shape);
      centred_band_text(te(), scene, label, cx, top + 12, 24, 20, 0, false, palette::background);
      break;
    }
  }
  // Reached by every state except Saving, so a saved release keeps a button that can be clicked.
  add_region(regions, button, Place::of(PlaceKind::SaveButton));
  add_label(frame, Place::of(PlaceKind::SaveButton), button, label);
}

}  // namespace

EditorLayout editor_layout(const UiState& ui, double width, double height) {
  // The save panel's top and bottom below the header block's top (the list's is list_offset()).
  constexpr double save_top = m.list_offset() + m.panel_gap;
  constexpr double column_bottom = m.fixed_height();
  EditorLayout l;
  l.content_height = list_content_height(ui);
  l.list_height = list_panel_height(ui, height);
  // 900 px of rows in a 600 px panel can scroll by 300; rows that fit give 0, which also turns the
  // scroll indicator off.
  l.scroll_max = std::max(l.content_height - l.list_height, 0.0);
  const double top = m.header_band + m.column_margin;
  // With a selection, a group 1088 px wide is centred instead of the column alone, and the top is
  // fixed: at width 1440 the column starts at 176. Rounding keeps the edges on whole logical
  // pixels.
  if (ui.selection.kind != Selection::None) {
    l.u = std::round((width - 1088) / 2);
    l.y = top;
  } else {
    l.u = std::round((width - m.column_width) / 2);
    // Centred in what the band and the margins leave of the window.
    const double room = height - (m.header_band + 2 * m.column_margin);
    // In a window too low for the column the spare room would be negative; it is held at 0, so the
    // column starts at its top margin and runs off the bottom instead of sliding under the band.
    l.y = std::round(std::max((room - (l.list_height + column_bottom)) / 2, 0.0) + top);
  }
  const double u = l.u, y = l.y, h = l.list_height;
  l.header = Rect{u, y, u + m.column_width, y + m.header_height};
  l.list = Rect{u, y + m.list_offset(), u + m.column_width, y + m.list_offset() + h};
  l.save = Rect{u, y + save_top + h, u + m.column_width, y + column_bottom + h};
  return l;
}

void draw_release_editor(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame) {
  // Without a release nothing is drawn or recorded; the Editor below dereferences it unchecked.
  if (!ui.release) return;
  const EditorLayout lay = editor_layout(ui, input.width, input.height);
  Editor editor{te, ui, frame, frame.scene, input.scale, input.now, lay, *ui.release, frame.regions};
  editor.header();
  editor.list();
  editor.save_panel();
}

void draw_release_screen(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame) {
  draw_release_editor(te, ui, input, frame);
  draw_card_column(te, ui, input, frame);
  draw_banner(te, ui, input, frame);
}

}  // namespace zavrin
