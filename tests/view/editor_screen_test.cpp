// The editor's drawing: the lifted row of a drag, the save button's states and the
// header's texts.
#include <gtest/gtest.h>

#include <cmath>

#include "support/editor_fixture.h"
#include "ui/palette.h"
#include "view/build_view.h"
#include "view/track_row.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::glyph_runs;

struct EditorRig {
  std::unique_ptr<test::ViewState> view = test::editor_view();
  std::vector<HitRegion> regions;
  Scene build() {
    ViewFrame frame = view->frame(1280, 800, 1);
    regions = frame.regions;
    return std::move(frame.scene);
  }
  std::vector<const SceneCommand::Shadow*> shadows(const Scene& s) const {
    std::vector<const SceneCommand::Shadow*> out;
    for (auto& c : s.commands)
      if (auto* sh = c.get<SceneCommand::Shadow>()) out.push_back(sh);
    return out;
  }
  bool has_region(PlaceKind kind) const {
    for (const HitRegion& r : regions)
      if (r.place.kind == kind) return true;
    return false;
  }
};

RowDragView drag_of(std::size_t grabbed, std::vector<double> offsets, double lift = 1) {
  RowDragView v;
  v.grabbed = grabbed;
  v.offsets = std::move(offsets);
  v.displacement = 30;
  v.tilt = -1.2;
  v.scale = 1.03;
  v.lift = lift;
  return v;
}

TEST(EditorScreen, LiftedRowUnderItsTransformWithItsShadow) {
  EditorRig rig;
  // No selection, no order bar: rows from 256 + 26 = 282; row 2's slot is 410 … 474.
  rig.view->ui.row_drag_view = drag_of(2, std::vector<double>(20, 0.0));
  Scene s = rig.build();
  auto shadows = rig.shadows(s);
  ASSERT_EQ(shadows.size(), 1u);
  const auto* sh = shadows[0];
  EXPECT_EQ(sh->rect, (Rect{376, 410, 904, 474}));
  EXPECT_FLOAT_EQ(sh->color.a, 0.55f);
  EXPECT_EQ(sh->radius, 32);
  EXPECT_EQ(sh->blur, 20);
  // M maps the slot's centre to itself moved by (10·lift, dy); the shadow sits 18 lower.
  const double cx = 640, cy = 442;
  const Point centre = sh->transform.apply(Point{cx, cy - 18});
  EXPECT_NEAR(centre.x, cx + 10, 1e-9);
  EXPECT_NEAR(centre.y, cy + 30, 1e-9);
  // The lifted row is drawn last, under M, and the transform is put back afterwards.
  std::size_t after = 0;
  for (std::size_t i = 0; i < s.commands.size(); ++i)
    if (s.commands[i].is<SceneCommand::Shadow>()) after = i;
  auto* pill = s.commands.at(after + 1).get<SceneCommand::Fill>();
  ASSERT_TRUE(pill);
  EXPECT_NEAR(pill->transform.a, 1.03 * std::cos(-1.2 * 0.017453292519943295), 1e-12);
  EXPECT_EQ(s.transform, Affine::identity());
  EXPECT_FALSE(rig.has_region(PlaceKind::Track));

  // A selected row lifts from the indented extent.
  rig.view->ui.selection = Selection::one(rig.view->ui.release->tracks[2].id);
  s = rig.build();
  ASSERT_EQ(rig.shadows(s).size(), 1u);
  EXPECT_EQ(rig.shadows(s)[0]->rect.x0, 96 + 48);
  EXPECT_EQ(rig.shadows(s)[0]->rect.x1, 96 + 560);
}

TEST(EditorScreen, ADragOutlivingItsRowsReadsNothingPastTheList) {
  EditorRig rig;
  const Scene plain = rig.build();
  // The record names row 57 of a 20-track list, and holds offsets for three rows only.
  rig.view->ui.row_drag_view = drag_of(57, {5, -5, 64});
  const Scene s = rig.build();
  EXPECT_TRUE(rig.shadows(s).empty()) << "no lifted row for an index outside the list";
  // Rows beyond the offsets stand in their slots: the 4th row is where it is without a drag.
  auto row_fill = [](const Scene& sc, std::size_t track) {
    for (auto* f : fills_of(sc, track_color(track % 9)))
      if (test::box_of(*f).x0 == 376) return test::box_of(*f);
    return Rect{};
  };
  EXPECT_EQ(row_fill(s, 3), row_fill(plain, 3));
  EXPECT_EQ(row_fill(s, 0).y0, row_fill(plain, 0).y0 + 5);
  // The same with an empty list (the release was replaced while the drag settled).
  rig.view->ui.release->tracks.clear();
  rig.view->ui.row_drag_view = drag_of(0, {});
  EXPECT_TRUE(rig.shadows(rig.build()).empty());
  EXPECT_TRUE(rig.has_region(PlaceKind::AddTracks));
}

