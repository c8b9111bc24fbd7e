#include "view/build_view.h"

#include "ui/state.h"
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

const Path& menu_icon() {
  static const Path path = [] {
    auto parsed = parse_svg_path("M4.5 7h15M4.5 12h15M4.5 17h15");
    return parsed ? parsed.value() : Path{};
  }();
  return path;
}

void draw_header(App& app, Scene& scene, const CaptionLook& look, std::vector<HitRegion>& regions) {
  const UiState& ui = app.ui;
  Color icon = look.window_active ? palette::secondary : palette::faint;
  if (ui.menu_open || ui.hovered.kind == Place::Menu) {
    fill_circle(scene, palette::control, Circle{34, 36, 18});
    icon = palette::text;
  }
  stroke_path(scene, StrokeStyle::round(1.6), Affine::translate(22, 24), icon, menu_icon());
  add_region(regions, Rect{16, 18, 52, 54}, Place::of(Place::Menu));

  TextEngine& te = app.text_engine;
  draw_text(te, scene, "Zavrin", 62, band_text_y(te, 24, 24, 20), 20, 0, false, palette::text);
}

void draw_new_release_pill(App& app, Scene& scene, double width, std::vector<HitRegion>& regions) {
  TextEngine& te = app.text_engine;
  const double w = text_layout(te, "New release", 16, 0, false)->width;
  const double right = width - 170;
  const double left = right - 28 - w;
  const Rect pill{left, 18, right, 54};
  fill_shape(scene, app.ui.hovered.kind == Place::NewRelease ? palette::control_hot : palette::control,
             RoundedRect::uniform(pill, 18));
  draw_text(te, scene, "New release", left + 14, band_text_y(te, 26.5, 19, 16), 16, 0, false,
            palette::text);
  add_region(regions, pill, Place::of(Place::NewRelease));
}

void header_rule(Scene& scene, double width) {
  fill_rect(scene, hex_color(0xE6E2DA, 0.2f), Rect{0, 71, width, 72});
}

}  // namespace

std::vector<HitRegion> build_view(App& app, double width, double height, double scale,
                                  Scene& scene) {
  TextEngine& te = app.text_engine;
  const UiState& ui = app.ui;
  const CaptionLook look = caption_look();

  fill_rect(scene, palette::background, Rect{0, 0, width, height});
  std::vector<HitRegion> regions;
  te.text_inputs.clear();
  te.caret = CaretRecord{};
  te.card_view_rect = ViewRect{};

  draw_header(app, scene, look, regions);

  if (ui.screen == Screen::Release && ui.release) {
    draw_new_release_pill(app, scene, width, regions);
    header_rule(scene, width);
    draw_release_screen(app, scene, width, height, scale, regions);
  } else {
    header_rule(scene, width);
    if (ui.screen == Screen::First)
      draw_first_screen(te, ui, scene, width, height, regions);
    else if (ui.screen == Screen::Empty)
      draw_empty_screen(te, ui, scene, width, height, regions);
  }

  draw_sheet(te, scene, width, height, ui, regions);
  draw_toast(te, scene, width, ui, regions);
  draw_caption_buttons(scene, width, scale, look);
  draw_menu(te, scene, width, height, ui, regions);

  // A builder that moved the current transform puts it back; make sure of it.
  scene.transform = Affine::identity();
  return regions;
}

}  // namespace zavrin
