// One track row: its pill, colours, reveal sweep, texts and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/editor_fixture.h"
#include "ui/palette.h"
#include "view/track_row.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::glyph_runs;
using test::same_color;

// Draws a single track row into an empty scene at a clock time the test controls, then checks the
// pill, text runs and marks it leaves there. The rig holds the scene, the clock and a view whose
// UI state supplies the selection. A test changes the track, clock or selection, calls draw, and
// then reads the scene. Each draw replaces the scene, so fills and runs fetched earlier must be
// fetched again afterwards. Digest hashes let two draws be compared command for command, which is
// how a finished reveal is shown to equal a settled row.
struct RowRig {
  std::unique_ptr<test::ViewState> view = test::make_view();
  Scene scene;
  Instant now{500, 0};

  Rect draw(const Track& t, std::uint32_t number = 1, bool hovered = false) {
    scene = Scene{};
    // The row gets a span of 0 to 560 at y = 100; the returned pill is what tests compare with, 16
    // to 544 for an unselected row.
    return draw_track_row(view->text_engine, scene, view->ui, t, number, 100, 0, 560, hovered, now);
  }
  std::vector<std::uint64_t> hashes() const {
    std::vector<std::uint64_t> out;
    for (const ItemDigest& d : digest_scene(scene)) out.push_back(d.hash);
    return out;
  }
  // Positions of right-aligned text are worked out from this measure, so size, spacing and the
  // tabular flag must match what the row uses for that text.
  double width(const std::string& text, float size, float spacing, bool tabular = false) {
    return text_layout(view->text_engine, text, size, spacing, tabular)->width;
  }
};

TEST(TrackRow, DurationText) {
  // Seconds are rounded before they are split, so 59.5 becomes 60 and shows as 1:00. Minutes are
  // not folded into hours. Negative and NaN input gives 0:00, and a huge value stops at the
  // largest 64-bit count: 18446744073709551615 = 307445734561825860 * 60 + 15.
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{125.4, "2:05"}, {59.5, "1:00"}, {3725, "62:05"}, {0.49, "0:00"},
               {-3, "0:00"}, {std::nan(""), "0:00"}, {1e300, "307445734561825860:15"}};
  for (const Case& c : cases) EXPECT_EQ(duration_text(c.seconds), c.text) << c.seconds;
}

TEST(TrackRow, ColourSlotsWrapAtNine) {
  EXPECT_EQ(track_color(0), hex_color(0xD75329));
  EXPECT_EQ(track_color(9), track_color(0));
  // Slot 14 takes the colour of slot 14 - 9 = 5; slot 8 is the last before the wrap.
  EXPECT_EQ(track_color(14), hex_color(0x376D42));
  EXPECT_EQ(track_color(8), hex_color(0x188489));
}

TEST(TrackRow, SettledRowAndItsHover) {
  RowRig rig;
  const Track t = test::TrackBuilder("Morning").slot(3).duration(125.4);
  const Rect pill = rig.draw(t, 7);
  EXPECT_EQ(pill, (Rect{16, 100, 544, 164}));
  auto fill = fills_of(rig.scene, hex_color(0x3571E2));
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(test::box_of(*fill[0]), pill);
  // Number, duration and title in dark ink: 7 at x0 + 24, the title at x0 + 56.
  auto runs = glyph_runs(rig.scene);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_DOUBLE_EQ(runs[0]->transform.e, 16 + 24);
  EXPECT_NEAR(runs[0]->color.a, 0.55, 1e-6);
  // The duration is right-aligned: its left edge depends on its measured width, so that it ends 24
  // inside the pill, at 520.
  EXPECT_NEAR(runs[1]->transform.e, 544 - 24 - rig.width("2:05", 16, 0, true), 1e-9);
  EXPECT_DOUBLE_EQ(runs.back()->transform.e, 16 + 56);
  EXPECT_NEAR(runs.back()->color.r, 0x1F / 255.0, 1e-6);

  rig.draw(t, 7, true);
  // For this slot the largest channel goes from 226 to about 241.8, still below 255, so the cap
  // does not change the expected colour.
  auto hot = fills_of(rig.scene, Color{std::min(0x35 / 255.0f * 1.07f, 1.0f), std::min(0x71 / 255.0f * 1.07f, 1.0f),
                                       std::min(0xE2 / 255.0f * 1.07f, 1.0f), 1});
  EXPECT_EQ(hot.size(), 1u) << "hovered: 7 % brighter, capped at 1";
}

