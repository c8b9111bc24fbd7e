// The menu, the toast, the banner and the sheets: the regions they record (kinds,
// subs, rectangles, order) and the geometry and colours that carry meaning.
#include <gtest/gtest.h>

#include <cmath>

#include "support/editor_fixture.h"
#include "ui/menu.h"
#include "ui/palette.h"
#include "view/build_view.h"
#include "view/ease.h"
#include "view/overlays.h"
#include "view/sheets.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::make_view;
using test::same_color;

// The regions recorded after the first one of `kind`, that one included.
std::vector<HitRegion> from_kind(const std::vector<HitRegion>& regions, PlaceKind kind) {
  // Regions are kept in recording order, so the result is a tail: everything recorded from the
  // first match on, whatever its kind. What the rest of the screen recorded earlier falls away,
  // and the caller can then check exact positions.
  for (std::size_t i = 0; i < regions.size(); ++i)
    if (regions[i].place.kind == kind) return {regions.begin() + static_cast<long>(i), regions.end()};
  // A kind that was not recorded gives an empty list. A caller then fails on the size in
  // expect_regions, or throws from at(0), instead of reading a wrong region.
  return {};
}

// One region a test waits for, matched by position in the list, so the order of a list of these is
// part of the expectation.
struct Expected {
  Place place;
  Rect rect;
};

// Compares index by index, so a swapped pair fails even if both rectangles are right. The ASSERT
// on the sizes leaves just this helper, before any index could run past the shorter list; the
// calling test goes on after it.
void expect_regions(const std::vector<HitRegion>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].place, want[i].place);
    EXPECT_NEAR(got[i].x0, want[i].rect.x0, 1e-9);
    EXPECT_NEAR(got[i].y0, want[i].rect.y0, 1e-9);
    EXPECT_NEAR(got[i].x1, want[i].rect.x1, 1e-9);
    EXPECT_NEAR(got[i].y1, want[i].rect.y1, 1e-9);
  }
}

TEST(Menu, RegionsKindsSubsAndOrder) {
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "a release open" : "no release");
    auto view = make_view();
    view->ui.focus.reset();
    view->ui.screen = release ? Screen::Release : Screen::Empty;
    if (release) view->ui.release = test::editor_release(64);
    view->ui.menu_open = true;
    const ViewFrame frame = view->frame(1280, 800, 1);
    const Scene& scene = frame.scene;
    const auto& regions = frame.regions;

    // The items' right edge: 12 + the widest item, at least 240.
    double widest = 240;
    // Measures the entries as the panel must: 40 px round a 16-px label, plus a 24-px gap and the
    // 14-px shortcut where there is one. Separators carry no label and add no width.
    for (const MenuEntry& e : build_menu(release)) {
      if (!e.label) continue;
      double w = 40 + text_layout(view->text_engine, *e.label, 16, 0, false)->width;
      if (!e.shortcut.empty()) w += 24 + text_layout(view->text_engine, e.shortcut, 14, 0, false)->width;
      widest = std::max(widest, w);
    }
    const double R = 12 + widest;
    EXPECT_EQ(R, 252) << "every item of the menu is narrower than 240";
    // An item is 34 px tall and inset 6 px from both sides of the panel: 18 is 12 + 6, and R - 6
    // is 246 when R is 252.
    auto item = [&](std::uint8_t j, double y) { return Expected{Place::of(PlaceKind::MenuItem, j), {18, y, R - 6, y + 34}}; };
    std::vector<Expected> want{{Place::of(PlaceKind::MenuCatch), {0, 0, 1280, 800}}};
    // The next item starts 34 lower, or 34 + 13 lower across a separator. With a release: 70, 104,
    // then 104 + 47 = 151, 151 + 47 = 198, and 232. Without one, the first separator comes a row
    // earlier: 70, 117, 164, 198.
    if (release) {
      // New Release, Open… | Check for Updates… | Report a Problem…, About Zavrin.
      for (auto e : {item(0, 70), item(1, 104), item(2, 151), item(3, 198), item(4, 232)}) want.push_back(e);
    } else {
      for (auto e : {item(0, 70), item(1, 117), item(2, 164), item(3, 198)}) want.push_back(e);
    }
    const auto menu = from_kind(regions, PlaceKind::MenuCatch);
    expect_regions(menu, want);

    // The panel reaches 76 + 34 per item + 13 per separator.
    const double bottom = release ? 272 : 238;
    // Both menus have two separators: 76 + 5·34 + 2·13 = 272 with a release, 76 + 4·34 + 2·13 =
    // 238 without. That leaves 6 px under the last item, which ends at 266 or 232.
    bool panel = false;
    for (auto* f : fills_of(scene, palette::menu_panel)) panel |= test::box_of(*f) == Rect{12, 64, R, bottom};
    EXPECT_TRUE(panel);
    EXPECT_EQ(fills_of(scene, hex_color(0, 10 / 255.0f)).size(), 8u) << "eight shadow layers";

    // While it is open, the menu button and everything beside the items catch.
    EXPECT_EQ(hit_test(regions, 34, 36), Place::of(PlaceKind::MenuCatch));
    EXPECT_EQ(hit_test(regions, 600, 400), Place::of(PlaceKind::MenuCatch));
    EXPECT_EQ(hit_test(regions, R - 6, 80), Place::of(PlaceKind::MenuCatch)) << "right edge outside";
    // The left and top edges belong to the item while the right edge does not, so the bounds are
    // half-open. The item wins over the catch that was recorded before it and covers the same
    // point: later regions come first in a hit test.
    EXPECT_EQ(hit_test(regions, 18, 70), Place::of(PlaceKind::MenuItem, 0));
    // One point serves both menus: y 120 lies in item 1 whether that runs from 104 to 138 or from
    // 117 to 151.
    EXPECT_EQ(hit_test(regions, 100, 120), Place::of(PlaceKind::MenuItem, 1));
    // The 13-px gap runs from 138 to 151 with a release and from 104 to 117 without, so each menu
    // needs its own y.
    EXPECT_EQ(hit_test(regions, 100, release ? 145 : 110), Place::of(PlaceKind::MenuCatch)) << "a separator's gap";
  }
}

