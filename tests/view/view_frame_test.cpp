// The frame around every screen: header, menu button, caption buttons, the layer
// order of the overlays and the view records reset per frame.
#include <gtest/gtest.h>

#include <cmath>

#include "view/build_view.h"
#include "view/caption.h"
#include "ui/palette.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::make_view;
using test::same_color;

// Puts a view into a known state, asks it for a frame and reads the drawing back as data: colours,
// path bounds and transforms from the scene's command list, places and rectangles from the hit
// regions. Position in those two lists stands for layering, so several checks compare indices and
// not only contents. The caption button tests skip the view and draw straight into a bare scene,
// with the layout function supplying the expected edges. Where one view serves several frames, the
// test sets the fields it depends on again before asking for the next one.
TEST(ViewFrame, HeaderAndFirstRegion) {
  auto view = make_view();
  // The frame is kept in a local because scene and regions below are references into it.
  const ViewFrame frame = view->frame();
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;
  ASSERT_FALSE(regions.empty());
  EXPECT_EQ(regions[0].place, Place::of(PlaceKind::Menu));
  EXPECT_EQ((Rect{regions[0].x0, regions[0].y0, regions[0].x1, regions[0].y1}), (Rect{16, 18, 52, 54}));
  auto* bg = scene.commands.at(0).get<SceneCommand::Fill>();
  ASSERT_TRUE(bg);
  EXPECT_TRUE(same_color(bg->color, palette::background));
  EXPECT_EQ(path_bounds(bg->path), (Rect{0, 0, 1280, 800}));
  // The header rule.
  auto rules = fills_of(scene, hex_color(0xE6E2DA, 0.2f));
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(path_bounds(rules[0]->path), (Rect{0, 71, 1280, 72}));
  // "Zavrin" at x 62 on the baseline of a 20-px text in the band 24..48.
  auto runs = test::glyph_runs(scene);
  ASSERT_FALSE(runs.empty());
  EXPECT_DOUBLE_EQ(runs[0]->transform.e, 62);
  // Six glyphs for the six letters of the title, so the whole word sits in the first run.
  EXPECT_EQ(runs[0]->glyphs.size(), 6u);
}