TEST(TrackRow, RevealSweepsInAndEndsSettled) {
  RowRig rig;
  Track t = test::TrackBuilder("Morning").slot(0);
  // The comma makes the draw run before its hashes are read. It has to happen before the shown
  // time is set, as it is the reference for the end of the sweep.
  const std::vector<std::uint64_t> settled = (rig.draw(t), rig.hashes());

  t.fix_shown_at = rig.now;  // p = 0: grey pill, light text, a sweep of width 0
  rig.draw(t);
  ASSERT_EQ(fills_of(rig.scene, palette::control).size(), 1u);
  auto sweep = fills_of(rig.scene, track_color(0));
  ASSERT_EQ(sweep.size(), 1u);
  // The sweep is drawn even at width 0: its right edge then equals the pill's left edge, 16.
  EXPECT_DOUBLE_EQ(test::box_of(*sweep[0]).x1, 16);
  EXPECT_NEAR(glyph_runs(rig.scene).back()->color.r, 0xE6 / 255.0, 1e-6);

  t.fix_shown_at = Instant{500, 0};
  rig.now = Instant{500, 250'000'000};  // p = 0.5
  rig.draw(t);
  sweep = fills_of(rig.scene, track_color(0));
  ASSERT_EQ(sweep.size(), 1u);
  // Turns the sweep's right edge back into a share of the pill's width, 544 - 16 = 528. Half the
  // time gives about 0.946 and not 0.5, because the progress is eased; the edge is then near
  // 515.5.
  const double v = (test::box_of(*sweep[0]).x1 - 16) / 528;
  EXPECT_NEAR(v, 0.946, 0.002);
  EXPECT_NEAR(reveal_progress(t, false, rig.now), v, 1e-9);

  // At exactly 0.5 s and later the row is the settled one, command for command.
  for (std::uint32_t nanos : {500'000'000u, 600'000'000u}) {
    rig.now = Instant{500, nanos};
    // The end has to be exactly 1, since the hashes below allow no tolerance.
    EXPECT_EQ(reveal_progress(t, false, rig.now), 1.0);
    rig.draw(t);
    EXPECT_EQ(rig.hashes(), settled) << nanos;
  }
  // A clock reading before the shown time holds the sweep at its start.
  rig.now = Instant{499, 0};
  EXPECT_EQ(reveal_progress(t, false, rig.now), 0.0);
  // A muted row never sweeps.
  EXPECT_EQ(reveal_progress(t, true, rig.now), 1.0);
}

TEST(TrackRow, PendingMissingAndFailedRows) {
  RowRig rig;
  // The base has a featured artist and is explicit, and each variant is a copy with one state
  // changed. A badge or artist that disappears is therefore due to that state.
  const Track base = test::TrackBuilder("Blue").feat("Ada Rey").slot(1).explicit_();
  // Draws the track and returns its last run of size 26, or null. The run belongs to the rig's
  // scene and must not be used after the next draw.
  auto title_of = [&](const Track& t) {
    rig.draw(t);
    // The title is the last run before the badge layer, if any.
    const SceneCommand::Glyphs* title = nullptr;
    for (auto* g : glyph_runs(rig.scene))
      if (g->size == 26) title = g;
    return title;
  };
  // Looks at the scene drawn last, so it must follow the draw it asks about. The badge is
  // recognised by the opacity of its layer.
  auto has_badge = [&] {
    for (auto& c : rig.scene.commands)
      if (auto* l = c.get<SceneCommand::PushLayer>(); l && std::fabs(l->opacity - 0.65f) < 1e-6) return true;
    return false;
  };

  // Settled: "Blue (feat. Ada Rey)" and the badge 10 px after it.
  const auto* title = title_of(base);
  ASSERT_TRUE(title);
  EXPECT_TRUE(has_badge());
  EXPECT_DOUBLE_EQ(title->transform.e, 16 + 56);
  EXPECT_GT(title->glyphs.size(), std::string("Blue").size()) << "with its featured artist";
  EXPECT_TRUE(same_color(title->color, hex_color(0x1F1C1C)));

  Track pending = base;
  // Having a fix at all, even an empty one, makes the row pending.
  pending.fix = TrackFix{};
  title = title_of(pending);
  EXPECT_TRUE(same_color(title->color, palette::secondary)) << "muted title";
  EXPECT_FALSE(has_badge()) << "a pending row shows no badge";
  EXPECT_EQ(fills_of(rig.scene, palette::control).size(), 1u) << "neutral pill";

  Track missing = base;
  missing.title.clear();
  missing.title_missing = true;
  missing.file_name = "04 untitled mix.wav";
  title = title_of(missing);
  EXPECT_FALSE(has_badge());
  EXPECT_TRUE(same_color(title->color, palette::secondary));
  // The file name has 19 characters and the artist suffix would add 16, so a count below 35 rules
  // out both together.
  EXPECT_LT(title->glyphs.size(), std::string("04 untitled mix.wav (feat. Ada Rey)").size()) << "the file name alone";

  Track failed = base;
  failed.save_error = "Disk full";
  rig.draw(failed);
  EXPECT_TRUE(has_badge()) << "a failed save keeps the badge";
  EXPECT_EQ(fills_of(rig.scene, palette::control).size(), 1u) << "on the neutral pill";
}

