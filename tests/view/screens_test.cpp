// The name prompt and the drop zone: geometry, colours and regions.
#include <gtest/gtest.h>

#include <cmath>

#include "view/build_view.h"
#include "ui/palette.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::glyph_runs;
using test::make_view;
using test::same_color;

// Puts the UI state into a chosen screen, builds a whole frame from it and compares the result
// with coordinates worked out by hand. A frame gives two things to check: the scene, read through
// fills and glyph runs picked by colour, and the hit regions, found by place kind. The helpers
// return or use pointers into the frame, so each test keeps the frame in a local while it reads
// them. A view keeps its UI state from one frame to the next, so tests that loop over cases set
// the fields they depend on again before each build.
Rect rect_of(const HitRegion& r) { return Rect{r.x0, r.y0, r.x1, r.y1}; }

// Returns the first region of the kind in recorded order, or null when there is none. With several
// chips this is the first chip, which is why the chip check below speaks of the first line of
// chips.
const HitRegion* find(const std::vector<HitRegion>& regions, PlaceKind kind) {
  for (auto& r : regions)
    if (r.place.kind == kind) return &r;
  return nullptr;
}

// The text drawn by the glyph runs of a scene, as glyph counts per run colour.
std::size_t glyphs_in(const Scene& scene, const Color& color) {
  // Counts over the whole scene, so an exact expectation also fails when unrelated text is drawn
  // in the same colour. Spaces count as glyphs too.
  std::size_t n = 0;
  for (auto* run : glyph_runs(scene))
    if (same_color(run->color, color)) n += run->glyphs.size();
  return n;
}

TEST(Screens, FirstScreenGeometryWithAndWithoutSuggestions) {
  auto view = make_view();
  view->ui.screen = Screen::First;
  // The block is the card, a gap of 24 and a button panel of 100, centred below a 72 px header:
  // 124 + 24 + 100 = 248. Suggestions make the card 48 higher, and centring moves the top up by
  // half of that, from 312 to 288.
  struct Case {
    std::vector<std::string> suggestions;
    double card_h, top;
  } cases[] = {{{}, 124, std::round((800 - 72 - 248) / 2.0 + 72)},          // 312
               {{"Ann", "Bo"}, 172, std::round((800 - 72 - 296) / 2.0 + 72)}};  // 288: 24 higher
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card_h);
    view->ui.suggestions = c.suggestions;
    const ViewFrame frame = view->frame(1280, 800, 1);
    const Scene& scene = frame.scene;
    const auto& regions = frame.regions;
    // The column is 560 wide and centred in the window: (1280 - 560) / 2 = 360.
    const double u = 360, y = c.top;
    const HitRegion* field = find(regions, PlaceKind::FirstScreenName);
    const HitRegion* cont = find(regions, PlaceKind::Continue);
    ASSERT_TRUE(field && cont);
    EXPECT_EQ(rect_of(*field), (Rect{u + 16, y + 26, u + 544, y + 98}));
    // The button is 48 high and starts 26 inside its panel, whose top is 24 below the card. For
    // the card of 124 that puts it at 312 + 174 = 486 to 534.
    EXPECT_EQ(rect_of(*cont), (Rect{u + 16, y + c.card_h + 50, u + 544, y + c.card_h + 98}));
    std::size_t chips = 0, xs = 0;
    for (auto& r : regions) {
      chips += r.place.kind == PlaceKind::Chip;
      xs += r.place.kind == PlaceKind::ChipX;
    }
    EXPECT_EQ(chips, c.suggestions.size());
    EXPECT_EQ(xs, c.suggestions.size()) << "first-screen chips are removable";
    if (!c.suggestions.empty()) {
      // The field ends at y + 98 and the chips start 12 below it.
      EXPECT_DOUBLE_EQ(find(regions, PlaceKind::Chip)->y0, y + 110);
    }
    // Region order: menu, field, chips, continue.
    EXPECT_EQ(regions.front().place.kind, PlaceKind::Menu);
    EXPECT_EQ(regions.back().place.kind, PlaceKind::Continue);
    // The card and the button panel.
    bool card = false, panel = false;
    // Other fills may share the panel colour, so the two boxes are looked for among them and the
    // fills are not counted.
    for (auto* f : fills_of(scene, palette::panel)) {
      card |= path_bounds(f->path) == Rect{u, y, u + 560, y + c.card_h};
      panel |= path_bounds(f->path) == Rect{u, y + c.card_h + 24, u + 560, y + c.card_h + 124};
    }
    EXPECT_TRUE(card);
    EXPECT_TRUE(panel);
  }
}

