// The hit regions of the release editor and its card: which places, with which
// sub and id, on which rectangles, in which order, for the states the shell meets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/view_fixture.h"
#include "ui/editor_metrics.h"
#include "view/build_view.h"
#include "view/editor_screen.h"

namespace zavrin {
namespace {

struct Expected {
  PlaceKind kind;
  std::uint8_t sub;
  std::uint32_t id;
  Rect r;
};

std::string describe(const HitRegion& h) {
  return "kind " + std::to_string(static_cast<int>(h.place.kind)) + " sub " + std::to_string(h.place.sub) + " id " +
         std::to_string(h.place.id) + " (" + std::to_string(h.x0) + ", " + std::to_string(h.y0) + ")–(" +
         std::to_string(h.x1) + ", " + std::to_string(h.y1) + ")";
}

// Compares place by place, because the order of the regions is part of what is tested. The count
// is asserted first, so the loop cannot index past the end of got.
void expect_regions(const std::vector<HitRegion>& got, const std::vector<Expected>& want) {
  // The listing is built only when the counts differ, as gtest evaluates the message on failure
  // alone.
  ASSERT_EQ(got.size(), want.size()) << [&] {
    std::string all;
    for (const HitRegion& h : got) all += describe(h) + "\n";
    return all;
  }();
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "region " << i << ": " << describe(got[i]));
    EXPECT_EQ(got[i].place, Place::of(want[i].kind, want[i].sub, want[i].id));
    // The tolerance absorbs rounding in edges that come from measured text widths and scroll
    // offsets.
    EXPECT_NEAR(got[i].x0, want[i].r.x0, 1e-9);
    EXPECT_NEAR(got[i].y0, want[i].r.y0, 1e-9);
    EXPECT_NEAR(got[i].x1, want[i].r.x1, 1e-9);
    EXPECT_NEAR(got[i].y1, want[i].r.y1, 1e-9);
  }
}

// A Field region carries its field's id in sub.
constexpr std::uint8_t f(FieldId id) { return static_cast<std::uint8_t>(id); }

class EditorRegions : public ::testing::Test {
 protected:
  void SetUp() override {
    view = test::editor_view();
    // With the order check on and nothing selected, the order bar shows above the rows; tests that
    // need it gone switch it off or select something.
    view->ui.order_check = true;
    // The pill ends at 1110 and is its label plus 28 wide. The label is measured with the view's
    // own text engine, so the expected edge follows whatever font is in use.
    pill_left = 1280 - 170 - 28 - text_layout(view->text_engine, "New release", 16, 0, false)->width;
    // Worked out in the same way from the right edge, 896.
    looks_right = 896 - (text_layout(view->text_engine, "Looks right", 14, 0, false)->width + 28);
  }
  // The frame's regions; the whole frame stays in `last`.
  std::vector<HitRegion> build(double w = 1280, double h = 800) {
    last = view->frame(w, h, 1);
    return last.regions;
  }
  std::uint32_t id(std::size_t i) const { return view->ui.release->tracks.at(i).id; }
  // The menu button and the pill come first in the lists below and do not move when a selection
  // shifts the column.
  std::vector<Expected> frame() const {
    return {{PlaceKind::Menu, 0, 0, {16, 18, 52, 54}}, {PlaceKind::NewRelease, 0, 0, {pill_left, 18, 1280 - 170, 54}}};
  }

  std::unique_ptr<test::ViewState> view;
  ViewFrame last;
  double pill_left = 0, looks_right = 0;
};

TEST_F(EditorRegions, NothingSelected) {
  // u 360, header at 104, list 256 … 644, the order bar at 282, rows from 328.
  std::vector<Expected> want = frame();
  want.push_back({PlaceKind::ReleaseHeader, 0, 0, {368, 112, 912, 224}});
  want.push_back({PlaceKind::List, 0, 0, {360, 256, 920, 644}});
  // The bar's button comes after the list that contains it and before the rows; the smaller places
  // follow the larger one they lie on.
  want.push_back({PlaceKind::OrderOk, 0, 0, {looks_right, 282, 896, 314}});
  for (std::size_t i = 0; i < 5; ++i)
    want.push_back({PlaceKind::Track, 0, id(i), {376, 328 + 64.0 * i, 904, std::min(392 + 64.0 * i, 644.0)}});
  want.push_back({PlaceKind::SaveButton, 0, 0, {376, 694, 904, 742}});
  expect_regions(build(), want);
  EXPECT_EQ(last.list_rect, (ViewRect{360, 256, 920, 644}));
  // The content of 1280 + 98 + 72 = 1450 less the panel's 388, which is 644 - 256, leaves 1062 to
  // scroll. Without the order bar the 98 is 52.
  EXPECT_DOUBLE_EQ(last.list_scroll_limit, 64 * 20 + 98 + 72 - 388);
}

