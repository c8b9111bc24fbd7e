// The keyboard's ring and the route the view draws for: on every screen every
// control the view records is a stop of the route, every stop is drawn, and the
// ring round each focused control is one 2-px band just outside the control's
// region, added to the frame and changing nothing else in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "support/editor_fixture.h"
#include "support/view_fixture.h"
#include "ui/focus_route.h"
#include "ui/palette.h"

namespace zavrin {
namespace {

using test::fills_of;
using K = PlaceKind;

// The kinds that are pressed, not typed into or scrolled; a frame's region of one
// of these must be reachable from the keyboard.
bool is_control(PlaceKind kind) {
  switch (kind) {
    case K::Continue:
    case K::ChooseFiles:
    case K::NewRelease:
    case K::ReleaseHeader:
    case K::AddCover:
    case K::AddTracks:
    case K::OrderOk:
    case K::SaveButton:
    case K::Undo:
    case K::TitleSuggestion:
    case K::Explicit:
    case K::MoreDetails:
    case K::CoverArea:
    case K::BannerX:
    case K::BannerApply:
    case K::Menu:
    case K::SheetButton: return true;
    // Typed into, walked with the list keys, reached from their field, or backgrounds.
    case K::FirstScreenName:
    case K::Track:
    case K::List:
    case K::Field:
    case K::Chip:
    case K::ChipX:
    case K::Card:
    case K::MenuItem:
    case K::MenuCatch:
    case K::Toast:
    case K::Banner:
    case K::Caption:
    case K::ReleaseHeaderText:
    case K::None: return false;
  }
  return false;
}

// The region a stop is drawn at (the name prompt's field records a kind of its own).
const HitRegion* region_of(const ViewFrame& frame, const Place& p) {
  Place want = p;
  if (p.field() == FieldId::FirstScreenName) want = Place::of(K::FirstScreenName);
  for (const HitRegion& r : frame.regions) {
    if (r.place == want) return &r;
  }
  return nullptr;
}

std::vector<std::uint64_t> hashes(const Scene& scene) {
  std::vector<std::uint64_t> out;
  for (const SceneCommand& c : scene.commands) out.push_back(command_hash(c));
  return out;
}

Release small_release(bool cover) {
  test::ReleaseBuilder b;
  b.title("Glass Hours").artist("Mira Lune").year("2024").tracks(3);
  if (cover) b.cover(64, 64);
  return b.build();
}

// Tall enough that no card control is cut off at the card's foot.
constexpr double tall = 1000;

struct Case {
  const char* what;
  std::function<void(UiState&)> setup;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"the name prompt with a name and past names",
       [](UiState& ui) {
         ui.first_name = "Ada";
         ui.edit = new_edit_field("Ada");
         ui.suggestions = {"Ada Rey", "Bo Lane"};
       }},
      {"the drop zone",
       [](UiState& ui) {
         ui.screen = Screen::Empty;
         ui.focus.reset();
       }},
      {"a release without a cover, the album-order question, a toast with Undo",
       [](UiState& ui) {
         ui.screen = Screen::Release;
         ui.focus.reset();
         ui.release = small_release(false);
         ui.order_check = true;
         ui.toast = Toast{"Genre on all 3 tracks", {}, true};
       }},
      {"one track with a missing title, its offer, more details",
       [](UiState& ui) {
         ui.screen = Screen::Release;
         ui.focus.reset();
         ui.release = small_release(true);
         Track& t = ui.release->tracks[1];
         t.title.clear();
         t.title_missing = true;
         t.title_suggestion = "Track 2";
         ui.selection = Selection::one(t.id);
         ui.more_details = true;
       }},
      {"one track's writers with chips, and the banner",
       [](UiState& ui) {
         ui.screen = Screen::Release;
         ui.release = small_release(true);
         ui.selection = Selection::one(ui.release->tracks[0].id);
         ui.focus = FieldId::TrackWriters;
         ui.more_details = true;
         ui.suggestions = {"Ann Mile", "Bo Lane", "Cy Orr"};
         ui.banner = Banner{"Genre", "Pop", {}, Role::Genre};
       }},
      {"the release header's card",
       [](UiState& ui) {
         ui.screen = Screen::Release;
         ui.focus.reset();
         ui.release = small_release(false);
         ui.selection = Selection::header();
       }},
      {"several tracks while a save runs",
       [](UiState& ui) {
         ui.screen = Screen::Release;
         ui.focus.reset();
         ui.release = small_release(true);
         ui.selection = Selection::many({ui.release->tracks[0].id, ui.release->tracks[2].id});
         ui.save_run = SaveRun::run(1, 3);
       }},
      {"the About sheet",
       [](UiState& ui) {
         ui.screen = Screen::Empty;
         ui.focus.reset();
         ui.sheet = SheetKind::About;
       }},
      {"the question before unsaved edits are left",
       [](UiState& ui) {
         ui.screen = Screen::Release;
         ui.focus.reset();
         ui.release = small_release(true);
         ui.sheet = SheetKind::SaveChanges;
       }},
      {"the Crash sheet",
       [](UiState& ui) {
         ui.focus.reset();
         ui.sheet = SheetKind::Crash;
       }},
  };
  return all;
}

