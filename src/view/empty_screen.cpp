/*
 * Draws the screen shown before a release is open: a large target for choosing or dropping files,
 * and below it a save panel whose button does nothing yet. Hover, a pending drop, the busy text
 * and the empty-folder notice from the UI state change how the target looks and what its label
 * says. Its region, ring and label are recorded in each of these states.
 */
#include <cmath>

#include "ui/editor_metrics.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/screens.h"
#include "widgets/button.h"
#include "widgets/focus_ring.h"
#include "widgets/placeholder_strip.h"
#include "widgets/regions.h"

namespace zavrin {

namespace {

constexpr EditorMetrics m = editor_metrics;

// A single-line text centred horizontally on cx in the band (top, height).
void centred_text(TextEngine& te, Scene& scene, std::string_view text, double cx, double top,
                  double height, float size, float spacing, Color color) {
  // The text is laid out once to learn its width, then drawn from half that width left of cx, with
  // the same size and spacing so that the two agree.
  const double w = text_layout(te, text, size, spacing, false)->width;
  draw_text(te, scene, text, cx - w / 2, band_text_y(te, top, height, size), size, spacing, false, color);
}

}  // namespace

void draw_empty_screen(TextEngine& te, const UiState& ui, ViewFrame& frame, double width, double height) {
  Scene& scene = frame.scene;
  const double u = column_x(width);
  // 388 is the height of both panels with their gap (264 + 24 + 100), centred below the top 72 px.
  // A height of 900 gives (900 - 460) / 2 + 72 = 292.
  const double z = std::round((height - 72 - 388) / 2 + 72);
  const double cx = u + m.column_width / 2;

  fill_shape(scene, palette::panel, RoundedRect::uniform(Rect{u, z, u + m.column_width, z + 264}, 24));
  const Rect target{u + m.column_inset, z + 16, u + m.inner_right(), z + 248};
  const bool hot = ui.hovered.kind == PlaceKind::ChooseFiles || ui.drop_hover;
  if (hot) {
    fill_shape(scene, palette::text_at(5), RoundedRect::uniform(target, 12));
    fill_border_ring(scene, target, 12, hex_color(0xE6E2DA, 0.2f));
  } else {
    fill_border_ring(scene, target, 12, palette::text_at(26));
  }

  if (ui.busy) {
    const std::string& busy = *ui.busy;
    const double w = text_layout(te, busy, 20, 0, false)->width;
    // Text and dot are centred together: the dot's centre is 12 px after the text and its radius
    // is 4, which makes the 16.
    const double x = cx - (w + 16) / 2;
    draw_text(te, scene, busy, x, band_text_y(te, z + 120, 24, 20), 20, 0, false, palette::secondary);
    fill_circle(scene, palette::busy_dot, Circle{x + w + 12, z + 132, 4});
  } else {
    centred_text(te, scene, ui.empty_folder ? "No songs in that folder" : "Drop your release", cx,
                 z + 48, 38, 40, -0.6f, palette::text);
    const double wl = text_layout(te, "Choose files", 20, 0, false)->width;
    const double ws = text_layout(te, "Ctrl+O", 20, 0, false)->width;
    // Half the button's width: 18 px at each end and 12 px between the two texts make 48. With
    // widths of 110 and 60 the button is 218 wide and the shortcut starts 140 px in.
    const double k = (ws + wl + 48) / 2;
    fill_shape(scene, hot ? palette::control_hot : palette::control,
               RoundedRect::uniform(Rect{cx - k, z + 110, cx + k, z + 154}, 22));
    const double ty = band_text_y(te, z + 120, 24, 20);
    draw_text(te, scene, "Choose files", cx - k + 18, ty, 20, 0, false, palette::text);
    draw_text(te, scene, "Ctrl+O", cx - k + 30 + wl, ty, 20, 0, false, palette::secondary);
    centred_text(te, scene, "Songs or a folder. WAV, AIFF, FLAC, MP3, M4A.", cx, z + 204, 20, 16, 0,
                 palette::secondary);
  }
  draw_focus_ring(frame, ui, Place::of(PlaceKind::ChooseFiles), RoundedRect::uniform(target, 12));
  add_region(frame.regions, target, Place::of(PlaceKind::ChooseFiles));
  std::string hint = ui.busy ? *ui.busy : "Songs or a folder. WAV, AIFF, FLAC, MP3, M4A.";
  // The notice goes in front of the usual hint, and is left out while busy, when the hint is the
  // busy text alone.
  if (!ui.busy && ui.empty_folder) hint = "No songs in that folder. " + hint;
  add_label(frame, Place::of(PlaceKind::ChooseFiles), target, "Choose files", {}, std::move(hint));

  draw_placeholder_strip(scene, u, z + 263);
  fill_shape(scene, palette::panel, RoundedRect::uniform(Rect{u, z + 288, u + m.column_width, z + 388}, 24));
  // Drawn disabled, with no region, ring or label, so neither pointer nor keyboard can reach it.
  draw_button(te, scene, Rect{u + m.column_inset, z + 314, u + m.inner_right(), z + 362}, "Save", false);
}

}  // namespace zavrin
