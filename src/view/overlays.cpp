/*
 * Each function returns at once when its part of the UI state is unset. Otherwise it paints its
 * layer back to front into frame.scene and records hit regions and labels from the rectangles it
 * painted. The toast and the menu measure their text first to size their boxes, while the banner's
 * size is fixed. Nothing is kept between frames, so a change of geometry has to reach shape, focus
 * ring, region and label together.
 */
#include "view/overlays.h"

#include <algorithm>

#include <fmt/format.h>

#include "widgets/focus_ring.h"
#include "widgets/regions.h"
#include "view/cover_view.h"
#include "render/scene.h"
#include "text/engine.h"
#include "ui/menu.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/ease.h"
#include "view/paint.h"

namespace zavrin {
namespace {

bool hovered(const UiState& ui, PlaceKind kind) { return ui.hovered.kind == kind; }

// An item's width: its label at 16 px plus 40, and 24 plus its shortcut at 14 px
// when it has one.
double item_width(TextEngine& te, const MenuEntry& e) {
  // The 40 is 20 px of panel on either side of the text: draw_menu starts the label at 32, the
  // panel at 12, and ends the shortcut at right - 20. The 24 is the gap between label and
  // shortcut.
  double w = 40 + text_layout(te, *e.label, 16, 0, false)->width;
  if (!e.shortcut.empty()) w += 24 + text_layout(te, e.shortcut, 14, 0, false)->width;
  return w;
}

}  // namespace

void draw_banner(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame) {
  if (!ui.banner || !ui.release) return;
  Scene& scene = frame.scene;
  const double width = input.width, scale = input.scale;
  const Instant now = input.now;
  const Banner& banner = *ui.banner;
  const Release& release = *ui.release;

  const double e = entry_ease_after(now.seconds_since(banner.shown_at), 0.32);
  // In a window 1000 wide x0 goes from 648 to 624 as e goes from 0 to 1, and x1 comes to rest at
  // 984, 16 px from the edge.
  const double x0 = width - 376 + 24 * (1 - e), x1 = x0 + 360;
  // Everything up to pop_layer fades as one group. The layer is 2 px larger than the body on each
  // side so that it holds the ring drawn 1 px outside it.
  push_layer_rect(scene, static_cast<float>(e), Rect{x0 - 2, 86, x1 + 2, 239});
  fill_border_ring(scene, Rect{x0 - 1, 87, x1 + 1, 238}, 25, palette::text_at(26));
  const Rect body{x0, 88, x1, 237};
  fill_shape(scene, palette::control, capped_round(body, 24));
  if (release.cover) draw_cover(ui.covers, frame, *release.cover, Rect{x0 + 16, 106.5, x0 + 56, 146.5}, scale);

  band_text(te, scene, banner.label, x0 + 72, 104, 19, 16, 0, false, palette::secondary);
  // 228 px ends the value at x0 + 300, 16 px before the close disc. The text keeps its place when
  // there is no cover.
  band_text(te, scene, ellipsize(te, banner.value, 20, 0, 228), x0 + 72, 125, 24, 20, 0, false, palette::text);

  fill_circle(scene, hovered(ui, PlaceKind::BannerX) ? palette::close_disc_hot : palette::control_hot,
              Circle{x1 - 30, 124, 14});
  draw_focus_ring(frame, ui, Place::of(PlaceKind::BannerX), RoundedRect::uniform(Rect{x1 - 44, 110, x1 - 16, 138}, 14));
  stroke_path(scene, StrokeStyle::round(1), Affine::identity(), palette::text,
              {PathElement::move_to(x1 - 33.5, 120.5), PathElement::line_to(x1 - 26.5, 127.5),
               PathElement::move_to(x1 - 26.5, 120.5), PathElement::line_to(x1 - 33.5, 127.5)});

  const Rect apply{x0 + 16, 173, x1 - 16, 221};
  fill_shape(scene, hovered(ui, PlaceKind::BannerApply) ? palette::text_bright : palette::text, capped_round(apply, 24));
  centred_band_text(te, scene, fmt::format("Use on all {} tracks", release.tracks.size()),
                    (apply.x0 + apply.x1) / 2, 185, 24, 20, 0, false, palette::background);
  draw_focus_ring(frame, ui, Place::of(PlaceKind::BannerApply), capped_round(apply, 24));
  pop_layer(scene);

  // The buttons lie inside the body, so they are recorded after it. The regions use the eased x0
  // and x1 and so move with the slide.
  add_region(frame.regions, body, Place::of(PlaceKind::Card));
  add_region(frame.regions, Rect{x1 - 44, 110, x1 - 16, 138}, Place::of(PlaceKind::BannerX));
  add_region(frame.regions, apply, Place::of(PlaceKind::BannerApply));
  add_label(frame, Place::of(PlaceKind::Banner), body, banner.label, {}, banner.value);
  add_label(frame, Place::of(PlaceKind::BannerApply), apply, fmt::format("Use on all {} tracks", release.tracks.size()));
  add_label(frame, Place::of(PlaceKind::BannerX), Rect{x1 - 44, 110, x1 - 16, 138}, "Close");
}

void draw_toast(TextEngine& te, ViewFrame& frame, double width, const UiState& ui) {
  if (!ui.toast) return;
  Scene& scene = frame.scene;
  const Toast& toast = *ui.toast;
  const double text_w = text_layout(te, toast.text, 16, 0, false)->width;
  const double undo_w = toast.with_undo ? text_layout(te, "Undo", 16, 0, false)->width + 22 : 0;
  // 18 px before the text, 16 between text and button, 6 after the button. With a text 100 wide
  // and "Undo" 36 wide, undo_w is 58 and toast_w 198.
  const double toast_w = toast.with_undo ? text_w + 18 + undo_w + 22 : text_w + 36;
  const double right = width - 16, left = right - toast_w;
  fill_shape(scene, palette::control, capped_round(Rect{left, 88, right, 128}, 20));
  band_text(te, scene, toast.text, left + 18, 98.5, 19, 16, 0, false, palette::text);
  add_label(frame, Place::of(PlaceKind::Toast), Rect{left, 88, right, 128}, toast.text);
  if (!toast.with_undo) return;

  const Rect undo{right - 6 - undo_w, 94, right - 6, 122};
  const bool hot = hovered(ui, PlaceKind::Undo);
  fill_shape(scene, hot ? palette::text : palette::text_at(41), capped_round(undo, 14));
  centred_band_text(te, scene, "Undo", (undo.x0 + undo.x1) / 2, 98.5, 19, 16, 0, false,
                    hot ? palette::background : palette::text);
  draw_focus_ring(frame, ui, Place::of(PlaceKind::Undo), capped_round(undo, 14));
  add_region(frame.regions, undo, Place::of(PlaceKind::Undo));
  add_label(frame, Place::of(PlaceKind::Undo), undo, "Undo");
}

void draw_menu(TextEngine& te, ViewFrame& frame, double width, double height, const UiState& ui) {
  if (!ui.menu_open) return;
  Scene& scene = frame.scene;
  std::vector<HitRegion>& regions = frame.regions;
  add_region(regions, Rect{0, 0, width, height}, Place::of(PlaceKind::MenuCatch));
  // The menu's label goes in before its items' labels but gets its box only at the end, so its
  // index is kept to find it again.
  const std::size_t menu_label = frame.labels.size();
  add_label(frame, Place::of(PlaceKind::MenuCatch), Rect{}, "Menu");
  const std::vector<MenuEntry> entries = build_menu(ui.release.has_value());

  // The panel is painted under the items, so its size is needed first. Rows start at 70 and the
  // last one is followed by 6 px: three items and a separator give 76 + 102 + 13 = 191, with the
  // last row ending at 185. The steps 34 and 13 must match the drawing loop below.
  double widest = 240, bottom = 76;
  for (const MenuEntry& e : entries) {
    if (e.label) widest = std::max(widest, item_width(te, e));
    bottom += e.label ? 34 : 13;
  }
  const double right = 12 + widest;

  // Eight faint layers, each reaching 3 px further than the one before, add up to a soft shadow.
  // They sit 18 px lower than the panel, which is painted over them.
  for (double e = 3; e <= 24; e += 3)
    fill_shape(scene, hex_color(0x000000, 10.0f / 255.0f),
               capped_round(Rect{12 - e, 82 - e, right + e, bottom + 18 + e}, 16 + e));
  fill_shape(scene, palette::menu_panel, capped_round(Rect{12, 64, right, bottom}, 16));
  stroke_shape(scene, StrokeStyle::round(1), palette::text_at(26),
               capped_round(Rect{12.5, 64.5, right - 0.5, bottom - 0.5}, 15.5));

  double y = 70;
  std::uint8_t j = 0;
  for (const MenuEntry& e : entries) {
    if (!e.label) {
      fill_rect(scene, palette::text_at(26), Rect{12, y + 6, right, y + 7});
      y += 13;
      continue;
    }
    const Rect area{18, y, right - 6, y + 34};
    // The highlight and the pointer are independent, so two rows can be lit at once.
    const bool lit = (ui.menu_highlight && *ui.menu_highlight == j) ||
                     (ui.hovered.kind == PlaceKind::MenuItem && ui.hovered.sub == j);
    if (lit) fill_shape(scene, palette::text_at(26), capped_round(area, 10));
    band_text(te, scene, *e.label, 32, y + 7.5, 19, 16, 0, false, palette::text);
    if (!e.shortcut.empty())
      right_band_text(te, scene, e.shortcut, right - 20, y + 8, 18, 14, 0, false, palette::secondary);
    add_region(regions, area, Place::of(PlaceKind::MenuItem, j));
    add_label(frame, Place::of(PlaceKind::MenuItem, j), area, *e.label, {}, {}, lit ? ControlLabel::Selected : 0);
    y += 34;
    ++j;
  }
  frame.labels[menu_label].box = ViewRect{12, 64, right, bottom};
}

}  // namespace zavrin
