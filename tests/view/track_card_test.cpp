// The card beside the track list: row heights and drawing, the rows of each kind
// of card, the column's slide-in, its panels and its metrics.
#include <gtest/gtest.h>

#include <cmath>

#include "support/editor_fixture.h"
#include "ui/palette.h"
#include "view/build_view.h"
#include "view/card_column.h"
#include "view/track_card.h"
#include "view/track_row.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::glyph_runs;

CardRow field_of(FieldId id, std::string value = "x") {
  FieldRow r;
  r.value = std::move(value);
  r.label = "Label";
  r.field = id;
  return CardRow::Field{r};
}

TEST(TrackCard, HeightsAndDrawingAgree) {
  auto view = test::make_view();
  TextEngine& te = view->text_engine;
  UiState& ui = view->ui;
  ui.focus.reset();
  CardRows none;
  EXPECT_EQ(card_height(te, none, ui), 0);
  ViewFrame empty;
  draw_track_card(te, empty, none, ui, 0, 0, Rect{0, 0, 1000, 1000});
  EXPECT_TRUE(empty.scene.commands.empty());

  CardRows rows;
  rows.push_back(field_of(FieldId::TrackWriters));
  rows.push_back(CardRow::Spacer{8});
  rows.push_back(CardRow::Heading{});
  rows.push_back(CardRow::Explicit{true});
  rows.push_back(CardRow::Spacer{-16});
  EXPECT_EQ(card_height(te, rows, ui), 56 + 8 + 46 + 56 - 16);

  // Focused with suggestions: three short chips on one line make the row 108 high.
  ui.focus = FieldId::TrackWriters;
  ui.edit = new_edit_field("x");
  ui.suggestions = {"Ann", "Bo", "Cy"};
  EXPECT_EQ(card_height(te, rows, ui), 108 + 8 + 46 + 56 - 16);
  // Many suggestions wrap: the drawn chips and the height agree line for line.
  ui.suggestions.clear();
  for (int i = 0; i < 12; ++i) ui.suggestions.push_back("Writer number " + std::to_string(i));
  ViewFrame frame;
  draw_track_card(te, frame, rows, ui, 10, 20, Rect{-1e6, -1e6, 1e6, 1e6});
  const auto& regions = frame.regions;
  double chips_bottom = 0;
  for (const HitRegion& r : regions)
    if (r.place.kind == PlaceKind::Chip) chips_bottom = std::max(chips_bottom, r.y1);
  const double row_bottom = chips_bottom - 12 + 16;  // the chips start 12 below the row
  EXPECT_DOUBLE_EQ(20 + card_height(te, rows, ui) - (8 + 46 + 56 - 16), row_bottom);
  ASSERT_GT(chips_bottom - (20 + 56 + 12), 36) << "several lines";
  EXPECT_EQ(frame.caret.shown, 1);
  EXPECT_DOUBLE_EQ(frame.caret.bottom, row_bottom);
  // The explicit row's region starts where the height says.
  for (const HitRegion& r : regions)
    if (r.place.kind == PlaceKind::Explicit) {
      EXPECT_DOUBLE_EQ(r.y0, row_bottom + 8 + 46);
    }
}

TEST(TrackCard, RowLooks) {
  auto view = test::make_view();
  TextEngine& te = view->text_engine;
  UiState& ui = view->ui;
  ui.focus = FieldId::TrackWriters;
  ui.hovered = Place::of_field(FieldId::TrackWriters);
  CardRows rows;
  rows.push_back(field_of(FieldId::TrackWriters));
  rows.push_back(CardRow::More{});
  rows.push_back(CardRow::Info{"", "Disc", "", true});
  rows.push_back(CardRow::Explicit{false});
  ViewFrame frame;
  draw_track_card(te, frame, rows, ui, 0, 0, Rect{0, 0, 448, 150});
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;
  EXPECT_EQ(fills_of(scene, hex_color(0x353535)).size(), 1u) << "focused and hovered keeps #353535";
  // The More row has no background unless hovered; its chevron points down.
  std::vector<const SceneCommand::Stroke*> chevrons;
  for (auto& c : scene.commands)
    if (auto* s = c.get<SceneCommand::Stroke>()) chevrons.push_back(s);
  ASSERT_EQ(chevrons.size(), 1u);
  EXPECT_DOUBLE_EQ(chevrons[0]->path[1].p[0].y, 56 + 30.5);
  // The Info row with an empty value and fallback: its ring and its label only.
  std::size_t labels = 0;
  for (auto* g : glyph_runs(scene)) labels += g->size == 16 && g->transform.e == 24;
  EXPECT_EQ(labels, 4u) << "Label, More details, Disc, Explicit";
  // Regions: Field, More, Explicit; the Info row records none. The explicit row
  // lies below the clip and records an empty rectangle at the clip's bottom.
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[2].place, Place::of(PlaceKind::Explicit));
  EXPECT_EQ(regions[2].y0, 168);
  EXPECT_EQ(regions[2].y1, 168);
  EXPECT_EQ(regions[1].y1, 112);
  EXPECT_GE(regions[1].y0, 56);

  ui.more_details = true;
  ui.hovered = Place::of(PlaceKind::MoreDetails);
  ViewFrame up_frame;
  draw_track_card(te, up_frame, rows, ui, 0, 0, Rect{0, 0, 448, 1000});
  const Scene& up = up_frame.scene;
  for (auto& c : up.commands)
    if (auto* s = c.get<SceneCommand::Stroke>()) {
      EXPECT_DOUBLE_EQ(s->path[1].p[0].y, 56 + 25.5) << "pointing up";
    }
  EXPECT_EQ(fills_of(up, palette::control).size(), 2u) << "the hovered More row and the Explicit row";
}