TEST(EditorScreen, SaveButtonStates) {
  EditorRig rig;
  Release& rel = *rig.view->ui.release;
  for (Track& t : rel.tracks) {
    t.fix.reset();
    t.save_error.clear();
  }
  // Ready: the light button, brighter when hovered, darker while pressed.
  rig.build();
  ASSERT_TRUE(rig.has_region(PlaceKind::SaveButton));
  rig.view->ui.hovered = Place::of(PlaceKind::SaveButton);
  EXPECT_FALSE(fills_of(rig.build(), palette::text_bright).empty());
  rig.view->ui.save_pressed = true;
  EXPECT_FALSE(fills_of(rig.build(), palette::text_pressed).empty());

  // Saving 0 of 0: an empty progress fill, no region, the label with tabular figures.
  rig.view->ui.save_run = SaveRun::run(0, 0);
  Scene s = rig.build();
  auto progress = fills_of(s, palette::text_at(36));
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(test::box_of(*progress[0]).width(), 0);
  EXPECT_FALSE(rig.has_region(PlaceKind::SaveButton));
  EXPECT_FALSE(rig.has_region(PlaceKind::AddTracks)) << "no Add tracks row while a save runs";
  rig.view->ui.save_run = SaveRun::run(5, 20);
  s = rig.build();
  progress = fills_of(s, palette::text_at(36));
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_DOUBLE_EQ(test::box_of(*progress[0]).width(), 528.0 * 5 / 20);

  // Saved: the grey button with a check mark before the label.
  rig.view->ui.save_run = SaveRun::done();
  rig.view->ui.save_pressed = false;
  s = rig.build();
  EXPECT_TRUE(rig.has_region(PlaceKind::SaveButton));
  std::size_t checks = 0;
  for (auto& c : s.commands)
    if (auto* st = c.get<SceneCommand::Stroke>(); st && std::fabs(st->style.width - 5.0 / 3) < 1e-9) ++checks;
  EXPECT_EQ(checks, 1u);
}

TEST(EditorScreen, HeaderTexts) {
  EditorRig rig;
  Release& rel = *rig.view->ui.release;
  auto header_runs = [&](const Scene& s) {
    std::vector<const SceneCommand::Glyphs*> out;
    for (auto* g : glyph_runs(s))
      if (g->transform.f > 104 && g->transform.f < 232 && g->transform.e > 400 && g->transform.e < 920) out.push_back(g);
    return out;
  };
  Scene s = rig.build();
  auto runs = header_runs(s);
  ASSERT_EQ(runs.size(), 4u) << "title, artist, dot, year";
  EXPECT_DOUBLE_EQ(runs[0]->transform.e, 360 + 136);
  const double wa = text_layout(rig.view->text_engine, "Mira Lune", 20, 0, false)->width;
  EXPECT_NEAR(runs[2]->transform.e, 360 + 136 + wa + 10, 1e-9);

  rel.title.clear();
  rel.artist.clear();
  rel.cover.reset();
  s = rig.build();
  runs = header_runs(s);
  ASSERT_EQ(runs.size(), 2u) << "Untitled and the year";
  EXPECT_DOUBLE_EQ(runs[0]->transform.e, 360 + 128);
  EXPECT_DOUBLE_EQ(runs[1]->transform.e, 360 + 128) << "the year alone at the text's edge";
  EXPECT_EQ(runs[0]->glyphs.size(), text_layout(rig.view->text_engine, "Untitled", 40, -0.6f, false)->lines[0].runs[0].glyphs.size());

  rel.artist = "Mira Lune";
  rel.year.clear();
  EXPECT_EQ(header_runs(rig.build()).size(), 2u) << "no dot without a year";
}

}  // namespace
}  // namespace zavrin
