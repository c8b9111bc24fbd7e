// The tile renderer over the real view: after sequences of interface changes the
// tile-updated frame equals a fresh full render of the same state, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "ui/state.h"
#include "render/renderer.h"
#include "view/build_view.h"
#include "view/caption.h"
#include "support/editor_fixture.h"

namespace zavrin {
namespace {

CaptionLook test_look;
CaptionLook read_test_look() { return test_look; }

struct ViewRig {
  App app;
  TileRenderer renderer;
  std::uint32_t w = 1280, h = 800;
  double s = 1;

  ViewRig() {
    app.text_engine = init_text_engine();
    test_look = CaptionLook{};
    set_caption_look_source(&read_test_look);
  }
  ~ViewRig() { set_caption_look_source(nullptr); }

  Scene build() {
    Scene scene;
    app.hit_regions = build_view(app, w / s, h / s, s, scene);
    return scene;
  }
  // One frame: update the kept buffer, then compare it with a full render.
  FrameUpdate frame_and_compare(const std::string& step) {
    const Scene scene = build();
    const FrameUpdate u = renderer.update(scene, w, h, s);
    renderer.set_presented(true);
    const std::vector<std::uint32_t> full = render_full(scene, w, h, s);
    std::size_t at = 0;
    while (at < full.size() && full[at] == renderer.pixels()[at]) ++at;
    EXPECT_EQ(at, full.size()) << step << ": pixel x " << at % w << " y " << at / w << " differs";
    return u;
  }
};

TEST(RenderView, FirstAndEmptyScreensUpdatedByTilesEqualFullRenders) {
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
    bool expect_partial;
  };
  const Step steps[] = {
      {"type a name", [](ViewRig& r) { r.app.ui.first_name = "Ada"; r.app.ui.edit.text = "Ada"; r.app.ui.edit.caret = r.app.ui.edit.anchor = 3; }, false},
      {"caret hidden", [](ViewRig& r) { r.app.ui.caret_shown = false; }, true},
      {"caret shown", [](ViewRig& r) { r.app.ui.caret_shown = true; }, true},
      {"type more", [](ViewRig& r) { r.app.ui.first_name = "Ada L"; r.app.ui.edit.text = "Ada L"; r.app.ui.edit.caret = r.app.ui.edit.anchor = 5; }, false},
      {"select all", [](ViewRig& r) { r.app.ui.edit.anchor = 0; }, false},
      {"hover the menu button", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Menu); }, false},
      {"hover the close button", [](ViewRig&) { test_look.hovered = 3; }, false},
      {"press the close button", [](ViewRig&) { test_look.pressed = 3; }, true},
      {"window inactive", [](ViewRig&) { test_look = CaptionLook{}; test_look.window_active = 0; }, false},
      {"maximised icon", [](ViewRig&) { test_look.maximized = true; }, false},
      {"empty screen", [](ViewRig& r) { r.app.ui.screen = Screen::Empty; r.app.ui.focus.reset(); r.app.ui.hovered = Place{}; }, false},
      {"drag files over", [](ViewRig& r) { r.app.ui.drop_hover = true; }, false},
      {"drag away", [](ViewRig& r) { r.app.ui.drop_hover = false; }, false},
      {"busy", [](ViewRig& r) { r.app.ui.busy = "Reading the files"; }, false},
      {"no songs", [](ViewRig& r) { r.app.ui.busy.reset(); r.app.ui.empty_folder = true; }, false},
      {"resize", [](ViewRig& r) { r.w = 1100; r.h = 720; }, false},
      {"hover choose files", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::ChooseFiles); }, false},
      {"unchanged", [](ViewRig&) {}, true},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewRig rig;
    rig.s = scale;
    rig.w = static_cast<std::uint32_t>(1280 * scale);
    rig.h = static_cast<std::uint32_t>(800 * scale);
    EXPECT_TRUE(rig.frame_and_compare("first frame").full);
    for (const Step& step : steps) {
      step.change(rig);
      if (std::string(step.name) == "resize") {
        rig.w = static_cast<std::uint32_t>(rig.w * scale);
        rig.h = static_cast<std::uint32_t>(rig.h * scale);
      }
      const FrameUpdate u = rig.frame_and_compare(step.name);
      if (step.expect_partial) {
        EXPECT_FALSE(u.full) << step.name;
      }
    }
  }
}