TEST(TrackCard, RowTexts) {
  Release rel = test::ReleaseBuilder().artist("Mira Lune").genre("Pop").discs(2).tracks(1).build();
  Track t = rel.tracks[0];
  struct NumberCase {
    std::int32_t n, total;
    const char* text;
  } numbers[] = {{7, 12, "7 of 12"}, {7, 0, "7"}, {0, 12, ""}};
  for (const auto& c : numbers) {
    t.track_no = c.n;
    t.track_total = c.total;
    EXPECT_EQ(track_number_text(t), c.text);
  }
  t.disc_no = 3;
  EXPECT_EQ(disc_text(t, rel), "2 of 2");
  t.disc_no = 0;
  EXPECT_EQ(disc_text(t, rel), "1 of 2");
  rel.discs = 0;
  EXPECT_EQ(disc_text(t, rel), "1 of 1");

  // A track without its own artist shows the release's, dimmed.
  const CardRows rows = one_track_rows(rel, t, true);
  const auto* artist = rows[0].get<CardRow::Field>();
  ASSERT_TRUE(artist);
  EXPECT_EQ(artist->row.value, "Mira Lune");
  EXPECT_EQ(artist->row.dim, 1);
  EXPECT_EQ(rows.size(), 23u);
  EXPECT_EQ(one_track_rows(rel, t, false).size(), 10u);
  EXPECT_TRUE(one_track_rows(rel, t, false).back().get<CardRow::Spacer>());
  EXPECT_EQ(release_rows(rel, true).size(), 15u);
  const CardRows release_card = release_rows(rel, true);
  const auto* discs = release_card.back().get<CardRow::Field>();
  ASSERT_TRUE(discs);
  EXPECT_EQ(discs->row.value, "1") << "a stored 0 shows as 1";

  // Several tracks: "Mixed" where they differ, the release's value where all are empty.
  Track a = t, b = t;
  a.writers = "Ann";
  b.writers = "Bo";
  const CardRows many = many_track_rows(rel, {&a, &b}, true);
  EXPECT_EQ(many[2].get<CardRow::Field>()->row.placeholder, "Mixed");
  EXPECT_EQ(many[0].get<CardRow::Field>()->row.value, "Mira Lune");
  EXPECT_EQ(many.back().get<CardRow::Field>()->row.value, "Pop");
}

struct CardRig {
  std::unique_ptr<test::ViewState> view = test::editor_view();
  ViewFrame last;  // the whole of the last frame built
  Scene build() {
    last = view->frame(1280, 800, 1);
    return last.scene;
  }
  // The card's layer: the first rounded layer clipped to the card rectangle.
  static const SceneCommand::PushLayer* card_layer(const Scene& s) {
    for (auto& c : s.commands)
      if (auto* l = c.get<SceneCommand::PushLayer>(); l && path_bounds(l->clip) == (Rect{704, 104, 1184, 768})) return l;
    return nullptr;
  }
  static std::vector<std::uint64_t> hashes(const Scene& s) {
    std::vector<std::uint64_t> out;
    for (const ItemDigest& d : digest_scene(s)) out.push_back(d.hash);
    return out;
  }
};

TEST(CardColumn, SlidesInAndEndsInPlace) {
  CardRig rig;
  rig.view->ui.selection = Selection::one(rig.view->ui.release->tracks[0].id);
  const std::vector<std::uint64_t> resting = CardRig::hashes(rig.build());

  rig.view->ui.selection_changed_at = rig.view->now;
  Scene start = rig.build();
  const auto* layer = CardRig::card_layer(start);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->opacity, 0.0f);
  // The top block stands 24 px right of its place.
  EXPECT_FALSE(fills_of(start, palette::panel).empty());
  bool shifted = false;
  for (auto* p : fills_of(start, palette::panel)) shifted |= test::box_of(*p) == (Rect{728, 104, 1208, 228});
  EXPECT_TRUE(shifted);
  EXPECT_EQ(rig.last.regions[0].place, Place::of(PlaceKind::Menu));

  rig.view->advance_ms(140);  // p = 0.5
  Scene half = rig.build();
  EXPECT_NEAR(CardRig::card_layer(half)->opacity, 0.946, 0.002);

  for (int ms : {140, 500}) {  // 0.28 s and after: exactly the resting frame
    rig.view->advance_ms(static_cast<std::uint64_t>(ms));
    EXPECT_EQ(CardRig::hashes(rig.build()), resting) << ms;
  }
}

