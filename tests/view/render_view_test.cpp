// The tile renderer over the real view: after sequences of interface changes the
// tile-updated frame equals a fresh full render of the same state, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "render/renderer.h"
#include "ui/state.h"
#include "support/editor_fixture.h"

namespace zavrin {
namespace {

// Walks the view through chains of state changes and checks the kept pixel buffer after nearly
// every one. A rig turns its state into a Scene, hands that scene to its long-lived TileRenderer
// and to a one-off full render, and compares the two results. The renderer keeps its pixels from
// frame to frame, so an update builds on all the frames before it and the order of the steps
// matters. The returned FrameUpdate tells how much was repainted, which the tests check besides
// the pixels. Tests that loop over scales start a new rig for each scale.
struct ViewRig {
  test::ViewState view;
  TileRenderer renderer;
  // Device pixels, not logical units: build() divides both by s before it asks the view for a
  // frame. At s = 1.5 a logical 1280 × 800 window therefore needs w = 1920 and h = 1200.
  std::uint32_t w = 1280, h = 800;
  double s = 1;
  std::vector<CoverWant> cover_wants;  // what the last frame built asked for

  // Replaces cover_wants on each call, so covers_arrive() serves the most recent build and must
  // come after the frame whose covers it is to deliver.
  Scene build() {
    ViewFrame frame = view.frame(w / s, h / s, s);
    cover_wants = std::move(frame.cover_wants);
    // The explicit move is needed: returning a member of a local object would otherwise copy the
    // scene.
    return std::move(frame.scene);
  }
  // The cover worker's pictures for the last frame's wants arrive.
  void covers_arrive() { test::make_wanted_covers(view.ui.covers, cover_wants, s); }
  // One frame: update the kept buffer, then compare it with a full render.
  FrameUpdate frame_and_compare(const std::string& step) {
    // Built once and given to both renderers, so a difference between the two buffers can't stem
    // from two builds of the view.
    const Scene scene = build();
    const FrameUpdate u = renderer.update(scene, w, h, s);
    // The rig has no window to present to, so it reports the frame as shown itself, before the
    // next update.
    renderer.set_presented(true);
    const std::vector<std::uint32_t> full = render_full(scene, w, h, s);
    // Ends as the index of the first differing pixel, or as full.size() when none differs; that is
    // why the check compares it with the size.
    std::size_t at = 0;
    while (at < full.size() && full[at] == renderer.pixels()[at]) ++at;
    // The buffer runs row by row, so at = 1283 with w = 1280 is reported as x 3, y 1. EXPECT
    // rather than ASSERT lets later steps still run, and ASSERT couldn't be used in a function
    // that returns a value.
    EXPECT_EQ(at, full.size()) << step << ": pixel x " << at % w << " y " << at / w << " differs";
    return u;
  }
};

TEST(RenderView, FirstAndEmptyScreensUpdatedByTilesEqualFullRenders) {
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
    // True demands that the update is not a full one. False demands nothing: such a step may
    // repaint the whole window or a part of it.
    bool expect_partial;
  };
  // The steps add up, each one starting from the state the previous one left. "window inactive",
  // for example, assigns a fresh CaptionLook and so also ends the hover and the press of the two
  // steps before it. Moving or removing a step changes what the later ones test.
  const Step steps[] = {
      {"type a name", [](ViewRig& r) { r.view.ui.first_name = "Ada"; r.view.ui.edit.text = "Ada"; r.view.ui.edit.caret = r.view.ui.edit.anchor = 3; }, false},
      {"caret hidden", [](ViewRig& r) { r.view.ui.caret_shown = false; }, true},
      {"caret shown", [](ViewRig& r) { r.view.ui.caret_shown = true; }, true},
      {"type more", [](ViewRig& r) { r.view.ui.first_name = "Ada L"; r.view.ui.edit.text = "Ada L"; r.view.ui.edit.caret = r.view.ui.edit.anchor = 5; }, false},
      {"select all", [](ViewRig& r) { r.view.ui.edit.anchor = 0; }, false},
      {"hover the menu button", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::Menu); }, false},
      {"hover the close button", [](ViewRig& r) { r.view.caption.hovered = CaptionButton::Close; }, false},
      {"press the close button", [](ViewRig& r) { r.view.caption.pressed = CaptionButton::Close; }, true},
      {"window inactive", [](ViewRig& r) { r.view.caption = CaptionLook{}; r.view.caption.window_active = 0; }, false},
      {"maximised icon", [](ViewRig& r) { r.view.caption.maximized = true; }, false},
      {"empty screen", [](ViewRig& r) { r.view.ui.screen = Screen::Empty; r.view.ui.focus.reset(); r.view.ui.hovered = Place{}; }, false},
      {"drag files over", [](ViewRig& r) { r.view.ui.drop_hover = true; }, false},
      {"drag away", [](ViewRig& r) { r.view.ui.drop_hover = false; }, false},
      {"busy", [](ViewRig& r) { r.view.ui.busy = "Reading the files"; }, false},
      {"no songs", [](ViewRig& r) { r.view.ui.busy.reset(); r.view.ui.empty_folder = true; }, false},
      {"resize", [](ViewRig& r) { r.w = 1100; r.h = 720; }, false},
      {"hover choose files", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::ChooseFiles); }, false},
      {"unchanged", [](ViewRig&) {}, true},
  };
  // At 1.5 an odd logical coordinate falls between two device pixels (5 becomes 7.5), which the
  // whole scales can't produce.
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewRig rig;
    rig.s = scale;
    rig.w = static_cast<std::uint32_t>(1280 * scale);
    rig.h = static_cast<std::uint32_t>(800 * scale);
    // A new rig's renderer has no earlier frame to build on, so its first update has to be full.
    EXPECT_TRUE(rig.frame_and_compare("first frame").full);
    for (const Step& step : steps) {
      step.change(rig);
      // The step's function sets 1100 × 720 without regard to the scale, which is applied here:
      // 1650 × 1080 at 1.5. The step is found by its name, so renaming it in the table would leave
      // the size unscaled. The std::string makes == compare the text instead of two pointers.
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
  // Calls update() directly with a second scene built from the same state. Two builds of an
  // unchanged state must therefore give scenes the renderer takes as equal, not merely the same
  // object passed twice.
  const FrameUpdate again = rig.renderer.update(rig.build(), rig.w, rig.h, rig.s);
  EXPECT_FALSE(again.full);
  EXPECT_TRUE(again.rects.empty());
}