TEST(RenderView, UnchangedStateRepaintsNothing) {
  ViewRig rig;
  rig.frame_and_compare("first");
  const FrameUpdate again = rig.renderer.update(rig.build(), rig.w, rig.h, rig.s);
  EXPECT_FALSE(again.full);
  EXPECT_TRUE(again.rects.empty());
}

TEST(RenderView, CaretBlinkRepaintsOnlyAFewTiles) {
  ViewRig rig;
  rig.app.ui.first_name = rig.app.ui.edit.text = "Ada";
  rig.app.ui.edit.caret = rig.app.ui.edit.anchor = 3;
  rig.frame_and_compare("first");
  rig.app.ui.caret_shown = false;
  const FrameUpdate u = rig.frame_and_compare("blink");
  EXPECT_FALSE(u.full);
  std::uint64_t area = 0;
  for (const DirtyRect& d : u.rects) area += std::uint64_t{d.w} * d.h;
  EXPECT_GT(area, 0u);
  EXPECT_LE(area, 6u * 32 * 32);
}

// The 20-track editor of the test release in a 1280 × 800 window at `scale`.
void open_editor(ViewRig& rig, double scale) {
  rig.s = scale;
  rig.w = static_cast<std::uint32_t>(1280 * scale);
  rig.h = static_cast<std::uint32_t>(800 * scale);
  rig.app.ui.screen = Screen::Release;
  rig.app.ui.focus.reset();
  rig.app.ui.release = test::editor_release();
}