TEST(Menu, KeyboardAndPointerHighlightsShowTogether) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  view->ui.menu_open = true;
  // The highlight counts items and skips separators: without a release, item 2 is the row at 164,
  // the same numbering the MenuItem regions use as their sub.
  view->ui.menu_highlight = 2;
  view->ui.hovered = Place::of(PlaceKind::MenuItem, 0);
  const ViewFrame frame = view->frame(1280, 800, 1);
  const Scene& scene = frame.scene;
  std::vector<Rect> lit;
  // Fills are picked by colour alone, so the left edge at 18 sorts out the menu's rows from
  // anything else painted in this colour.
  for (auto* f : fills_of(scene, palette::text_at(26)))
    if (test::box_of(*f).x0 == 18) lit.push_back(test::box_of(*f));
  ASSERT_EQ(lit.size(), 2u);
  EXPECT_EQ(lit[0], (Rect{18, 70, 246, 104}));
  EXPECT_EQ(lit[1], (Rect{18, 164, 246, 198}));

  view->ui.menu_highlight.reset();
  view->ui.hovered = Place::of(PlaceKind::MenuCatch);
  const ViewFrame quiet_frame = view->frame(1280, 800, 1);
  const Scene& quiet = quiet_frame.scene;
  for (auto* f : fills_of(quiet, palette::text_at(26))) EXPECT_NE(test::box_of(*f).x0, 18);
}

