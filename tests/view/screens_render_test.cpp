// The first and empty screens rasterised offscreen: palette at known points, text
// ink where the texts are and centred where they are centred. With
// ZAVRIN_SCREENSHOT_DIR set, the frames are also written there as PPM pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "render/renderer.h"
#include "view/build_view.h"
#include "support/view_fixture.h"
#include "support/editor_fixture.h"

namespace zavrin {
namespace {

struct Frame {
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  double s = 1;
  uint32_t at(double lx, double ly) const {  // logical point
    const auto x = static_cast<uint32_t>(lx * s), y = static_cast<uint32_t>(ly * s);
    return px.at(static_cast<std::size_t>(y) * w + x);
  }
  // Bounding box (logical) of pixels in the logical rect that differ from `bg` by more than `tol`.
  Rect ink(Rect r, uint32_t bg, int tol = 24) const {
    Rect out{1e9, 1e9, -1e9, -1e9};
    for (uint32_t y = static_cast<uint32_t>(r.y0 * s); y < static_cast<uint32_t>(r.y1 * s); ++y)
      for (uint32_t x = static_cast<uint32_t>(r.x0 * s); x < static_cast<uint32_t>(r.x1 * s); ++x) {
        const uint32_t p = px[static_cast<std::size_t>(y) * w + x];
        int d = 0;
        for (int sh : {0, 8, 16}) d = std::max(d, std::abs(int((p >> sh) & 255) - int((bg >> sh) & 255)));
        if (d > tol) {
          out.x0 = std::min(out.x0, x / s);
          out.y0 = std::min(out.y0, y / s);
          out.x1 = std::max(out.x1, (x + 1) / s);
          out.y1 = std::max(out.y1, (y + 1) / s);
        }
      }
    return out;
  }
};

Frame render(test::ViewState& view, double lw, double lh, double s, const char* name) {
  const Scene scene = view.frame(lw, lh, s).scene;
  Frame f;
  f.w = static_cast<uint32_t>(lw * s);
  f.h = static_cast<uint32_t>(lh * s);
  f.s = s;
  f.px = render_full(scene, f.w, f.h, s);
  if (const char* dir = std::getenv("ZAVRIN_SCREENSHOT_DIR")) {
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << f.w << " " << f.h << "\n255\n";
    for (uint32_t p : f.px) {
      const char rgb[3] = {char((p >> 16) & 255), char((p >> 8) & 255), char(p & 255)};
      out.write(rgb, 3);
    }
  }
  return f;
}

// Opaque colour `over` at alpha n/255 composited over `under`.
uint32_t over(uint32_t under, uint32_t colour, double n255) {
  uint32_t out = 0;
  for (int sh : {0, 8, 16}) {
    const double u = (under >> sh) & 255, c = (colour >> sh) & 255;
    out |= static_cast<uint32_t>(std::lround(u + (c - u) * n255 / 255)) << sh;
  }
  return out;
}

void expect_rgb(uint32_t got, uint32_t want, int tol, const char* what) {
  for (int sh : {0, 8, 16})
    EXPECT_NEAR(int((got >> sh) & 255), int((want >> sh) & 255), tol)
        << what << std::hex << ": got " << (got & 0xFFFFFF) << " want " << want;
}

TEST(ScreensRender, FirstScreenPaletteAndText) {
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE(s);
    auto view = test::make_view();
    view->ui.screen = Screen::First;
    view->ui.focus.reset();
    const double u = 360, y = 312;  // 1280 × 800 without suggestions
    Frame f = render(*view, 1280, 800, s, s == 1 ? "first_empty" : "first_empty_2x");
    expect_rgb(f.at(5, 795), 0x141414, 0, "background");
    expect_rgb(f.at(u + 8, y + 12), 0x1E1E1E, 0, "card");
    expect_rgb(f.at(u + 30, y + 62), over(0x1E1E1E, 0xE6E2DA, 10), 1, "name field at rest");
    expect_rgb(f.at(u + 30, y + 124 + 74), 0x272727, 0, "disabled Continue");
    expect_rgb(f.at(u + 8, y + 124 + 40), 0x1E1E1E, 0, "button panel");
    expect_rgb(f.at(640, 71.5), over(0x141414, 0xE6E2DA, 0.2 * 255), 1, "header rule");
    // The placeholder starts at u + 44 and sits inside the field.
    const Rect ph = f.ink(Rect{u + 40, y + 30, u + 520, y + 94}, over(0x1E1E1E, 0xE6E2DA, 10));
    EXPECT_NEAR(ph.x0, u + 44, 4);
    EXPECT_GT(ph.y0, y + 30);
    EXPECT_LT(ph.y1, y + 94);
    // "Continue" centred in its button.
    const Rect label = f.ink(Rect{u + 20, y + 124 + 52, u + 540, y + 124 + 96}, 0x272727, 12);
    EXPECT_NEAR((label.x0 + label.x1) / 2, u + 280, 2);
    EXPECT_NEAR((label.y0 + label.y1) / 2, y + 124 + 74, 4);
    // "Zavrin" in the header band.
    const Rect product = f.ink(Rect{60, 0, 200, 70}, 0x141414);
    EXPECT_NEAR(product.x0, 62, 3);
    EXPECT_GT(product.y0, 24);
    EXPECT_LT(product.y1, 48);
  }
}

TEST(ScreensRender, FirstScreenWithAName) {
  auto view = test::make_view();
  view->ui.screen = Screen::First;
  view->ui.focus = FieldId::FirstScreenName;
  view->ui.edit.text = "Mira Lune";
  view->ui.edit.caret = view->ui.edit.anchor = 9;
  view->ui.suggestions = {"Mira Lune", "The Quiet Hours"};
  const double u = 360, y = 288;
  Frame f = render(*view, 1280, 800, 1, "first_named");
  expect_rgb(f.at(u + 24, y + 62), 0xD75329, 0, "filled name field");
  expect_rgb(f.at(u + 30, y + 172 + 74), 0xE6E2DA, 0, "enabled Continue");
  expect_rgb(f.at(u + 30, y + 110 + 18), 0x272727, 0, "a chip");
  const Rect name = f.ink(Rect{u + 40, y + 30, u + 520, y + 94}, 0xD75329, 40);
  EXPECT_NEAR(name.x0, u + 44, 4);
}

TEST(ScreensRender, EmptyScreenPaletteAndCentring) {
  auto view = test::make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  const double u = 360, z = 242;
  Frame f = render(*view, 1280, 800, 1, "empty");
  expect_rgb(f.at(u + 8, z + 8), 0x1E1E1E, 0, "drop zone");
  expect_rgb(f.at(u + 100, z + 16.5), over(0x1E1E1E, 0xE6E2DA, 26), 1, "drop target border");
  expect_rgb(f.at(u + 100, z + 30), 0x1E1E1E, 0, "inside the target");
  expect_rgb(f.at(u + 30, z + 338), 0x272727, 0, "disabled Save");
  const Rect heading = f.ink(Rect{u + 20, z + 40, u + 540, z + 100}, 0x1E1E1E);
  EXPECT_NEAR((heading.x0 + heading.x1) / 2, u + 280, 2);
  const Rect formats = f.ink(Rect{u + 20, z + 200, u + 540, z + 240}, 0x1E1E1E);
  EXPECT_NEAR((formats.x0 + formats.x1) / 2, u + 280, 2);
  const Rect save = f.ink(Rect{u + 20, z + 316, u + 540, z + 360}, 0x272727, 12);
  EXPECT_NEAR((save.x0 + save.x1) / 2, u + 280, 2);

  view->ui.drop_hover = true;
  Frame hot = render(*view, 1280, 800, 1, "empty_hot");
  expect_rgb(hot.at(u + 100, z + 30), over(0x1E1E1E, 0xE6E2DA, 5), 1, "hot target fill");
  expect_rgb(hot.at(u + 280, z + 112), 0x2F2F2F, 0, "hot Choose files pill");

  view->ui.drop_hover = false;
  view->ui.busy = "Reading the files";
  Frame busy = render(*view, 1280, 800, 1, "empty_busy");
  const Rect all = busy.ink(Rect{u + 20, z + 20, u + 540, z + 244}, 0x1E1E1E);
  EXPECT_NEAR((all.x0 + all.x1) / 2, u + 280, 2) << "text and dot centred together";
  EXPECT_GT(all.y0, z + 118);
  EXPECT_LT(all.y1, z + 146);
}


// The release editor and its card at 1280 × 800: colours at known points of the
// panels, rows and buttons, and the texts inside their bands.
TEST(ScreensRender, EditorPaletteAndPlaces) {
  auto view = test::editor_view(600);
  view->ui.order_check = true;
  const Release& r = *view->ui.release;
  // No selection: u 360, header at 104, list 256 … 644 (388 high), save panel from 668.
  Frame f = render(*view, 1280, 800, 1, "editor");
  expect_rgb(f.at(365, 200), 0x1E1E1E, 0, "header block");
  expect_rgb(f.at(600, 250), 0x1E1E1E, 0, "header join");
  expect_rgb(f.at(300, 250), 0x141414, 0, "left of the join");
  expect_rgb(f.at(365, 300), 0x1E1E1E, 0, "list panel");
  expect_rgb(f.at(420, 328 + 5), 0xD75329, 0, "track 1 in its colour (slot 0)");
  expect_rgb(f.at(420, 328 + 64 + 5), 0x8467BD, 0, "track 2 (slot 1)");
  expect_rgb(f.at(420, 328 + 128 + 5), 0x272727, 0, "track 3: its save failed");
  expect_rgb(f.at(380, 690), 0x1E1E1E, 0, "save panel");
  expect_rgb(f.at(400, 700), 0xE6E2DA, 0, "save button (Fix 1)");
  // The order bar's button at the right of the list.
  expect_rgb(f.at(536 + 360 - 4, 256 + 26 + 16), 0x272727, 0, "Looks right");
  // The title in its band and the "Fix 1" label centred on the button.
  const Rect title = f.ink(Rect{360 + 136, 104 + 20, 360 + 544, 104 + 70}, 0x1E1E1E);
  EXPECT_NEAR(title.x0, 360 + 136, 4);
  const Rect label = f.ink(Rect{380, 694, 900, 742}, 0xE6E2DA, 40);
  EXPECT_NEAR((label.x0 + label.x1) / 2, 640, 2);

  // One track selected, its card in place: column at 96, card at 704.
  view->ui.selection = Selection::one(r.tracks[2].id);
  Frame one = render(*view, 1280, 800, 1, "editor_track");
  expect_rgb(one.at(96 + 5, 200), 0x1E1E1E, 0, "header block moved left");
  expect_rgb(one.at(96 + 150, 104 + 152 + 26 + 128 + 5), 0x272727, 0, "the selected row, indented");
  expect_rgb(one.at(96 + 20, 104 + 152 + 26 + 128 + 5), 0x1E1E1E, 0, "left of the indented row");
  expect_rgb(one.at(704 + 8, 110 + 20), 0x1E1E1E, 0, "card top block");
  expect_rgb(one.at(704 + 30, 104 + 26 + 36), 0xA77C37, 0, "title box in the track colour (slot 2)");

  view->ui.selection = Selection::header();
  Frame rel = render(*view, 1280, 800, 1, "editor_release");
  expect_rgb(rel.at(704 + 8, 104 + 120), 0x1E1E1E, 0, "cover block");
  expect_rgb(rel.at(704 + 300, 104 + 120), 0x141414, 0, "beside the 256-wide cover block");
  expect_rgb(rel.at(96 + 300, 104 + 10), 0x232323, 0, "the selected header's inner area");

  view->ui.selection = Selection::none();
  render(*view, 1280, 800, 1.5, "editor_15");
}

// The states a fresh start shows in its window, as the window test compares them:
// the name prompt with an empty and with a typed name (caret in both phases), and
// the drop zone. The caret's blink may change nothing but the caret's own pixels.
TEST(ScreensRender, WindowReferenceFrames) {
  struct State {
    const char* name;
    std::string typed;
  } states[] = {{"window_first_start", ""}, {"window_first_typed", "Mira Lune"}};
  for (const State& st : states) {
    SCOPED_TRACE(st.name);
    auto view = test::make_view();
    view->ui.screen = Screen::First;
    view->ui.focus = FieldId::FirstScreenName;
    view->ui.edit.text = st.typed;
    view->ui.edit.caret = view->ui.edit.anchor = st.typed.size();
    view->ui.caret_shown = true;
    Frame on = render(*view, 1280, 800, 1, (std::string(st.name) + "_caret_on").c_str());
    view->ui.caret_shown = false;
    Frame off = render(*view, 1280, 800, 1, (std::string(st.name) + "_caret_off").c_str());
    const double caret_x = 360 + 44 + text_layout(view->text_engine, st.typed, 40, -0.6f, false)->width;
    const Rect caret{caret_x, 312 + 42, caret_x + 2, 312 + 82};
    std::size_t changed = 0, outside = 0;
    for (uint32_t y = 0; y < on.h; ++y)
      for (uint32_t x = 0; x < on.w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * on.w + x;
        if (on.px[i] == off.px[i]) continue;
        ++changed;
        if (x + 1 < caret.x0 || x > caret.x1 + 1 || y + 1 < caret.y0 || y > caret.y1 + 1) ++outside;
      }
    EXPECT_GT(changed, 40u) << "the caret shows in one phase";
    EXPECT_EQ(outside, 0u);
  }
  auto view = test::make_view();
  view->ui.screen = Screen::First;
  view->ui.focus = FieldId::FirstScreenName;
  for (bool shown : {true, false}) {
    view->ui.caret_shown = shown;
    // A window of 1920 × 1200 device pixels at 144 dpi.
    render(*view, 1280, 800, 1.5, shown ? "window_first_start_15_caret_on" : "window_first_start_15_caret_off");
  }
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  Frame rest = render(*view, 1280, 800, 1, "window_empty");
  view->ui.hovered = Place::of(PlaceKind::ChooseFiles);
  Frame hover = render(*view, 1280, 800, 1, "window_empty_hover");
  // Hovering lights the target and the pill and changes nothing outside the zone.
  for (uint32_t y = 0; y < rest.h; ++y)
    for (uint32_t x = 0; x < rest.w; ++x) {
      const bool in_zone = x >= 360 && x < 920 && y >= 242 && y < 242 + 264;
      if (!in_zone) {
        ASSERT_EQ(rest.px[y * rest.w + x], hover.px[y * rest.w + x]) << x << "," << y;
      }
    }
  EXPECT_NE(rest.px, hover.px);
}

}  // namespace
}  // namespace zavrin