// The release editor with its card column: hovers, selections with the card's
// slide, a field's caret, a row drag that settles (and one whose row went away),
// a fix revealed, scrolls and resizes. Every tile-updated frame equals the full
// render; once every animation is over a frame repaints nothing.
TEST(RenderView, EditorUpdatedByTilesEqualsFullRenders) {
  using test::ViewClockGuard;
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
  };
  auto id_of = [](ViewRig& r, std::size_t i) { return r.app.ui.release->tracks.at(i).id; };
  auto drag = [](double lift, double dy, double tilt, double scale, std::size_t grabbed = 3) {
    RowDragView v;
    v.grabbed = grabbed;
    v.target = 4;
    v.offsets.assign(20, 0.0);
    v.offsets[4] = -64 * lift;
    v.displacement = dy;
    v.tilt = tilt;
    v.scale = scale;
    v.lift = lift;
    return v;
  };
  const std::vector<Step> steps = {
      {"hover a row", [&](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Track, 0, id_of(r, 1)); }},
      {"hover the next row", [&](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Track, 0, id_of(r, 2)); }},
      {"hover the header", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Head); }},
      {"hover add tracks", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::AddTracks); }},
      {"press save", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Stub); r.app.ui.save_pressed = true; }},
      {"scroll", [](ViewRig& r) { r.app.ui.save_pressed = false; r.app.ui.hovered = Place{}; r.app.ui.list_scroll = 150; }},
      {"scroll past the end", [](ViewRig& r) { r.app.ui.list_scroll = 1e6; }},
      {"drag lifts", [&](ViewRig& r) { r.app.ui.row_drag_view = drag(0.4, 10, -0.5, 1.01); }},
      {"drag moves", [&](ViewRig& r) { r.app.ui.row_drag_view = drag(1, 70, -1.2, 1.03); }},
      {"drag settles", [&](ViewRig& r) { r.app.ui.row_drag_view = drag(0.2, 60, -0.2, 1.0); }},
      {"drag settled", [&](ViewRig& r) { r.app.ui.row_drag_view = drag(0, 64, 0, 1); }},
      {"drag over", [](ViewRig& r) { r.app.ui.row_drag_view.reset(); }},
      {"drag of a row that went away", [&](ViewRig& r) { r.app.ui.row_drag_view = drag(1, 5, -1.2, 1.03, 57); }},
      {"its drag over", [](ViewRig& r) { r.app.ui.row_drag_view.reset(); r.app.ui.list_scroll = 0; }},
      {"select a track", [&](ViewRig& r) {
         r.app.ui.selection = Selection::one(id_of(r, 2));
         r.app.ui.selection_changed_at = ViewClockGuard::now;
       }},
      {"card slides", [](ViewRig&) { ViewClockGuard::advance_ms(70); }},
      {"card slides on", [](ViewRig&) { ViewClockGuard::advance_ms(70); }},
      {"card in place", [](ViewRig&) { ViewClockGuard::advance_ms(300); }},
      {"focus the artist", [](ViewRig& r) {
         r.app.ui.focus = FieldId::TArtist;
         r.app.ui.edit = new_edit_field("Mira Lune");
         r.app.ui.suggestions = {"Mira Lune", "Mira and the Hours", "Ada Rey"};
       }},
      {"caret hidden", [](ViewRig& r) { r.app.ui.caret_shown = false; }},
      {"more details", [](ViewRig& r) { r.app.ui.caret_shown = true; r.app.ui.more_details = true; }},
      {"scroll the card", [](ViewRig& r) { r.app.ui.card_scroll = 120; }},
      {"select the release", [](ViewRig& r) {
         r.app.ui.focus.reset();
         r.app.ui.suggestions.clear();
         r.app.ui.card_scroll = 0;
         r.app.ui.selection = Selection::header();
         r.app.ui.selection_changed_at = ViewClockGuard::now;
       }},
      {"release card slides", [](ViewRig&) { ViewClockGuard::advance_ms(100); }},
      {"release card in place", [](ViewRig& r) { ViewClockGuard::advance_ms(400); r.app.ui.hovered = Place::of(Place::CoverArea); }},
      {"select three tracks", [&](ViewRig& r) {
         r.app.ui.selection = Selection::many({id_of(r, 0), id_of(r, 1), id_of(r, 5)});
         r.app.ui.selection_changed_at = ViewClockGuard::now;
       }},
      {"multi card in place", [](ViewRig&) { ViewClockGuard::advance_ms(400); }},
      {"select none", [](ViewRig& r) { r.app.ui.selection = Selection::none(); r.app.ui.hovered = Place{}; }},
      {"reveal a fix", [](ViewRig& r) {
         Track& t = r.app.ui.release->tracks.at(6);
         t.fix.reset();
         t.fix_shown_at = ViewClockGuard::now;
       }},
      {"reveal sweeps", [](ViewRig&) { ViewClockGuard::advance_ms(120); }},
      {"reveal sweeps on", [](ViewRig&) { ViewClockGuard::advance_ms(130); }},
      {"reveal done", [](ViewRig&) { ViewClockGuard::advance_ms(300); }},
      {"resize", [](ViewRig& r) { r.w = static_cast<std::uint32_t>(1100 * r.s); r.h = static_cast<std::uint32_t>(720 * r.s); }},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewClockGuard clock;
    ViewRig rig;
    open_editor(rig, scale);
    rig.app.ui.order_check = true;
    EXPECT_TRUE(rig.frame_and_compare("open the release").full);
    for (const Step& step : steps) {
      step.change(rig);
      rig.frame_and_compare(step.name);
    }
    // Every animation has ended: nothing changes any more.
    ViewClockGuard::advance_ms(1000);
    const FrameUpdate idle = rig.frame_and_compare("idle");
    EXPECT_FALSE(idle.full);
    EXPECT_TRUE(idle.rects.empty()) << idle.rects.size() << " rectangles repainted while idle";
  }
}