TEST(Toast, WidthPositionAndUndo) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  const std::string text = "Left out 2 files Zavrin can\u2019t read";
  const double wT = text_layout(te, text, 16, 0, false)->width;
  // The button's width: its label and 22 px of padding. The cases below take the 22 off again,
  // because their 62 already includes it.
  const double wU = text_layout(te, "Undo", 16, 0, false)->width + 22;
  struct Case {
    bool undo;
    Place hovered;
    double width;
    Color button, label;
  } cases[] = {
      {false, Place{}, wT + 36, {}, {}},
      {true, Place{}, wT + 62 + wU - 22, palette::text_at(41), palette::text},
      {true, Place::of(PlaceKind::Undo), wT + 62 + wU - 22, palette::text, palette::background},
  };
  // With Undo the pill's width adds up as 18 + text + 16 + button + 6, which is wT + 62 + wU - 22.
  // Without it there are 18 px on each side of the text, hence wT + 36.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.undo ? "with Undo" : "plain");
    UiState ui;
    ui.toast = Toast{text, {}, c.undo};
    ui.hovered = c.hovered;
    ViewFrame frame;
    // The toast is drawn alone into a fresh frame, so each fill, glyph run and region found below
    // comes from it and the counts can be exact.
    draw_toast(te, frame, 1000, ui);
    const Scene& scene = frame.scene;
    const auto& regions = frame.regions;
    auto pills = fills_of(scene, palette::control);
    ASSERT_EQ(pills.size(), 1u);
    const Rect pill = test::box_of(*pills[0]);
    EXPECT_NEAR(pill.x1, 1000 - 16, 1e-9);
    EXPECT_NEAR(pill.width(), c.width, 1e-9);
    EXPECT_EQ(pill.y0, 88);
    EXPECT_EQ(pill.y1, 128);
    auto runs = test::glyph_runs(scene);
    EXPECT_NEAR(runs.at(0)->transform.e, pill.x0 + 18, 1e-9);
    if (!c.undo) {
      EXPECT_TRUE(regions.empty()) << "the pill records nothing";
      // Without a button there is no second glyph run and the row's two colours are unset, so the
      // checks below do not apply.
      continue;
    }
    // The button sits 6 px inside the pill on the right, the top and the bottom: the pill ends at
    // 984 and spans 88 to 128, the button ends at 978 and spans 94 to 122.
    const Rect button{1000 - 22 - wU, 94, 1000 - 22, 122};
    expect_regions(regions, {{Place::of(PlaceKind::Undo), button}});
    EXPECT_EQ(fills_of(scene, c.button).size(), 1u);
    EXPECT_TRUE(same_color(runs.at(1)->color, c.label));
  }
}

TEST(Toast, APressBesideUndoLandsOnWhatLiesBelow) {
  auto view = test::editor_view(64);
  // The banner's body lies under the toast.
  view->ui.banner = zavrin::Banner{"Genre", "Synthwave", Instant{1, 0}, Role::Genre};
  view->ui.toast = Toast{"Fixed 4 things", {}, true};
  const ViewFrame frame = view->frame(1280, 800, 1);
  const auto& regions = frame.regions;
  const HitRegion undo = from_kind(regions, PlaceKind::Undo).at(0);
  // Ten pixels left of the button is inside the 16-px gap between text and button, so the point is
  // on the pill. As the pill records no region, the banner's card takes the press.
  EXPECT_EQ(hit_test(regions, undo.x0 - 10, 100), Place::of(PlaceKind::Card));
  EXPECT_EQ(hit_test(regions, undo.x0 + 1, 100), Place::of(PlaceKind::Undo));
}

// The fixture has the same name as the view's own struct, which is why the struct is written
// zavrin::Banner in here; the bare name would mean the fixture.
class Banner : public ::testing::Test {
 protected:
  std::unique_ptr<test::ViewState> view = test::editor_view(64);
  void SetUp() override {
    // Shown at the view's current time, so a test sets the banner's age by moving view->now on
    // from shown_at.
    view->ui.banner = zavrin::Banner{"Genre", "Synthwave", view->now, Role::Genre};
  }
  std::vector<HitRegion> regions;
  // The banner, its cover thumbnail made when the first drawing asked for it.
  Scene draw(double scale = 1) {
    // The first pass may only ask for the thumbnail through cover_wants. It is then made at the
    // same scale and the banner is drawn again, so a test sees the settled picture.
    ViewFrame frame;
    draw_banner(view->text_engine, view->ui, view->input(1280, 800, scale), frame);
    if (!frame.cover_wants.empty()) {
      view->make_covers(frame, scale);
      // Drawing adds to the frame it is given, so the second pass needs an empty one; otherwise
      // commands and regions of both passes would be mixed.
      frame = ViewFrame{};
      draw_banner(view->text_engine, view->ui, view->input(1280, 800, scale), frame);
    }
    // Kept in the fixture because only the scene is returned; it holds the regions of the latest
    // draw.
    regions = frame.regions;
    return std::move(frame.scene);
  }
};