TEST(RenderView, CaretBlinkRepaintsOnlyAFewTiles) {
  ViewRig rig;
  // The name is held both as the stored value and as the text being edited, so both are set alike.
  rig.view.ui.first_name = rig.view.ui.edit.text = "Ada";
  // Caret and anchor at the same place mean that nothing is selected; 3 is the end of "Ada".
  rig.view.ui.edit.caret = rig.view.ui.edit.anchor = 3;
  rig.frame_and_compare("first");
  rig.view.ui.caret_shown = false;
  const FrameUpdate u = rig.frame_and_compare("blink");
  EXPECT_FALSE(u.full);
  std::uint64_t area = 0;
  // Widened to 64 bits before multiplying, so a large rectangle can't overflow. Rectangles that
  // overlap would count more than once, which makes the upper bound below stricter.
  for (const DirtyRect& d : u.rects) area += std::uint64_t{d.w} * d.h;
  // Without this lower bound the test would also pass if the caret were not drawn at all.
  EXPECT_GT(area, 0u);
  // Six blocks of 32 × 32 are 6144 device pixels, out of the 1,024,000 of the 1280 × 800 window.
  EXPECT_LE(area, 6u * 32 * 32);
}

// The 20-track editor of the test release in a 1280 × 800 window at `scale`.
void open_editor(ViewRig& rig, double scale) {
  // Scale and size are set together so that the logical window stays 1280 × 800 at each scale.
  // Call this before the first frame; otherwise the change of size and screen becomes an update of
  // its own.
  rig.s = scale;
  rig.w = static_cast<std::uint32_t>(1280 * scale);
  rig.h = static_cast<std::uint32_t>(800 * scale);
  rig.view.ui.screen = Screen::Release;
  rig.view.ui.focus.reset();
  // The steps of the editor tests dereference the release to read track ids, so it has to be set
  // before any of them runs.
  rig.view.ui.release = test::editor_release();
}