// An open menu or a hover lights the icon and puts a disc behind it; otherwise the icon is
// secondary in an active window and faint in an inactive one.
TEST(ViewFrame, MenuButtonColours) {
  auto view = make_view();
  struct Case {
    const char* what;
    uint8_t active;
    bool open;
    Place hovered;
    bool disc;
    Color icon;
  } cases[] = {
      {"active at rest", 1, false, Place{}, false, palette::secondary},
      {"inactive at rest", 0, false, Place{}, false, palette::faint},
      {"inactive hovered", 0, false, Place::of(PlaceKind::Menu), true, palette::text},
      {"open", 1, true, Place{}, true, palette::text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The view is shared by the cases, so caption, menu and hover are assigned again here; a
    // leftover hover would light the next case's icon.
    view->caption = CaptionLook{c.active, CaptionButton::None, CaptionButton::None, false};
    view->ui.menu_open = c.open;
    view->ui.hovered = c.hovered;
    // Takes the scene out of the temporary frame, so the icon pointer found below stays valid for
    // this iteration.
    const Scene scene = view->frame().scene;
    const SceneCommand::Stroke* icon = nullptr;
    for (auto& cmd : scene.commands)
      if (auto* s = cmd.get<SceneCommand::Stroke>(); s && s->transform == Affine::translate(22, 24)) icon = s;
    ASSERT_TRUE(icon);
    EXPECT_TRUE(same_color(icon->color, c.icon));
    EXPECT_DOUBLE_EQ(icon->style.width, 1.6);
    bool disc = false;
    // The control colour alone doesn't identify the disc; its bounds must also equal the menu
    // button's hit rectangle.
    for (auto* f : fills_of(scene, palette::control))
      disc |= path_bounds(f->path) == Rect{16, 18, 52, 54};
    EXPECT_EQ(disc, c.disc);
  }
}

TEST(ViewFrame, CaptionGeometryAtScales) {
  struct Case {
    double scale, d, t;
  } cases[] = {{1, 10, 1}, {1.5, 15, 1}, {2, 20, 2}, {0.75, 10, 1}, {std::nan(""), 10, 1}, {1.25, 13, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // The checks below multiply by g.s, the scale the layout settled on; with the NaN input,
    // c.scale would turn the products into NaN and no comparison could hold.
    const CaptionLayout g = caption_layout(1280.5, c.scale);
    EXPECT_EQ(g.d, c.d);
    EXPECT_EQ(g.t, c.t);
    for (int k = 0; k < 3; ++k) {
      // Every edge on a whole device pixel; the buttons touch.
      EXPECT_DOUBLE_EQ(std::round(g.left[k] * g.s), g.left[k] * g.s);
      EXPECT_DOUBLE_EQ(std::round(g.right[k] * g.s), g.right[k] * g.s);
      // Snapping may move the width by up to a device pixel. At scale 1.25 a button would be 57.5
      // device pixels wide, so it gets 57 or 58, which is 45.6 or 46.4 logical pixels.
      EXPECT_NEAR(g.right[k] - g.left[k], 46, 1 / g.s + 1e-9);
      if (k > 0) {
        // Neighbours share the very same edge value, so rounding can't open a gap or an overlap
        // between them.
        EXPECT_DOUBLE_EQ(g.left[k], g.right[k - 1]);
      }
    }
    EXPECT_NEAR(g.right[2], 1280.5, 1 / g.s);
    EXPECT_DOUBLE_EQ(std::round(g.h * g.s), g.h * g.s);
  }
}

// The look's fields are active, hovered, pressed and maximised. Hover and press act on one button
// only: in the row with close hovered in an inactive window, the close icon turns white while the
// minimise icon stays faint.
TEST(ViewFrame, CaptionButtonStates) {
  using B = CaptionButton;
  struct Case {
    const char* what;
    CaptionLook look;
    Color close_icon;
    std::optional<Color> close_bg;
    std::optional<Color> min_bg;
    Color min_icon;
  } cases[] = {
      {"idle active", {1, B::None, B::None, false}, palette::secondary, {}, {}, palette::secondary},
      {"idle inactive", {0, B::None, B::None, false}, palette::faint, {}, {}, palette::faint},
      {"close hovered", {0, B::Close, B::None, false}, palette::white, palette::close_hot, {}, palette::faint},
      {"close pressed beats hover", {1, B::Close, B::Close, false}, palette::white, palette::close_pressed, {},
       palette::secondary},
      {"minimise hovered, inactive", {0, B::Minimize, B::None, false}, palette::faint, {},
       hex_color(0xFFFFFF, 20 / 255.0f), palette::secondary},
      {"minimise pressed", {1, B::None, B::Minimize, false}, palette::secondary, {}, hex_color(0xFFFFFF, 10 / 255.0f),
       palette::secondary},
      {"out-of-range bytes count as none", {1, static_cast<B>(9), static_cast<B>(200), false}, palette::secondary, {},
       {}, palette::secondary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    draw_caption_buttons(scene, 1000, 1, c.look);
    const CaptionLayout g = caption_layout(1000, 1);
    // The close cross is the last stroke; the minimise bar a fill of height t.
    const SceneCommand::Stroke* cross = nullptr;
    const SceneCommand::Fill* bar = nullptr;
    std::vector<const SceneCommand::Fill*> backgrounds;
    // Sorts the fills by their top edge: a button background starts at y 0, the minimise bar lower
    // down. Overwriting cross on each stroke leaves the last one.
    for (auto& cmd : scene.commands) {
      if (auto* s = cmd.get<SceneCommand::Stroke>()) cross = s;
      if (auto* f = cmd.get<SceneCommand::Fill>()) {
        const Rect b = path_bounds(f->path);
        if (b.y0 == 0)
          backgrounds.push_back(f);
        else
          bar = f;
      }
    }
    ASSERT_TRUE(cross);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(same_color(cross->color, c.close_icon));
    EXPECT_TRUE(same_color(bar->color, c.min_icon));
    // No row expects both backgrounds, so whichever is present is backgrounds[0].
    std::size_t want_bg = (c.close_bg ? 1 : 0) + (c.min_bg ? 1 : 0);
    ASSERT_EQ(backgrounds.size(), want_bg);
    if (c.close_bg) {
      EXPECT_TRUE(same_color(backgrounds[0]->color, *c.close_bg));
      // The background ends at 71, exactly where the header rule begins, so a lit button doesn't
      // cover the rule.
      EXPECT_EQ(path_bounds(backgrounds[0]->path), (Rect{g.left[2], 0, g.right[2], 71}));
    }
    if (c.min_bg) {
      EXPECT_TRUE(same_color(backgrounds[0]->color, *c.min_bg));
    }
  }
}

TEST(ViewFrame, MaximisedWindowShowsTheRestoreIcon) {
  for (bool maximized : {false, true}) {
    Scene scene;
    draw_caption_buttons(scene, 1280, 2, CaptionLook{1, CaptionButton::None, CaptionButton::None, maximized});
    std::size_t strokes = test::count_of(scene, 1);
    EXPECT_EQ(strokes, maximized ? 3u : 2u);  // square (+ back outline) and the cross
    const CaptionLayout g = caption_layout(1280, 2);
    // The maximise square: stroke width t in logical pixels, miter joins, butt caps.
    for (auto& cmd : scene.commands)
      if (auto* s = cmd.get<SceneCommand::Stroke>(); s && s->style.join == LineJoin::Miter) {
        // At scale 2 the line is 2 device pixels thick, so the stroke width in logical pixels is 2
        // / 2 = 1.
        EXPECT_DOUBLE_EQ(s->style.width, g.t / g.s);
        EXPECT_EQ(s->style.start_cap, LineCap::Butt);
      }
  }
}

TEST(ViewFrame, OverlaysComeInLayerOrder) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  view->ui.sheet = SheetKind::About;
  view->ui.toast = Toast{"Hello", {}, true};
  view->ui.menu_open = true;
  const ViewFrame frame = view->frame();
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;

  // Regions: the screen's, then the sheet's (backdrop first), the toast's Undo, the
  // menu's catcher and items; nothing of the caption buttons.
  auto first_of = [&](Place p) {
    // A place that isn't found gives regions.size(), which is past any real index and so fails the
    // "comes before" checks.
    for (std::size_t i = 0; i < regions.size(); ++i)
      if (regions[i].place == p) return i;
    return regions.size();
  };
  const std::size_t backdrop = first_of(Place::of_sheet_button(SheetButton::Backdrop)), undo = first_of(Place::of(PlaceKind::Undo)),
                    catcher = first_of(Place::of(PlaceKind::MenuCatch));
  ASSERT_LT(first_of(Place::of(PlaceKind::ChooseFiles)), backdrop);
  ASSERT_LT(backdrop, undo);
  // Also proves that Undo exists: a missing Undo would give size, and the catcher's index can't be
  // size + 1.
  ASSERT_EQ(catcher, undo + 1);
  EXPECT_EQ(regions.back().place.kind, PlaceKind::MenuItem);

  // Commands: the backdrop, the toast's pill, the caption's close cross, the menu panel.
  auto index_of = [&](auto pred) {
    for (std::size_t i = 0; i < scene.commands.size(); ++i)
      if (pred(scene.commands[i])) return i;
    return scene.commands.size();
  };
  const std::size_t dim = index_of([](const SceneCommand& c) {
    auto* f = c.get<SceneCommand::Fill>();
    return f && same_color(f->color, hex_color(0x141414, 217 / 255.0f));
  });
  // Other controls may share the pill's colour, so its top edge at 88 is part of the match.
  const std::size_t pill = index_of([](const SceneCommand& c) {
    auto* f = c.get<SceneCommand::Fill>();
    return f && same_color(f->color, palette::control) && path_bounds(f->path).y0 == 88;
  });
  const std::size_t menu = index_of([](const SceneCommand& c) {
    auto* f = c.get<SceneCommand::Fill>();
    return f && same_color(f->color, palette::menu_panel);
  });
  // Takes the last round-joined stroke before the menu panel, which leaves out strokes the menu
  // draws itself. If there is none, cross stays 0 and the pill < cross check fails.
  std::size_t cross = 0;
  for (std::size_t i = 0; i < scene.commands.size(); ++i)
    if (auto* st = scene.commands[i].get<SceneCommand::Stroke>(); st && st->style.join == LineJoin::Round && i < menu)
      cross = i;
  EXPECT_LT(dim, pill);
  EXPECT_LT(pill, cross);
  EXPECT_LT(cross, menu);
  // A missing menu panel would have the index size, so this shows it was found; the chain above
  // then holds only for real commands.
  EXPECT_LT(menu, scene.commands.size());

  // The same view is drawn again with the overlays closed, to show that nothing of them is carried
  // over from the previous frame.
  view->ui.sheet = SheetKind::None;
  view->ui.toast.reset();
  view->ui.menu_open = false;
  const ViewFrame plain_frame = view->frame();
  const Scene& plain = plain_frame.scene;
  for (const HitRegion& r : plain_frame.regions) {
    EXPECT_NE(r.place.kind, PlaceKind::SheetButton);
    EXPECT_NE(r.place.kind, PlaceKind::MenuCatch);
  }
  EXPECT_TRUE(fills_of(plain, palette::menu_panel).empty());
}

TEST(ViewFrame, ReleaseScreenDrawsThePill) {
  auto view = make_view();
  view->ui.screen = Screen::Release;
  view->ui.focus.reset();
  // The one region left is the menu button; the screen itself adds none until a release is set.
  ASSERT_EQ(view->frame().regions.size(), 1u) << "no release: nothing more than the frame";

  view->ui.release = Release{};
  view->ui.hovered = Place::of(PlaceKind::NewRelease);
  const ViewFrame frame = view->frame();
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;
  ASSERT_GE(regions.size(), 2u);
  EXPECT_EQ(regions[1].place, Place::of(PlaceKind::NewRelease));
  const double w = text_layout(view->text_engine, "New release", 16, 0, false)->width;
  // The pill's right edge is 1280 - 170 = 1110, clear of the three 46-px caption buttons, which
  // take 138. It grows leftwards with its label: text width plus 28.
  EXPECT_DOUBLE_EQ(regions[1].x1, 1280 - 170);
  EXPECT_NEAR(regions[1].x0, 1280 - 170 - 28 - w, 1e-9);
  bool pill = false;
  // Hovering picks the hot colour; the top edge at 18 is the menu button's too.
  for (auto* f : fills_of(scene, palette::control_hot)) pill |= path_bounds(f->path).y0 == 18;
  EXPECT_TRUE(pill);
}

// The editor's records must come out zero or empty when its screen isn't drawn, so a reader of the
// frame can't act on a stale caret, card or list.
TEST(ViewFrame, AFrameWithoutTheEditorRecordsNoneOfIt) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  const ViewFrame frame = view->frame();
  EXPECT_TRUE(frame.text_inputs.empty());
  EXPECT_EQ(frame.caret.shown, 0);
  EXPECT_EQ(frame.card_rect, ViewRect{});
  EXPECT_EQ(frame.card_content_height, 0);
  EXPECT_EQ(frame.list_rect, ViewRect{});
  EXPECT_EQ(frame.list_scroll_limit, 0);
}

// Drawing must depend on the state alone: two frames in a row from one untouched view have to
// match command by command. Scale 1.5 brings pixel snapping into it.
TEST(ViewFrame, AnUnchangedStateGivesTheSameCommands) {
  auto view = make_view();
  view->ui.suggestions = {"Ann", "Bo Diddley"};
  view->ui.edit.text = "Some name";
  view->ui.edit.caret = 4;
  for (Screen screen : {Screen::First, Screen::Empty}) {
    view->ui.screen = screen;
    const ViewFrame a = view->frame(1280, 800, 1.5);
    const ViewFrame b = view->frame(1280, 800, 1.5);
    const auto& ra = a.regions;
    const auto& rb = b.regions;
    const auto da = digest_scene(a.scene), db = digest_scene(b.scene);
    // The sizes must agree before the loop, which indexes both digests with one counter.
    ASSERT_EQ(da.size(), db.size());
    for (std::size_t i = 0; i < da.size(); ++i) EXPECT_EQ(da[i].hash, db[i].hash) << i;
    ASSERT_EQ(ra.size(), rb.size());
  }
}

}  // namespace
}  // namespace zavrin