TEST_F(EditorRegions, WithoutACoverScrolledToTheEnd) {
  view->ui.release->cover.reset();
  view->ui.order_check = false;
  view->ui.list_scroll = 1e9;  // drawn as the largest offset
  const double largest = 64 * 20 + 52 + 72 - 388;
  // The largest offset is 1016, so the first row would start at 256 + 26 - 1016 = -734.
  const double y = 256 + 26 - largest;
  std::vector<Expected> want = frame();
  want.push_back({PlaceKind::ReleaseHeader, 0, 0, {480, 112, 912, 224}});
  // The place to add a cover takes the left of the header, so the header's own region starts at
  // 480 and not at 368.
  want.push_back({PlaceKind::AddCover, 0, 0, {376, 120, 472, 216}});
  want.push_back({PlaceKind::List, 0, 0, {360, 256, 920, 644}});
  for (std::size_t i = 0; i < 20; ++i) {
    const double top = y + 64.0 * i;
    // A row that ends at or above the panel's top gets no region. Row 14 ends at 226 and is left
    // out; row 15 spans 226 to 290 and is cut to start at 256.
    if (top + 64 <= 256) continue;
    want.push_back({PlaceKind::Track, 0, id(i), {376, std::max(top, 256.0), 904, top + 64}});
  }
  const double a = y + 64 * 20 + 8;
  want.push_back({PlaceKind::AddTracks, 0, 0, {376, a, 904, a + 64}});
  want.push_back({PlaceKind::SaveButton, 0, 0, {376, 694, 904, 742}});
  expect_regions(build(), want);
  EXPECT_DOUBLE_EQ(a + 64 + 26, 644) << "the end of the list touches the panel's bottom";
}

TEST_F(EditorRegions, DuringADragOnlyTheListAnswersForRows) {
  RowDragView drag;
  drag.grabbed = 1;
  // One offset per row: the third is drawn one row height higher, in the place of the grabbed
  // second row.
  drag.offsets = {0, 0, -64};
  drag.lift = 1;
  drag.scale = 1.03;
  drag.tilt = -1.2;
  view->ui.row_drag_view = drag;
  // The hover left on a row must not bring that row's region back.
  view->ui.hovered = Place::of(PlaceKind::Track, 0, id(0));
  std::vector<Expected> want = frame();
  want.push_back({PlaceKind::ReleaseHeader, 0, 0, {368, 112, 912, 224}});
  want.push_back({PlaceKind::List, 0, 0, {360, 256, 920, 644}});
  want.push_back({PlaceKind::OrderOk, 0, 0, {looks_right, 282, 896, 314}});
  want.push_back({PlaceKind::SaveButton, 0, 0, {376, 694, 904, 742}});
  expect_regions(build(), want);
  // The point lies where the first row answers when nothing is dragged, 328 to 392.
  EXPECT_EQ(hit_test(build(), 500, 340), Place::of(PlaceKind::List));
}

TEST_F(EditorRegions, OneTrackCard) {
  view->ui.selection = Selection::one(id(2));
  // The column moves to u 96; the card stands at 704 … 1184, 104 … 768.
  std::vector<Expected> want = frame();
  want.push_back({PlaceKind::ReleaseHeader, 0, 0, {104, 112, 648, 224}});
  want.push_back({PlaceKind::List, 0, 0, {96, 256, 656, 644}});
  // A selection hides the order bar, so the rows start at 282, 46 higher than with it. The sixth
  // runs from 602 to 666 and is cut at 644; a seventh would start below the panel.
  for (std::size_t i = 0; i < 6; ++i) {
    const double top = 282 + 64.0 * i;
    const bool sel = i == 2;
    // The selected row stands 32 further right than the others and reaches the panel's right edge.
    want.push_back({PlaceKind::Track, 0, id(i), {sel ? 144.0 : 112.0, top, sel ? 656.0 : 640.0, std::min(top + 64, 644.0)}});
  }
  want.push_back({PlaceKind::SaveButton, 0, 0, {112, 694, 640, 742}});
  want.push_back({PlaceKind::Card, 0, 0, {704, 104, 1184, 768}});
  want.push_back({PlaceKind::Field, f(FieldId::TrackTitle), 0, {720, 130, 1168, 202}});
  // Rows from 278: Artist, Guest artist, Explicit, Genre, More, 56 high with 8 between.
  want.push_back({PlaceKind::Field, f(FieldId::TrackArtist), 0, {720, 278, 1168, 334}});
  want.push_back({PlaceKind::Field, f(FieldId::TrackFeat), 0, {720, 342, 1168, 398}});
  want.push_back({PlaceKind::Explicit, 0, 0, {720, 406, 1168, 462}});
  want.push_back({PlaceKind::Field, f(FieldId::TrackGenre), 0, {720, 470, 1168, 526}});
  want.push_back({PlaceKind::MoreDetails, 0, 0, {720, 534, 1168, 590}});
  expect_regions(build(), want);
  EXPECT_EQ(last.card_rect, (ViewRect{704, 104, 1184, 768}));
  // Top block 124, rows panel 24 + 5·56 + 4·8 − 16 + 52, error panel 24 + 24 + 84.
  EXPECT_DOUBLE_EQ(last.card_content_height, 124 + 24 + (5 * 56 + 4 * 8 - 16 + 52) + 24 + 24 + 84);
}