TEST(CardColumn, PanelsAndMetrics) {
  CardRig rig;
  Release& rel = *rig.view->ui.release;
  // A save error of three lines: its panel is 72 + 84 high.
  Track& t = rel.tracks[1];
  t.save_error = "The song could not be saved because another program holds it open "
                 "and the disk is full right now.";
  TextEngine& te = rig.view->text_engine;
  ASSERT_DOUBLE_EQ(wrapped_text_height(te, t.save_error, 432, 20, 24), 72) << "the text wraps to three lines";
  rig.view->ui.selection = Selection::one(t.id);
  Scene s = rig.build();
  bool error_panel = false;
  for (auto* p : fills_of(s, palette::panel)) error_panel |= test::box_of(*p).height() == 156;
  EXPECT_TRUE(error_panel);
  EXPECT_DOUBLE_EQ(rig.last.card_content_height, 124 + 24 + 348 + 24 + 156);

  // An id that names no track: the card's region only, content height 0.
  rig.view->ui.selection = Selection::one(999999);
  rig.build();
  EXPECT_EQ(rig.last.regions.back().place, Place::of(PlaceKind::Card));
  EXPECT_EQ(rig.last.card_content_height, 0);

  // Several ids, one gone: "2 tracks".
  rig.view->ui.selection = Selection::many({rel.tracks[0].id, 999999, rel.tracks[3].id});
  s = rig.build();
  const auto two = text_layout(te, "2 tracks", 40, -0.6f, false);
  bool count = false;
  for (auto* g : glyph_runs(s)) count |= g->size == 40 && g->transform.e == 720 && g->glyphs.size() == two->lines[0].runs[0].glyphs.size();
  EXPECT_TRUE(count);
  EXPECT_DOUBLE_EQ(rig.last.card_content_height, 90 + 24 + (3 * 56 + 2 * 8 - 16 + 52));

  // The release card with a cover note: the cover block is 286 high with an amber dot.
  rig.view->ui.selection = Selection::header();
  s = rig.build();
  auto note_dots = [](const Scene& sc) {
    std::size_t n = 0;  // the amber of the note's dot is also a track colour: find the dot by its box
    for (auto* p : fills_of(sc, palette::note_dot)) {
      const Rect b = test::box_of(*p);
      n += std::fabs(b.x0 - 720) < 1e-6 && std::fabs(b.y0 - 361) < 1e-6 && std::fabs(b.width() - 6) < 1e-6;
    }
    return n;
  };
  EXPECT_EQ(note_dots(s), 1u);
  bool cover_block = false;
  for (auto* p : fills_of(s, palette::panel)) cover_block |= test::box_of(*p) == (Rect{704, 104, 960, 390});
  EXPECT_TRUE(cover_block);
  rel.cover->size = PictureSize{3000, 3000};
  s = rig.build();
  EXPECT_EQ(note_dots(s), 0u) << "a 3000-px square needs no note";
}

TEST(CardColumn, TitleBlockFollowsTheTitle) {
  CardRig rig;
  Track& t = rig.view->ui.release->tracks[0];
  t.title.clear();
  t.title_missing = true;
  t.title_suggestion = "Morning Light";
  rig.view->ui.selection = Selection::one(t.id);
  auto top_block = [&](const Scene& s) {
    for (auto* p : fills_of(s, palette::panel))
      if (test::box_of(*p).y0 == 104 && test::box_of(*p).x0 == 704) return test::box_of(*p).height();
    return 0.0;
  };
  EXPECT_EQ(top_block(rig.build()), 210);
  // Typing anything takes the offer away; the grey box stays until the text is not blank.
  rig.view->ui.focus = FieldId::TrackTitle;
  rig.view->ui.edit = new_edit_field(" ");
  EXPECT_EQ(top_block(rig.build()), 210);
  rig.view->ui.edit = new_edit_field("M");
  Scene s = rig.build();
  EXPECT_EQ(top_block(s), 158);
  bool coloured_box = false;
  for (auto* p : fills_of(s, track_color(t.color_slot))) coloured_box |= test::box_of(*p) == (Rect{720, 164, 1168, 236});
  EXPECT_TRUE(coloured_box) << "the box takes the track colour";
  t.title_missing = false;
  rig.view->ui.focus.reset();
  t.title = "Morning";
  EXPECT_EQ(top_block(rig.build()), 124);
}

}  // namespace
}  // namespace zavrin