TEST_F(Banner, SlidesAndFadesInAndEndsExactlyInPlace) {
  struct Case {
    std::uint64_t after_ms;
    double shift;
    float opacity;
  } cases[] = {{0, 24, 0}, {320, 0, 1}, {5000, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_ms);
    view->now = view->ui.banner->shown_at.plus_ms(c.after_ms);
    const Scene scene = draw();
    auto* layer = scene.commands.at(0).get<SceneCommand::PushLayer>();
    ASSERT_TRUE(layer);
    // Compared exactly, not nearly: a finished entry has to give a full 1 and a shift of 0, with
    // no rounding left over from the curve.
    EXPECT_EQ(layer->opacity, c.opacity);
    // At rest the card runs from 904 to 1264, 16 px from the window's edge. At 0 ms it is 24 px
    // further right, 928 to 1288, and the regions checked below move with it.
    const double x0 = 1280 - 376 + c.shift, x1 = x0 + 360;
    EXPECT_EQ(path_bounds(layer->clip), (Rect{x0 - 2, 86, x1 + 2, 239}));
    expect_regions(regions, {{Place::of(PlaceKind::Card), {x0, 88, x1, 237}},
                             {Place::of(PlaceKind::BannerX), {x1 - 44, 110, x1 - 16, 138}},
                             {Place::of(PlaceKind::BannerApply), {x0 + 16, 173, x1 - 16, 221}}});
    EXPECT_TRUE(scene.commands.back().is<SceneCommand::PopLayer>());
  }
  // Half-way it is on its way.
  view->now = view->ui.banner->shown_at.plus_ms(160);
  // The pointer from get lies inside the temporary scene, so the opacity is copied out within the
  // same statement.
  const float mid = draw().commands.at(0).get<SceneCommand::PushLayer>()->opacity;
  EXPECT_GT(mid, 0.5f);
  EXPECT_LT(mid, 1.0f);
  // A shown time after now counts as just shown.
  view->now = view->ui.banner->shown_at;
  view->ui.banner->shown_at = view->now.plus_ms(900);
  EXPECT_EQ(draw().commands.at(0).get<SceneCommand::PushLayer>()->opacity, 0.0f);
}

TEST_F(Banner, ContentCoverAndHover) {
  // Well past the 320 ms of the entry, so the positions below are the resting ones.
  view->now = view->ui.banner->shown_at.plus_ms(1000);
  view->ui.banner->value = std::string(80, 'x');
  const Scene scene = draw(2);
  // The thumbnail: 40 px at scale 2.
  const SceneCommand::Image* image = nullptr;
  for (auto& c : scene.commands)
    if (auto* i = c.get<SceneCommand::Image>()) image = i;
  ASSERT_TRUE(image);
  EXPECT_EQ(image->image->width, 80u);
  EXPECT_DOUBLE_EQ(image->transform.e, 1280 - 376 + 16);
  EXPECT_DOUBLE_EQ(image->transform.f, 106.5);
  auto runs = test::glyph_runs(scene);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_DOUBLE_EQ(runs[0]->transform.e, 1280 - 376 + 72);
  EXPECT_TRUE(same_color(runs[0]->color, palette::secondary));
  double right = 0;
  // This looks at where each glyph starts, relative to its run, and not at the last glyph's right
  // edge.
  for (auto& g : runs[1]->glyphs) right = std::max(right, double(g.x));
  EXPECT_LT(right, 228) << "the value is cut to 228 px";
  EXPECT_EQ(fills_of(scene, palette::control_hot).size(), 1u) << "the close disc at rest";
  EXPECT_EQ(fills_of(scene, palette::text).size(), 1u) << "the apply button at rest";

  view->ui.hovered = Place::of(PlaceKind::BannerApply);
  EXPECT_EQ(fills_of(draw(), palette::text_bright).size(), 1u);
  view->ui.hovered = Place::of(PlaceKind::BannerX);
  EXPECT_EQ(fills_of(draw(), palette::close_disc_hot).size(), 1u);

  view->ui.release->cover.reset();
  for (auto& c : draw().commands) EXPECT_FALSE(c.is<SceneCommand::Image>()) << "no thumbnail without a cover";
  view->ui.release.reset();
  EXPECT_TRUE(draw().commands.empty()) << "no release, no banner";
}