TEST_F(EditorRegions, ReleaseCardCutsItsRowsToTheCard) {
  view->ui.selection = Selection::header();
  view->ui.hovered = Place::of(PlaceKind::CoverArea);
  const std::vector<HitRegion> got = build();
  std::vector<Expected> want;
  // From the card on: the cover block is 286 high (its note shows), the title block
  // from 414, the rows from 588; the More row lies below the card's bottom.
  want.push_back({PlaceKind::Card, 0, 0, {704, 104, 1184, 768}});
  want.push_back({PlaceKind::CoverArea, 0, 0, {720, 120, 944, 344}});
  want.push_back({PlaceKind::Field, f(FieldId::ReleaseTitle), 0, {720, 440, 1168, 512}});
  want.push_back({PlaceKind::Field, f(FieldId::ReleaseArtist), 0, {720, 588, 1168, 644}});
  want.push_back({PlaceKind::Field, f(FieldId::ReleaseYear), 0, {720, 652, 1168, 708}});
  // A full row would end at 772, so it is cut at the card's bottom, 768.
  want.push_back({PlaceKind::Field, f(FieldId::ReleaseGenre), 0, {720, 716, 1168, 768}});
  // A row wholly below the card keeps its entry but has no height, so no point hits it and the
  // order of the regions stays the same.
  want.push_back({PlaceKind::MoreDetails, 0, 0, {720, 780, 1168, 780}});
  std::size_t card = 0;
  while (card < got.size() && got[card].place.kind != PlaceKind::Card) ++card;
  ASSERT_LT(card, got.size());
  // Compares from the card to the end of the list, so an extra region after the last row fails
  // too.
  expect_regions(std::vector<HitRegion>(got.begin() + static_cast<std::ptrdiff_t>(card), got.end()), want);
  // The header's own region comes first in the editor's order.
  EXPECT_EQ(got[2].place, Place::of(PlaceKind::ReleaseHeader));
}

TEST_F(EditorRegions, ManyTracksAndAMissingTitle) {
  view->ui.selection = Selection::many({id(0), 999999, id(3)});
  std::vector<HitRegion> got = build();
  std::vector<Expected> want{{PlaceKind::Card, 0, 0, {704, 104, 1184, 768}},
                             {PlaceKind::Field, f(FieldId::ManyTracksArtist), 0, {720, 244, 1168, 300}},
                             {PlaceKind::Field, f(FieldId::ManyTracksWriters), 0, {720, 308, 1168, 364}},
                             {PlaceKind::MoreDetails, 0, 0, {720, 372, 1168, 428}}};
  // Keeps the last four regions; with the card first among them, the card has just these three
  // places on it.
  got.erase(got.begin(), got.end() - 4);
  expect_regions(got, want);

  Track& t = view->ui.release->tracks.at(0);
  t.title.clear();
  // A missing title moves the title field down by 34, from 130 to 164, and puts a button with the
  // suggestion under it. That button is the text's width plus 28, from 728 to 756 + w.
  t.title_missing = true;
  t.title_suggestion = "Morning Light";
  view->ui.selection = Selection::one(t.id);
  got = build();
  const double w = text_layout(view->text_engine, "Morning Light", 16, 0, false)->width;
  want = {{PlaceKind::Card, 0, 0, {704, 104, 1184, 768}},
          {PlaceKind::Field, f(FieldId::TrackTitle), 0, {720, 164, 1168, 236}},
          {PlaceKind::TitleSuggestion, 0, 0, {728, 248, 756 + w, 284}},
          {PlaceKind::Field, f(FieldId::TrackArtist), 0, {720, 364, 1168, 420}}};
  std::size_t card = 0;
  while (got[card].place.kind != PlaceKind::Card) ++card;
  // Four regions from the card on are enough here, as the rows further down are covered by the
  // one-track test.
  got = std::vector<HitRegion>(got.begin() + static_cast<std::ptrdiff_t>(card), got.begin() + static_cast<std::ptrdiff_t>(card) + 4);
  expect_regions(got, want);
}

