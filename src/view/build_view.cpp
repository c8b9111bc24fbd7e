/*
 * Builds one frame of the window from the UI state, back to front: background, header, the current
 * screen, then the layers that lie over it. The helpers share one ViewFrame, drawing into its
 * scene and recording hit regions and labels beside it. Call order decides what covers what, so
 * moving a call changes the picture.
 */
#include "view/build_view.h"

#include "ui/state.h"
#include "widgets/focus_ring.h"
#include "widgets/regions.h"
#include "render/scene.h"
#include "text/engine.h"
#include "view/caption.h"
#include "view/editor_screen.h"
#include "view/overlays.h"
#include "ui/palette.h"
#include "view/screens.h"
#include "view/sheets.h"

namespace zavrin {

namespace {

// Parsed on the first call and kept for later frames. A failed parse gives an empty path, so the
// header still draws, without the icon.
const Path& menu_icon() {
  static const Path path = [] {
    auto parsed = parse_svg_path("M4.5 7h15M4.5 12h15M4.5 17h15");
    return parsed ? parsed.value() : Path{};
  }();
  return path;
}

// The icon's 24-unit box is moved to (22, 24), which puts its middle at (34, 36), the centre of
// the hover circle. An open menu keeps the circle lit without the pointer.
void draw_header(TextEngine& te, const UiState& ui, ViewFrame& frame, const CaptionLook& look) {
  Scene& scene = frame.scene;
  Color icon = look.window_active ? palette::secondary : palette::faint;
  if (ui.menu_open || ui.hovered.kind == PlaceKind::Menu) {
    fill_circle(scene, palette::control, Circle{34, 36, 18});
    icon = palette::text;
  }
  stroke_path(scene, StrokeStyle::round(1.6), Affine::translate(22, 24), icon, menu_icon());
  const Rect button{16, 18, 52, 54};
  draw_focus_ring(frame, ui, Place::of(PlaceKind::Menu), RoundedRect::uniform(button, 18));
  add_region(frame.regions, button, Place::of(PlaceKind::Menu));
  add_label(frame, Place::of(PlaceKind::Menu), button, "Menu", {}, {}, ui.menu_open ? ControlLabel::Open : 0);

  draw_text(te, scene, "Zavrin", 62, band_text_y(te, 24, 24, 20), 20, 0, false, palette::text);
}

// Grows leftwards from a fixed right edge at width − 170, which is 32 short of the caption
// buttons' start at width − 138. The text has 14 on either side, hence w + 28.
void draw_new_release_pill(TextEngine& te, const UiState& ui, ViewFrame& frame, double width) {
  Scene& scene = frame.scene;
  const double w = text_layout(te, "New release", 16, 0, false)->width;
  const double right = width - 170;
  const double left = right - 28 - w;
  const Rect pill{left, 18, right, 54};
  fill_shape(scene, ui.hovered.kind == PlaceKind::NewRelease ? palette::control_hot : palette::control,
             RoundedRect::uniform(pill, 18));
  draw_text(te, scene, "New release", left + 14, band_text_y(te, 26.5, 19, 16), 16, 0, false,
            palette::text);
  draw_focus_ring(frame, ui, Place::of(PlaceKind::NewRelease), RoundedRect::uniform(pill, 18));
  add_region(frame.regions, pill, Place::of(PlaceKind::NewRelease));
  add_label(frame, Place::of(PlaceKind::NewRelease), pill, "New release");
}

void header_rule(Scene& scene, double width) {
  fill_rect(scene, hex_color(0xE6E2DA, 0.2f), Rect{0, 71, width, 72});
}

}  // namespace

ViewFrame build_view(const UiState& ui, const FrameInput& input, TextEngine& te) {
  const double width = input.width, height = input.height;
  ViewFrame frame;
  Scene& scene = frame.scene;
  fill_rect(scene, palette::background, Rect{0, 0, width, height});

  draw_header(te, ui, frame, input.caption);
  label_caption_buttons(frame, width, input.scale, input.caption);

  // A Release screen without a release falls to the other branch and gets just the header rule.
  if (ui.screen == Screen::Release && ui.release) {
    draw_new_release_pill(te, ui, frame, width);
    header_rule(scene, width);
    draw_release_screen(te, ui, input, frame);
  } else {
    header_rule(scene, width);
    if (ui.screen == Screen::First)
      draw_first_screen(te, ui, frame, width, height);
    else if (ui.screen == Screen::Empty)
      draw_empty_screen(te, ui, frame, width, height);
  }

  // The caption buttons are drawn after the sheet and toast so that neither covers them, and the
  // menu goes over everything.
  draw_sheet(te, frame, width, height, ui);
  draw_toast(te, frame, width, ui);
  draw_caption_buttons(scene, width, input.scale, input.caption);
  draw_menu(te, frame, width, height, ui);

  // A builder that moved the current transform puts it back; make sure of it.
  scene.transform = Affine::identity();
  return frame;
}

}  // namespace zavrin