TEST(Sheets, AboutRegionsAndGeometry) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  UiState ui;
  ui.sheet = SheetKind::About;
  ui.hovered = Place::of_sheet_button(SheetButton::Support);
  ViewFrame frame;
  draw_sheet(te, frame, 1280, 800, ui);
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;

  std::string site = "zavrin.app/zavrin";
  const double w1 = text_layout(te, site, 16, 0, false)->width, w2 = text_layout(te, "Support", 16, 0, false)->width,
               w3 = text_layout(te, "Licenses", 16, 0, false)->width;
  // The three links are centred as one line on 640, with two gaps of 24 making the 48. Each region
  // reaches 4 px past its text on both sides, so 16 px between neighbours stay with the backdrop.
  const double x = 640 - (w1 + w2 + w3 + 48) / 2, y = 234 + 257;
  expect_regions(regions, {
                              {Place::of_sheet_button(SheetButton::Backdrop), {0, 0, 1280, 800}},
                              {Place::of_sheet_button(SheetButton::Close), {796, 250, 824, 278}},
                              {Place::of_sheet_button(SheetButton::Site), {x - 4, y - 6, x + w1 + 4, y + 25}},
                              {Place::of_sheet_button(SheetButton::Support), {x + w1 + 24 - 4, y - 6, x + w1 + 24 + w2 + 4, y + 25}},
                              {Place::of_sheet_button(SheetButton::Licenses),
                               {x + w1 + w2 + 48 - 4, y - 6, x + w1 + w2 + 48 + w3 + 4, y + 25}},
                          });
  auto dim = fills_of(scene, hex_color(0x141414, 217 / 255.0f));
  ASSERT_EQ(dim.size(), 1u);
  // Compares addresses: the first command must be the very fill found by colour, not merely one
  // that looks like it.
  EXPECT_TRUE(scene.commands.at(0).get<SceneCommand::Fill>() == dim[0]) << "the backdrop comes first";
  auto panels = fills_of(scene, palette::panel);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(test::box_of(*panels[0]), (Rect{440, 234, 840, 566}));
  // "Support" is under the pointer: its text and underline brighten, the others stay.
  EXPECT_EQ(fills_of(scene, palette::text_at(179)).size(), 1u);
  EXPECT_EQ(fills_of(scene, palette::text_at(77)).size(), 2u);
  // The close mark's backing at rest.
  EXPECT_EQ(fills_of(scene, palette::control).size(), 1u);
  // A press on the panel away from the controls, or on the dimmed window, lands behind.
  EXPECT_EQ(hit_test(regions, 640, 300), Place::of_sheet_button(SheetButton::Backdrop));
  EXPECT_EQ(hit_test(regions, 20, 700), Place::of_sheet_button(SheetButton::Backdrop));
}

TEST(Sheets, CrashRegionsHaveNoCloseMark) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  // The panel stays 400 px wide in a window of 300: x0 is then (300 - 400) / 2 = -50, and the
  // buttons keep their 368 px.
  for (double width : {1280.0, 300.0}) {
    SCOPED_TRACE(width);
    UiState ui;
    ui.sheet = SheetKind::Crash;
    ui.hovered = Place::of_sheet_button(SheetButton::DontSend);
    ViewFrame frame;
    draw_sheet(te, frame, width, 800, ui);
    const Scene& scene = frame.scene;
    const auto& regions = frame.regions;
    const double h1 = wrapped_text_height(te, "Zavrin quit unexpectedly.", 368, 40, 38);
    const double h2 =
        wrapped_text_height(te, "Send us the report? It holds the error, never your music or\u00a0tags.", 368, 20, 24);
    // The 226 is all that is not text: 26 + 16 + 26 + 28 above the buttons, 104 for two buttons of
    // 48 with 8 between them, and 26 below. A heading counts as at least one 38-px line.
    const double T = std::max(h1, 38.0) + h2 + 226;
    const double x0 = std::round((width - 400) / 2), top = std::round((800 - T) / 2);
    const double yb = top + 26 + std::max(h1, 38.0) + 16 + h2 + 26 + 28;
    expect_regions(regions, {
                                {Place::of_sheet_button(SheetButton::Backdrop), {0, 0, width, 800}},
                                {Place::of_sheet_button(SheetButton::SendReport), {x0 + 16, yb, x0 + 384, yb + 48}},
                                {Place::of_sheet_button(SheetButton::DontSend), {x0 + 16, yb + 56, x0 + 384, yb + 104}},
                            });
    for (auto& c : scene.commands) EXPECT_FALSE(c.is<SceneCommand::Stroke>()) << "no close cross";
    EXPECT_EQ(fills_of(scene, palette::control_hot).size(), 1u) << "\u201cDon\u2019t send\u201d under the pointer";
    EXPECT_EQ(fills_of(scene, palette::text_at(46)).size(), 37u) << "the dotted rule";
    EXPECT_EQ(hit_test(regions, x0 + 200, top + 40), Place::of_sheet_button(SheetButton::Backdrop));
  }
}