TEST(FocusRing, EveryControlDrawnIsOnTheRouteAndEveryStopIsDrawn) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    auto view = test::make_view();
    c.setup(view->ui);
    const ViewFrame frame = view->frame(1280, tall);
    const std::vector<Place> route = focus_route(view->ui);
    // An open sheet covers what was recorded before its backdrop.
    auto from = frame.regions.begin();
    for (auto it = frame.regions.begin(); it != frame.regions.end(); ++it) {
      if (it->place.sheet_button() == SheetButton::Backdrop) from = it + 1;
    }
    for (auto it = from; it != frame.regions.end(); ++it) {
      const HitRegion& r = *it;
      if (!is_control(r.place.kind)) continue;
      EXPECT_NE(std::find(route.begin(), route.end(), r.place), route.end())
          << "a control the keyboard cannot reach: kind " << int(r.place.kind) << " sub " << int(r.place.sub);
    }
    for (const Place& p : route) {
      // The save button records no region while a save runs; it keeps its ring.
      if (p.kind == K::SaveButton && view->ui.save_run.kind == SaveRun::Run) continue;
      EXPECT_NE(region_of(frame, p), nullptr) << "a stop that is not drawn: kind " << int(p.kind) << " sub " << int(p.sub);
    }
  }
}

TEST(FocusRing, ATwoPixelBandRoundEachFocusedControlAndNothingElse) {
  std::set<PlaceKind> kinds_ringed;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    auto view = test::make_view();
    c.setup(view->ui);
    const ViewFrame plain = view->frame(1280, tall);
    EXPECT_TRUE(fills_of(plain.scene, palette::focus_ring).empty()) << "no focused control, no ring";

    std::vector<Place> controls;
    for (const Place& p : focus_route(view->ui)) {
      if (!p.field()) controls.push_back(p);
    }
    for (std::size_t i = 0; i < shown_chip_count(view->ui); ++i)
      controls.push_back(Place::of(K::Chip, static_cast<std::uint8_t>(i)));

    for (const Place& p : controls) {
      SCOPED_TRACE(::testing::Message() << "kind " << int(p.kind) << " sub " << int(p.sub));
      view->ui.focused_control = p;
      const ViewFrame ringed = view->frame(1280, tall);
      view->ui.focused_control = Place{};
      const auto rings = fills_of(ringed.scene, palette::focus_ring);
      ASSERT_EQ(rings.size(), 1u);
      EXPECT_EQ(rings[0]->rule, FillRule::EvenOdd) << "a band, not a disc";
      kinds_ringed.insert(p.kind);

      // Everything but the ring is the frame without it, command for command.
      std::vector<std::uint64_t> without = hashes(ringed.scene);
      const auto at = std::find(without.begin(), without.end(), command_hash(SceneCommand{*rings[0]}));
      ASSERT_NE(at, without.end());
      without.erase(at);
      EXPECT_EQ(without, hashes(plain.scene));
      EXPECT_EQ(ringed.regions.size(), plain.regions.size());

      const HitRegion* r = region_of(plain, p);
      if (!r) continue;  // the save button while a save runs
      const Rect b = path_bounds(rings[0]->path);
      EXPECT_NEAR(b.x0, r->x0 - 2, 1e-6);
      EXPECT_NEAR(b.y0, r->y0 - 2, 1e-6);
      EXPECT_NEAR(b.x1, r->x1 + 2, 1e-6);
      EXPECT_NEAR(b.y1, r->y1 + 2, 1e-6);
    }
  }
  // Every kind of control the keyboard reaches was ringed at least once.
  const std::set<PlaceKind> every{K::Continue, K::ChooseFiles, K::NewRelease, K::ReleaseHeader, K::AddCover,
                                  K::AddTracks, K::OrderOk, K::SaveButton, K::Undo, K::TitleSuggestion,
                                  K::Explicit, K::MoreDetails, K::CoverArea, K::BannerX, K::BannerApply,
                                  K::Menu, K::SheetButton, K::Chip};
  EXPECT_EQ(kinds_ringed, every);
}

TEST(FocusRing, OnlyTheFocusedChipOfSeveral) {
  auto view = test::make_view();
  cases()[0].setup(view->ui);
  view->ui.focused_control = Place::of(K::Chip, 1);
  const ViewFrame frame = view->frame();
  const auto rings = fills_of(frame.scene, palette::focus_ring);
  ASSERT_EQ(rings.size(), 1u);
  const HitRegion* second = region_of(frame, Place::of(K::Chip, 1));
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(path_bounds(rings[0]->path).x0, second->x0 - 2, 1e-6);
}

}  // namespace
}  // namespace zavrin