TEST(Screens, NameFieldColoursFollowTheTrimmedName) {
  auto view = make_view();
  view->ui.screen = Screen::First;
  // The text is put where the screen must read it from: the edit buffer when the field is focused,
  // the stored name when it is not. A name of blanks counts as empty, and the ideographic space is
  // a blank as well.
  struct Case {
    const char* what;
    std::string text;
    bool focused;
    Color field;
    bool enabled;
  } cases[] = {
      {"empty unfocused", "", false, palette::text_at(10), false},
      {"blanks unfocused", "  \t ", false, palette::text_at(10), false},
      {"blanks focused", " \xE3\x80\x80 ", true, palette::text_at(18), false},  // ideographic space
      {"one visible character", " x ", true, palette::name_filled, true},
      {"typed name unfocused", "Mira", false, palette::name_filled, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->ui.focus = c.focused ? std::optional<FieldId>(FieldId::FirstScreenName) : std::nullopt;
    // The other source is left empty, so the filled cases fail if the frame reads the wrong one.
    // For "Mira" unfocused the edit text is "", and for " x " focused the stored name is "".
    view->ui.edit.text = c.focused ? c.text : "";
    // The caret is a byte offset, not a character count: the ideographic space takes three bytes,
    // so that text ends at 5. Setting the anchor to the same place leaves nothing selected.
    view->ui.edit.caret = view->ui.edit.anchor = view->ui.edit.text.size();
    view->ui.first_name = c.focused ? "" : c.text;
    const ViewFrame frame = view->frame(1280, 800, 1);
    const Scene& scene = frame.scene;
    const auto& regions = frame.regions;
    const Rect field = rect_of(*find(regions, PlaceKind::FirstScreenName));
    bool found = false;
    for (auto* f : fills_of(scene, c.field)) found |= path_bounds(f->path) == field;
    EXPECT_TRUE(found);
    // The Continue region must exist in the disabled cases too; only the button's fill tells them
    // apart. The Save button of the empty screen works differently and records no region while
    // disabled.
    const Rect button = rect_of(*find(regions, PlaceKind::Continue));
    bool button_fill = false;
    for (auto* f : fills_of(scene, c.enabled ? palette::text : palette::control))
      button_fill |= path_bounds(f->path) == button;
    EXPECT_TRUE(button_fill);
    if (c.enabled) {
      EXPECT_GT(glyphs_in(scene, palette::on_name), 0u);
    }
  }
  // The hovered field lightens an empty one.
  view->ui.focus.reset();
  // The loop ends with "Mira" stored, and the name must be cleared or the field would take the
  // filled colour instead of the hover one. Hovering an empty field gives it the same shade as
  // focusing it.
  view->ui.first_name = "";
  view->ui.hovered = Place::of(PlaceKind::FirstScreenName);
  const ViewFrame frame = view->frame(1280, 800, 1);
  const Scene& scene = frame.scene;
  EXPECT_FALSE(fills_of(scene, palette::text_at(18)).empty());
}

TEST(Screens, FirstScreenPlaceholderAndHit) {
  auto view = make_view();
  view->ui.screen = Screen::First;
  view->ui.focus.reset();
  const ViewFrame frame = view->frame(1280, 800, 1);
  const Scene& scene = frame.scene;
  // "Who’s releasing?" in the placeholder colour at u + 44.
  ASSERT_EQ(frame.text_inputs.size(), 1u);
  // The text starts 28 inside the field, whose left edge is u + 16.
  EXPECT_DOUBLE_EQ(frame.text_inputs[0].x, 360 + 44);
  EXPECT_FLOAT_EQ(frame.text_inputs[0].size, 40);
  EXPECT_FLOAT_EQ(frame.text_inputs[0].letter_spacing, -0.6f);
  // "Who’s releasing?" is 16 glyphs with its space, so nothing else on this screen may use the
  // secondary colour.
  EXPECT_EQ(glyphs_in(scene, palette::secondary), 16u);
}

TEST(Screens, EmptyScreenGeometryAndRegions) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  const ViewFrame frame = view->frame(1280, 800, 1);
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;
  const double u = 360, z = 242;  // round((800 − 460) / 2 + 72)
  // The menu and the drop area are the whole list; the exact count is what catches a region
  // recorded for Save.
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(rect_of(regions[1]), (Rect{u + 16, z + 16, u + 544, z + 248}));
  EXPECT_EQ(regions[1].place, Place::of(PlaceKind::ChooseFiles));
  // The disabled Save records no region: a press on it lands on no place.
  EXPECT_TRUE(hit_test(regions, u + 280, z + 338).is_none());
  // Both probes are on the column's centre line, x = 640. This one, y = 372, is inside the drop
  // area of 258 to 490, while y = 580 above is the middle of the Save box of 556 to 604.
  EXPECT_EQ(hit_test(regions, u + 280, z + 130), Place::of(PlaceKind::ChooseFiles));
  bool save = false;
  for (auto* f : fills_of(scene, palette::control)) save |= path_bounds(f->path) == Rect{u + 16, z + 314, u + 544, z + 362};
  EXPECT_TRUE(save);
  // Heading, button texts and the formats line.
  EXPECT_EQ(glyphs_in(scene, palette::text), 6u /*Zavrin*/ + 17u /*Drop your release*/ + 12u /*Choose files*/);
  EXPECT_GT(glyphs_in(scene, palette::secondary), 40u);
}