TEST_F(EditorRegions, FocusedFieldChipsFollowItsRegion) {
  view->ui.selection = Selection::one(id(0));
  view->ui.focus = FieldId::TrackFeat;
  view->ui.edit = new_edit_field("Ad");
  // The two suggestions become two pairs of regions directly after the field, each with the
  // suggestion's index as sub.
  view->ui.suggestions = {"Ada Rey", "Adam North"};
  const std::vector<HitRegion> got = build();
  std::size_t feat = 0;
  while (got[feat].place != Place::of(PlaceKind::Field, f(FieldId::TrackFeat))) ++feat;
  // Removable chips under the guest-artist field: Chip then ChipX, per suggestion.
  ASSERT_LT(feat + 5, got.size());
  EXPECT_EQ(got[feat + 1].place, Place::of(PlaceKind::Chip, 0));
  EXPECT_EQ(got[feat + 2].place, Place::of(PlaceKind::ChipX, 0));
  EXPECT_EQ(got[feat + 3].place, Place::of(PlaceKind::Chip, 1));
  EXPECT_EQ(got[feat + 4].place, Place::of(PlaceKind::ChipX, 1));
  // The field starts at 342, as in the one-track test, is 56 high and has a gap of 12 below it, so
  // the chips start at 410.
  EXPECT_DOUBLE_EQ(got[feat + 1].y0, 342 + 56 + 12);
  // The explicit row starts below the chips: 56 + 16 + 36 + 8.
  EXPECT_EQ(got[feat + 5].place, Place::of(PlaceKind::Explicit));
  // The row moves from 406 to 458 to make room for the chips.
  EXPECT_DOUBLE_EQ(got[feat + 5].y0, 342 + 56 + 16 + 36 + 8);
  EXPECT_EQ(last.caret.shown, 1);
  // The caret's range takes in the chips as well as the field, from 342 to 450.
  EXPECT_DOUBLE_EQ(last.caret.top, 342);
  EXPECT_DOUBLE_EQ(last.caret.bottom, 342 + 56 + 16 + 36);
}

TEST(EditorLayout, ListHeightRule) {
  struct Case {
    const char* what;
    std::size_t tracks;
    bool order_check;
    bool selected;
    bool saving;
    double window_height;
    // The rows of the table follow from 64 per track, 52 or, with the order bar, 98 around them,
    // and 72 for the Add tracks row: 640 + 98 + 72 = 810. The panel takes the window's height less
    // 412, but at least 64 and no more than the content. A window of 900 gives 488, one of 400
    // falls back to 64, and the rest of the content, 810 - 64 = 746, is scrolled.
    double content, list, scroll_max;
  } cases[] = {
      {"10 tracks, order check", 10, true, false, false, 900, 810, 488, 322},
      {"a low window", 10, true, false, false, 400, 810, 64, 746},
      {"a selection hides the bar", 10, true, true, false, 900, 764, 488, 276},
      {"a save runs: no Add tracks row", 10, false, false, true, 900, 692, 488, 204},
      {"short list", 2, false, false, false, 900, 252, 252, 0},
      {"no tracks", 0, false, false, false, 800, 124, 124, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The layout needs only this state and the window's size, so no view or text engine is made.
    UiState ui;
    ui.release = test::ReleaseBuilder().tracks(c.tracks).build();
    ui.order_check = c.order_check;
    if (c.selected) ui.selection = Selection::header();
    if (c.saving) ui.save_run = SaveRun::run(1, 10);
    EXPECT_DOUBLE_EQ(list_content_height(ui), c.content);
    EXPECT_DOUBLE_EQ(list_panel_height(ui, c.window_height), c.list);
    EXPECT_DOUBLE_EQ(list_scroll_limit(ui, c.window_height), c.scroll_max);
    const EditorLayout lay = editor_layout(ui, 1280, c.window_height);
    EXPECT_DOUBLE_EQ(lay.scroll_max, c.scroll_max);
    if (c.selected) {
      EXPECT_DOUBLE_EQ(lay.u, 96);
      EXPECT_DOUBLE_EQ(lay.y, 104);
    } else {
      EXPECT_DOUBLE_EQ(lay.u, 360);
      // Without a selection the column is centred in the height left over, but never above 104.
      // Two tracks at 900 give (900 - 136 - 528) / 2 + 104 = 222; the low window has no height to
      // spare and stays at 104.
      EXPECT_DOUBLE_EQ(lay.y, std::round(std::max((c.window_height - 136 - (c.list + 276)) / 2, 0.0) + 104));
    }
  }
}

}  // namespace
}  // namespace zavrin
