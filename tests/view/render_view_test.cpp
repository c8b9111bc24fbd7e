// The tile renderer over the real view: after sequences of interface changes the
// tile-updated frame equals a fresh full render of the same state, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "ui/state.h"
#include "render/renderer.h"
#include "view/build_view.h"
#include "view/caption.h"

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

}  // namespace
}  // namespace zavrin