TEST(TrackRow, TitleShortensEarlierWithTheBadge) {
  RowRig rig;
  const std::string long_title(80, 'W');
  Track t = test::TrackBuilder(long_title).slot(2);
  rig.draw(t);
  // Without a badge the title is the last run. With one it need not be, so the second count picks
  // the run by its size instead.
  const double plain = glyph_runs(rig.scene).back()->glyphs.size();
  t.explicit_ = true;
  rig.draw(t);
  double with_badge = 0;
  for (auto* g : glyph_runs(rig.scene))
    if (g->size == 26) with_badge = static_cast<double>(g->glyphs.size());
  EXPECT_LT(with_badge, plain);
  // This is the left edge of the duration, which is 3:20 for a track built without one.
  const double dx = 544 - 24 - rig.width("3:20", 16, 0, true);
  // The room for the title runs from its start at 72 to 16 before the duration, less 30 for the
  // badge, of which 10 is the gap before it. That is 402 minus the duration's width.
  const std::string cut = ellipsize(rig.view->text_engine, long_title, 26, -0.39f, dx - 16 - 72 - 30);
  EXPECT_LE(rig.width(cut, 26, -0.39f), dx - 16 - 72 - 30);
  // The badge square sits 10 px after the cut title.
  for (auto& c : rig.scene.commands)
    if (auto* l = c.get<SceneCommand::PushLayer>(); l && std::fabs(l->opacity - 0.65f) < 1e-6) {
      EXPECT_NEAR(path_bounds(l->clip).x0, 72 + rig.width(cut, 26, -0.39f) + 10, 1e-6);
    }
}

TEST(TrackRow, SelectedRowsAndTheMark) {
  RowRig rig;
  const Track t = test::TrackBuilder("Blue").slot(1);
  auto strokes = [&] {
    std::size_t n = 0;
    for (auto& c : rig.scene.commands) n += c.is<SceneCommand::Stroke>();
    return n;
  };
  rig.view->ui.selection = Selection::one(t.id);
  // A selected pill moves from 16–544 to 48–560: the left edge goes in by 32 and the right edge
  // reaches the end of the span.
  EXPECT_EQ(rig.draw(t, 0), (Rect{48, 100, 560, 164}));
  EXPECT_EQ(strokes(), 1u) << "the > mark";
  auto runs = glyph_runs(rig.scene);
  // With number 0 no number is drawn, so the duration becomes the first run. It ends at 512 and
  // leaves the room on its right to the mark.
  EXPECT_NEAR(runs[0]->transform.e, 560 - 48 - rig.width("3:20", 16, 0, true), 1e-9)
      << "no number; the duration ends at x1 − 48";
  EXPECT_DOUBLE_EQ(runs.back()->transform.e, 48 + 56);

  rig.view->ui.selection = Selection::many({77, t.id});
  EXPECT_EQ(rig.draw(t, 0), (Rect{48, 100, 560, 164}));
  EXPECT_EQ(strokes(), 0u) << "no mark in a multi-selection";
  // Without the mark the duration goes back to the usual inset of 24 and ends at 536.
  EXPECT_NEAR(glyph_runs(rig.scene)[0]->transform.e, 560 - 24 - rig.width("3:20", 16, 0, true), 1e-9);
}

}  // namespace
}  // namespace zavrin