TEST(Screens, DropTargetLightsWhenHoveredOrDraggedOver) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  // Hovering and dragging are set apart from each other, to show that either one alone lights the
  // area.
  struct Case {
    const char* what;
    Place hovered;
    bool drop;
    bool hot;
  } cases[] = {{"rest", Place{}, false, false},
               {"hovered", Place::of(PlaceKind::ChooseFiles), false, true},
               {"files dragged over", Place{}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->ui.hovered = c.hovered;
    view->ui.drop_hover = c.drop;
    const ViewFrame frame = view->frame(1280, 800, 1);
    const Scene& scene = frame.scene;
    // These are counts over the whole scene, so a new element in one of these colours changes
    // them. The resting fill must go away when the lit ones appear, not stay beneath them.
    EXPECT_EQ(fills_of(scene, palette::text_at(5)).size(), c.hot ? 1u : 0u);
    EXPECT_EQ(fills_of(scene, hex_color(0xE6E2DA, 0.2f)).size(), c.hot ? 2u : 1u);  // + header rule
    EXPECT_EQ(fills_of(scene, palette::text_at(26)).size(), c.hot ? 0u : 1u);
    EXPECT_EQ(fills_of(scene, palette::control_hot).size(), c.hot ? 1u : 0u);  // the Choose files pill
  }
}

TEST(Screens, BusyTextReplacesTheDropContent) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  view->ui.busy = "Reading the files";
  // Both states are set at once to show that the busy text wins: the empty-folder heading would
  // add 23 glyphs in the text colour to the 6 of the product name.
  view->ui.empty_folder = true;
  const ViewFrame frame = view->frame(1280, 800, 1);
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;
  // The drop area keeps its region while busy, although its usual content is not drawn.
  EXPECT_EQ(find(regions, PlaceKind::ChooseFiles) != nullptr, true);
  EXPECT_EQ(glyphs_in(scene, palette::text), 6u) << "only the product name";
  auto dot = fills_of(scene, palette::busy_dot);
  ASSERT_EQ(dot.size(), 1u);
  const double w = text_layout(view->text_engine, "Reading the files", 20, 0, false)->width;
  // Text and dot are centred as one group of w + 16 around the column's middle, x = 640. The dot's
  // centre is 12 past the end of the text, and 242 + 132 = 374 is the middle of the drop area.
  const double x = 360 + 280 - (w + 16) / 2;
  const Rect b = path_bounds(dot[0]->path);
  EXPECT_NEAR((b.x0 + b.x1) / 2, x + w + 12, 1e-6);
  EXPECT_NEAR((b.y0 + b.y1) / 2, 242 + 132, 1e-6);
}

TEST(Screens, EmptyFolderHeading) {
  auto view = make_view();
  view->ui.screen = Screen::Empty;
  view->ui.focus.reset();
  view->ui.empty_folder = true;
  const ViewFrame frame = view->frame(1280, 800, 1);
  const Scene& scene = frame.scene;
  // The heading replaces "Drop your release", so the total grows from 35 to 41.
  EXPECT_EQ(glyphs_in(scene, palette::text), 6u + 23u /*No songs in that folder*/ + 12u);
}

TEST(Screens, NarrowAndTinyWindowsDoNotBreak) {
  auto view = make_view();
  for (Screen s : {Screen::First, Screen::Empty}) {
    view->ui.screen = s;
    // Zero and negative sizes have to give a frame with its regions as well; no positions are
    // checked for them.
    for (auto [w, h] : {std::pair{400.0, 300.0}, {0.0, 0.0}, {-10.0, -10.0}}) {
      const ViewFrame frame = view->frame(w, h, 1);
      const auto& regions = frame.regions;
      EXPECT_GE(regions.size(), 2u);
      if (w == 400) {
        // At 400 wide the column starts at (400 - 560) / 2 = -80, so the region starts at -64. A
        // column clamped to 0 would start it at 16 and fail here.
        EXPECT_LT(regions[1].x0, 16 + 0.0);  // a negative column x, unclamped
      }
    }
  }
}

}  // namespace
}  // namespace zavrin