// The release editor with its card column: hovers, selections with the card's
// slide, a field's caret, a row drag that settles (and one whose row went away),
// a fix revealed, scrolls and resizes, the covers' pictures arriving after their
// stand-ins (in the header, in the card as it slides in, for a new cover). Every
// tile-updated frame equals the full render; once every animation is over a frame
// repaints nothing.
TEST(RenderView, EditorUpdatedByTilesEqualsFullRenders) {
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
  };
  // Rows are hovered and selected by track id, not by position, so the id is looked up when the
  // step runs. at() throws if the release has too few tracks. Steps capture this lambda by
  // reference, so it must outlive the table.
  auto id_of = [](ViewRig& r, std::size_t i) { return r.view.ui.release->tracks.at(i).id; };
  // Builds the look of a row drag at one moment. The grabbed row is shifted, tilted and scaled by
  // the given values while row 4, the target, makes room.
  auto drag = [](double lift, double dy, double tilt, double scale, std::size_t grabbed = 3) {
    RowDragView v;
    // An index into the rows. The step with 57 goes past the 20 tracks on purpose, to draw a drag
    // whose row no longer exists.
    v.grabbed = grabbed;
    v.target = 4;
    // One offset for each of the 20 tracks, all at rest; it must be filled before index 4 is
    // written.
    v.offsets.assign(20, 0.0);
    // The target row moves up in proportion to the lift: 0.4 gives -25.6, a full lift gives -64
    // and 0 puts it back in place.
    v.offsets[4] = -64 * lift;
    v.displacement = dy;
    v.tilt = tilt;
    v.scale = scale;
    v.lift = lift;
    return v;
  };
  // One continuous session: scroll, selection, focus and clock carry over from step to step, so a
  // step that needs a clean start resets what earlier ones set.
  const std::vector<Step> steps = {
      {"the cover's picture arrives", [](ViewRig& r) { r.covers_arrive(); }},
      {"hover a row", [&](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::Track, 0, id_of(r, 1)); }},
      {"hover the next row", [&](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::Track, 0, id_of(r, 2)); }},
      {"hover the header", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::ReleaseHeader); }},
      {"hover add tracks", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::AddTracks); }},
      {"press save", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::SaveButton); r.view.ui.save_pressed = true; }},
      {"scroll", [](ViewRig& r) { r.view.ui.save_pressed = false; r.view.ui.hovered = Place{}; r.view.ui.list_scroll = 150; }},
      {"scroll past the end", [](ViewRig& r) { r.view.ui.list_scroll = 1e6; }},
      {"drag lifts", [&](ViewRig& r) { r.view.ui.row_drag_view = drag(0.4, 10, -0.5, 1.01); }},
      {"drag moves", [&](ViewRig& r) { r.view.ui.row_drag_view = drag(1, 70, -1.2, 1.03); }},
      {"drag settles", [&](ViewRig& r) { r.view.ui.row_drag_view = drag(0.2, 60, -0.2, 1.0); }},
      {"drag settled", [&](ViewRig& r) { r.view.ui.row_drag_view = drag(0, 64, 0, 1); }},
      {"drag over", [](ViewRig& r) { r.view.ui.row_drag_view.reset(); }},
      {"drag of a row that went away", [&](ViewRig& r) { r.view.ui.row_drag_view = drag(1, 5, -1.2, 1.03, 57); }},
      {"its drag over", [](ViewRig& r) { r.view.ui.row_drag_view.reset(); r.view.ui.list_scroll = 0; }},
      {"select a track", [&](ViewRig& r) {
         r.view.ui.selection = Selection::one(id_of(r, 2));
         // Starts the card's slide at the view's current time. The clock moves only through
         // advance_ms, so this frame shows the slide at 0 ms and the next three at 70, 140 and 440
         // ms.
         r.view.ui.selection_changed_at = r.view.now;
       }},
      {"card slides", [](ViewRig& r) { r.view.advance_ms(70); }},
      {"card slides on", [](ViewRig& r) { r.view.advance_ms(70); }},
      {"card in place", [](ViewRig& r) { r.view.advance_ms(300); }},
      {"focus the artist", [](ViewRig& r) {
         // Focus, edited text and suggestions are separate parts of the state and are set together
         // here; the next two steps hide and show this field's caret.
         r.view.ui.focus = FieldId::TrackArtist;
         r.view.ui.edit = new_edit_field("Mira Lune");
         r.view.ui.suggestions = {"Mira Lune", "Mira and the Hours", "Ada Rey"};
       }},
      {"caret hidden", [](ViewRig& r) { r.view.ui.caret_shown = false; }},
      {"more details", [](ViewRig& r) { r.view.ui.caret_shown = true; r.view.ui.more_details = true; }},
      {"scroll the card", [](ViewRig& r) { r.view.ui.card_scroll = 120; }},
      {"select the release", [](ViewRig& r) {
         // The focus, suggestions and scroll belong to the track's card and would otherwise carry
         // over into the release's card.
         r.view.ui.focus.reset();
         r.view.ui.suggestions.clear();
         r.view.ui.card_scroll = 0;
         r.view.ui.selection = Selection::header();
         // This slide is drawn at 0, 100, 120 and 520 ms. At 120 ms the cover's picture arrives in
         // the same frame, so picture and movement change together.
         r.view.ui.selection_changed_at = r.view.now;
       }},
      {"release card slides", [](ViewRig& r) { r.view.advance_ms(100); }},
      {"the card's cover arrives while it slides", [](ViewRig& r) { r.covers_arrive(); r.view.advance_ms(20); }},
      {"release card in place", [](ViewRig& r) { r.view.advance_ms(400); r.view.ui.hovered = Place::of(PlaceKind::CoverArea); }},
      {"select three tracks", [&](ViewRig& r) {
         // Tracks 0, 1 and 5: two neighbouring rows and one apart from them.
         r.view.ui.selection = Selection::many({id_of(r, 0), id_of(r, 1), id_of(r, 5)});
         r.view.ui.selection_changed_at = r.view.now;
       }},
      {"multi card in place", [](ViewRig& r) { r.view.advance_ms(400); }},
      {"select none", [](ViewRig& r) { r.view.ui.selection = Selection::none(); r.view.ui.hovered = Place{}; }},
      {"a new cover: the stand-in again", [](ViewRig& r) {
         // Only the cover of a newly built release is taken; the tracks and their ids stay. No
         // picture has been made for it yet, so this frame has to ask for one, which the next step
         // checks.
         r.view.ui.release->cover = test::ReleaseBuilder().cover(300, 200).build().cover;
       }},
      {"its picture arrives", [](ViewRig& r) { r.covers_arrive(); }},
      {"reveal a fix", [](ViewRig& r) {
         Track& t = r.view.ui.release->tracks.at(6);
         t.fix.reset();
         // The fix is removed and its reveal starts now; the following steps draw it at 120, 250
         // and 550 ms.
         t.fix_shown_at = r.view.now;
       }},
      {"reveal sweeps", [](ViewRig& r) { r.view.advance_ms(120); }},
      {"reveal sweeps on", [](ViewRig& r) { r.view.advance_ms(130); }},
      {"reveal done", [](ViewRig& r) { r.view.advance_ms(300); }},
      {"resize", [](ViewRig& r) { r.w = static_cast<std::uint32_t>(1100 * r.s); r.h = static_cast<std::uint32_t>(720 * r.s); }},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewRig rig;
    open_editor(rig, scale);
    // Set before the first frame, so the order bar is part of the full render that all the steps
    // update.
    rig.view.ui.order_check = true;
    EXPECT_TRUE(rig.frame_and_compare("open the release").full);
    for (const Step& step : steps) {
      // Must be read before frame_and_compare, whose build() overwrites the wants of the previous
      // frame.
      const bool stand_in_before = !rig.cover_wants.empty();
      step.change(rig);
      const FrameUpdate u = rig.frame_and_compare(step.name);
      // The word "arrives" in a step's name selects these checks; three steps have it now. A new
      // step with that word must deliver a wanted cover, and renaming one of the three drops its
      // checks.
      if (std::string_view(step.name).find("arrives") != std::string_view::npos) {
        // The stand-in gave way to the picture, and only around the cover.
        EXPECT_TRUE(stand_in_before) << step.name;
        // With the pictures delivered, the new build must find them and ask for nothing more.
        EXPECT_TRUE(rig.cover_wants.empty()) << step.name;
        EXPECT_FALSE(u.full) << step.name;
        EXPECT_FALSE(u.rects.empty()) << step.name;
      }
    }
    // Every animation has ended: nothing changes any more.
    rig.view.advance_ms(1000);
    // The clock has moved on by a second but the state has not changed, so anything still drawn
    // from the current time would show up as a repaint.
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
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
  };
  // Each step must change something visible, because the loop expects at least one repainted
  // rectangle from each. A step that leaves the picture as it was would fail here.
  const std::vector<Step> steps = {
      {"show a toast", [](ViewRig& r) { r.view.ui.toast = Toast{"Left out 2 files Zavrin can\u2019t read", r.view.now, false}; }},
      {"a toast with Undo replaces it", [](ViewRig& r) { r.view.ui.toast = Toast{"Fixed 4 things", r.view.now, true}; }},
      {"hover Undo", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::Undo); }},
      {"leave Undo", [](ViewRig& r) { r.view.ui.hovered = Place{}; }},
      {"hide the toast", [](ViewRig& r) { r.view.ui.toast.reset(); }},
      {"open the menu", [](ViewRig& r) { r.view.ui.menu_open = true; r.view.ui.hovered = Place::of(PlaceKind::MenuCatch); }},
      {"hover an item", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::MenuItem, 1); }},
      {"keyboard highlight", [](ViewRig& r) { r.view.ui.menu_highlight = 3; }},
      {"close the menu", [](ViewRig& r) { r.view.ui.menu_open = false; r.view.ui.menu_highlight.reset(); r.view.ui.hovered = Place{}; }},
      {"show the banner", [](ViewRig& r) { r.view.ui.banner = Banner{"Genre", "Synthwave", r.view.now, Role::Genre}; }},
      {"banner slides", [](ViewRig& r) { r.view.advance_ms(40); }},
      {"banner slides on", [](ViewRig& r) { r.view.advance_ms(90); }},
      {"banner almost in place", [](ViewRig& r) { r.view.advance_ms(150); }},
      {"banner in place", [](ViewRig& r) { r.view.advance_ms(40); }},
      {"hover its close mark", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::BannerX); }},
      {"hover its button", [](ViewRig& r) { r.view.ui.hovered = Place::of(PlaceKind::BannerApply); }},
      {"banner gone", [](ViewRig& r) { r.view.ui.banner.reset(); r.view.ui.hovered = Place{}; }},
      {"open About", [](ViewRig& r) { r.view.ui.sheet = SheetKind::About; }},
      {"hover Support", [](ViewRig& r) { r.view.ui.hovered = Place::of_sheet_button(SheetButton::Support); }},
      {"hover the close mark", [](ViewRig& r) { r.view.ui.hovered = Place::of_sheet_button(SheetButton::Close); }},
      {"close About", [](ViewRig& r) { r.view.ui.sheet = SheetKind::None; r.view.ui.hovered = Place{}; }},
      {"open the crash sheet", [](ViewRig& r) { r.view.ui.sheet = SheetKind::Crash; }},
      {"hover Send report", [](ViewRig& r) { r.view.ui.hovered = Place::of_sheet_button(SheetButton::SendReport); }},
      {"everything at once", [](ViewRig& r) {
         // The crash sheet and the hover on its button are still there from the steps before, so
         // toast, menu and banner appear while the sheet is open.
         r.view.ui.toast = Toast{"Fixed 4 things", r.view.now, true};
         r.view.ui.menu_open = true;
         r.view.ui.banner = Banner{"Writers", "Ada Rey, Mira Lune", r.view.now, Role::Writers};
       }},
      {"banner settles under the sheet", [](ViewRig& r) { r.view.advance_ms(400); }},
      {"all closed", [](ViewRig& r) {
         // Takes away all that the steps have opened, so the idle check after the loop starts from
         // the plain editor.
         r.view.ui.toast.reset();
         r.view.ui.menu_open = false;
         r.view.ui.banner.reset();
         r.view.ui.sheet = SheetKind::None;
         r.view.ui.hovered = Place{};
       }},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewRig rig;
    open_editor(rig, scale);
    EXPECT_TRUE(rig.frame_and_compare("open the release").full);
    for (const Step& step : steps) {
      step.change(rig);
      const FrameUpdate u = rig.frame_and_compare(step.name);
      // Equal pixels alone would also pass if a step had no effect; this shows that the change was
      // drawn. It holds for full and partial updates alike.
      EXPECT_FALSE(u.rects.empty()) << step.name << ": the change reached no tile";
    }
    // A settled banner and an open menu with a toast: an idle frame repaints nothing.
    rig.view.ui.banner = Banner{"Genre", "Synthwave", rig.view.now, Role::Genre};
    rig.view.ui.toast = Toast{"Fixed 4 things", rig.view.now, true};
    rig.view.ui.menu_open = true;
    // The same total as the banner steps above, 40 + 90 + 150 + 40 ms, after which the banner is
    // in place.
    rig.view.advance_ms(320);
    // Paints the settled state into the kept buffer first; without this frame the idle one would
    // still have the banner's arrival to draw.
    rig.frame_and_compare("banner ends");
    // Moves the clock past the end of the slide, so the idle frame shows that time alone no longer
    // causes repaints.
    rig.view.advance_ms(50);
    const FrameUpdate idle = rig.frame_and_compare("idle");
    EXPECT_TRUE(idle.rects.empty()) << idle.rects.size() << " rectangles repainted while idle";
  }
}