// The overlays over the release editor: toasts shown, replaced, hovered and hidden;
// the menu opened, hovered, highlighted from the keyboard and closed; the banner's
// slide-in to its end, its hovers and its going; both sheets with their hovers; all
// of them at once. Every tile-updated frame equals the full render, and once the
// banner has settled an unchanged state repaints nothing.
TEST(RenderView, OverlaysUpdatedByTilesEqualFullRenders) {
  using test::ViewClockGuard;
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
  };
  const std::vector<Step> steps = {
      {"show a toast", [](ViewRig& r) { r.app.ui.toast = Toast{"Left out 2 files Zavrin can\u2019t read", ViewClockGuard::now, false}; }},
      {"a toast with Undo replaces it", [](ViewRig& r) { r.app.ui.toast = Toast{"Fixed 4 things", ViewClockGuard::now, true}; }},
      {"hover Undo", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Undo); }},
      {"leave Undo", [](ViewRig& r) { r.app.ui.hovered = Place{}; }},
      {"hide the toast", [](ViewRig& r) { r.app.ui.toast.reset(); }},
      {"open the menu", [](ViewRig& r) { r.app.ui.menu_open = true; r.app.ui.hovered = Place::of(Place::MenuCatch); }},
      {"hover an item", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::MenuItem, 1); }},
      {"keyboard highlight", [](ViewRig& r) { r.app.ui.menu_highlight = 3; }},
      {"close the menu", [](ViewRig& r) { r.app.ui.menu_open = false; r.app.ui.menu_highlight.reset(); r.app.ui.hovered = Place{}; }},
      {"show the banner", [](ViewRig& r) { r.app.ui.banner = Banner{"Genre", "Synthwave", ViewClockGuard::now, "genre"}; }},
      {"banner slides", [](ViewRig&) { ViewClockGuard::advance_ms(40); }},
      {"banner slides on", [](ViewRig&) { ViewClockGuard::advance_ms(90); }},
      {"banner almost in place", [](ViewRig&) { ViewClockGuard::advance_ms(150); }},
      {"banner in place", [](ViewRig&) { ViewClockGuard::advance_ms(40); }},
      {"hover its close mark", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::BannerX); }},
      {"hover its button", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::BannerApply); }},
      {"banner gone", [](ViewRig& r) { r.app.ui.banner.reset(); r.app.ui.hovered = Place{}; }},
      {"open About", [](ViewRig& r) { r.app.ui.sheet = SheetKind::About; }},
      {"hover Support", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Sheet, 13); }},
      {"hover the close mark", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Sheet, 0); }},
      {"close About", [](ViewRig& r) { r.app.ui.sheet = SheetKind::None; r.app.ui.hovered = Place{}; }},
      {"open the crash sheet", [](ViewRig& r) { r.app.ui.sheet = SheetKind::Crash; }},
      {"hover Send report", [](ViewRig& r) { r.app.ui.hovered = Place::of(Place::Sheet, 16); }},
      {"everything at once", [](ViewRig& r) {
         r.app.ui.toast = Toast{"Fixed 4 things", ViewClockGuard::now, true};
         r.app.ui.menu_open = true;
         r.app.ui.banner = Banner{"Writers", "Ada Rey, Mira Lune", ViewClockGuard::now, "writers"};
       }},
      {"banner settles under the sheet", [](ViewRig&) { ViewClockGuard::advance_ms(400); }},
      {"all closed", [](ViewRig& r) {
         r.app.ui.toast.reset();
         r.app.ui.menu_open = false;
         r.app.ui.banner.reset();
         r.app.ui.sheet = SheetKind::None;
         r.app.ui.hovered = Place{};
       }},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewClockGuard clock;
    ViewRig rig;
    open_editor(rig, scale);
    EXPECT_TRUE(rig.frame_and_compare("open the release").full);
    for (const Step& step : steps) {
      step.change(rig);
      const FrameUpdate u = rig.frame_and_compare(step.name);
      EXPECT_FALSE(u.rects.empty()) << step.name << ": the change reached no tile";
    }
    // A settled banner and an open menu with a toast: an idle frame repaints nothing.
    rig.app.ui.banner = Banner{"Genre", "Synthwave", ViewClockGuard::now, "genre"};
    rig.app.ui.toast = Toast{"Fixed 4 things", ViewClockGuard::now, true};
    rig.app.ui.menu_open = true;
    ViewClockGuard::advance_ms(320);
    rig.frame_and_compare("banner ends");
    ViewClockGuard::advance_ms(50);
    const FrameUpdate idle = rig.frame_and_compare("idle");
    EXPECT_TRUE(idle.rects.empty()) << idle.rects.size() << " rectangles repainted while idle";
  }
}

}  // namespace
}  // namespace zavrin