TEST(Sheets, SaveChangesAsksWithThreeButtonsAndNoCloseMark) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  UiState ui;
  ui.release = Release{};
  ui.release->title = "Night Drive";
  ui.sheet = SheetKind::SaveChanges;
  ui.hovered = Place::of_sheet_button(SheetButton::Cancel);
  EXPECT_EQ(save_changes_heading(ui), "Save the changes to Night Drive?");
  ViewFrame frame;
  draw_sheet(te, frame, 1280, 800, ui);
  const double h = std::max(wrapped_text_height(te, "Save the changes to Night Drive?", 368, 40, 38), 38.0);
  // Made up like the crash sheet but with no body text: 26 + 26 + 28 round the heading, three
  // buttons with gaps taking 160, and 26 below give 266.
  const double T = h + 266, top = std::round((800 - T) / 2), yb = top + 26 + h + 26 + 28;
  expect_regions(frame.regions, {
                                    {Place::of_sheet_button(SheetButton::Backdrop), {0, 0, 1280, 800}},
                                    {Place::of_sheet_button(SheetButton::Save), {456, yb, 824, yb + 48}},
                                    {Place::of_sheet_button(SheetButton::DontSave), {456, yb + 56, 824, yb + 104}},
                                    {Place::of_sheet_button(SheetButton::Cancel), {456, yb + 112, 824, yb + 160}},
                                });
  const Scene& scene = frame.scene;
  for (auto& c : scene.commands) EXPECT_FALSE(c.is<SceneCommand::Stroke>()) << "no close cross";
  auto panels = fills_of(scene, palette::panel);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(test::box_of(*panels[0]), (Rect{440, top, 840, top + T}));
  EXPECT_EQ(fills_of(scene, palette::text).size(), 1u) << "Save is the primary button";
  EXPECT_EQ(fills_of(scene, palette::control).size(), 1u) << "Don\u2019t save at rest";
  EXPECT_EQ(fills_of(scene, palette::control_hot).size(), 1u) << "Cancel under the pointer";
  // Without a title the release is called what its header calls it.
  ui.release->title.clear();
  EXPECT_EQ(save_changes_heading(ui), "Save the changes to Untitled?");
}

TEST(Sheets, NoneDrawsNothing) {
  auto view = make_view();
  UiState ui;
  ViewFrame frame;
  draw_sheet(view->text_engine, frame, 1280, 800, ui);
  EXPECT_TRUE(frame.scene.commands.empty());
  EXPECT_TRUE(frame.regions.empty());
}

TEST(Sheets, AboutVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.0.0", "2.0"}, {"2.1.0", "2.1"}, {"2.0.1", "2.0.1"}, {"2.0", "2.0"}, {"3", "3"}, {"1.2.3.0", "1.2.3.0"}};
  for (auto [version, shown] : cases) EXPECT_EQ(about_version(version), shown) << version;
}

TEST(Easing, EndsAreExactAndTheCurveRises) {
  EXPECT_EQ(entry_ease(0), 0.0);
  EXPECT_EQ(entry_ease(1), 1.0);
  EXPECT_EQ(entry_ease(-3), 0.0);
  EXPECT_EQ(entry_ease(7), 1.0);
  // Not a number compares false with everything, so a plain range check could let it through into
  // the drawing's coordinates; it has to count as the start.
  EXPECT_EQ(entry_ease(std::nan("")), 0.0);
  EXPECT_EQ(entry_ease_after(-1, 0.32), 0.0);
  EXPECT_EQ(entry_ease_after(0.32, 0.32), 1.0);
  double last = 0;
  // Runs over 0.01 to 0.99 and leaves out both ends, which are checked exactly above. Each value
  // must be strictly greater than the last, so a flat stretch fails too.
  for (int i = 1; i < 100; ++i) {
    const double e = entry_ease(i / 100.0);
    EXPECT_GT(e, last);
    EXPECT_LT(e, 1.0);
    last = e;
  }
  EXPECT_GT(entry_ease(0.5), 0.8) << "a quick start, a long settle";
}

}  // namespace
}  // namespace zavrin