// The keyboard's ring appearing, moving from control to control across the editor,
// its card, the banner, the toast and a sheet, and going: every tile-updated frame
// equals the full render, so the tiles of the ring's band, and of where it was,
// are repainted. A ring that appears or goes changes the number of commands, and
// one that moves past the list's clip layer moves that layer in the command list:
// both repaint the whole window (the renderer's rule); a ring that moves within
// one layer repaints part of it.
TEST(RenderView, FocusRingUpdatedByTilesEqualFullRenders) {
  struct Step {
    const char* name;
    std::function<void(ViewRig&)> change;
    bool moves;  // the ring goes to another control in the same layer, nothing else changes
  };
  // Makes a step that only moves the ring. The returned lambda outlives this call, so it captures
  // kind and sub by value.
  auto ring = [](PlaceKind kind, std::uint8_t sub = 0) {
    return [kind, sub](ViewRig& r) { r.view.ui.focused_control = Place::of(kind, sub); };
  };
  // No step here advances the clock, so in a step marked as a move the ring is the only thing that
  // differs from the frame before.
  const std::vector<Step> steps = {
      {"the release header", ring(PlaceKind::ReleaseHeader), false},
      {"the save button, past the list's layer", ring(PlaceKind::SaveButton), false},
      {"the menu button, back past it", ring(PlaceKind::Menu), false},
      {"New release", ring(PlaceKind::NewRelease), true},
      {"a track's card: Explicit", [](ViewRig& r) {
         r.view.ui.selection = Selection::one(r.view.ui.release->tracks.at(1).id);
         r.view.ui.focused_control = Place::of(PlaceKind::Explicit);
       }, false},
      {"More details", ring(PlaceKind::MoreDetails), true},
      {"a chip of the genre", [](ViewRig& r) {
         // The genre field keeps the focus while the ring is on one of its chips: focus and
         // focused_control are independent parts of the state.
         r.view.ui.focus = FieldId::TrackGenre;
         r.view.ui.suggestions = {"Electronic", "Pop", "Dance"};
         r.view.ui.focused_control = Place::of(PlaceKind::Chip, 0);
       }, false},
      {"the next chip", ring(PlaceKind::Chip, 1), true},
      {"back to the field", [](ViewRig& r) { r.view.ui.focused_control = Place{}; }, false},
      {"the banner's apply", [](ViewRig& r) {
         // The chips' field and suggestions go in the same step that brings the banner, so the
         // next step can move the ring with everything else unchanged.
         r.view.ui.focus.reset();
         r.view.ui.suggestions.clear();
         r.view.ui.banner = Banner{"Genre", "Pop", {}, Role::Genre};
         r.view.ui.focused_control = Place::of(PlaceKind::BannerApply);
       }, false},
      {"the banner's close", ring(PlaceKind::BannerX), true},
      {"the toast's Undo", [](ViewRig& r) {
         r.view.ui.banner.reset();
         r.view.ui.toast = Toast{"Genre on all 20 tracks", {}, true};
         r.view.ui.focused_control = Place::of(PlaceKind::Undo);
       }, false},
      {"the header's cover", [](ViewRig& r) {
         r.view.ui.toast.reset();
         r.view.ui.selection = Selection::header();
         r.view.ui.focused_control = Place::of(PlaceKind::CoverArea);
       }, false},
      {"a sheet's link", [](ViewRig& r) {
         r.view.ui.sheet = SheetKind::About;
         // The ring goes onto the sheet in the step that opens it; moving on to the close mark
         // then stays within the sheet and must be a partial update.
         r.view.ui.focused_control = Place::of_sheet_button(SheetButton::Licenses);
       }, false},
      {"its close mark", [](ViewRig& r) { r.view.ui.focused_control = Place::of_sheet_button(SheetButton::Close); }, true},
      {"the sheet closed, no ring", [](ViewRig& r) {
         r.view.ui.sheet = SheetKind::None;
         r.view.ui.focused_control = Place{};
       }, false},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    ViewRig rig;
    open_editor(rig, scale);
    EXPECT_TRUE(rig.frame_and_compare("open the release").full);
    for (const Step& step : steps) {
      step.change(rig);
      const FrameUpdate u = rig.frame_and_compare(step.name);
      // For a pure move both failures count: a full repaint, and an empty update that would leave
      // the ring where it was. Other steps are checked only for equal pixels.
      if (step.moves) {
        EXPECT_FALSE(u.full) << step.name;
        EXPECT_FALSE(u.rects.empty()) << step.name;
      }
    }
    // Repeats the last state, with the sheet closed and no ring, and expects no repaint.
    const FrameUpdate idle = rig.frame_and_compare("idle");
    EXPECT_TRUE(idle.rects.empty()) << idle.rects.size() << " rectangles repainted while idle";
  }
}

}  // namespace
}  // namespace zavrin
