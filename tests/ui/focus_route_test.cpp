// The keyboard's route per screen and selection: its stops in order, the step
// Tab and Shift+Tab take along it (wrapping, and from a place off the route), and
// which focused controls a state still shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/focus_route.h"

namespace zavrin {
namespace {

using F = FieldId;
using K = PlaceKind;

Place fld(FieldId f) { return Place::of_field(f); }
Place ctl(PlaceKind k) { return Place::of(k); }
Place sheet(SheetButton b) { return Place::of_sheet_button(b); }

// Selections refer to tracks by this id, not by position: with ids from 1, the track selected as 2
// is tracks[1].
Track track(std::uint32_t id, std::string title) {
  Track t;
  t.id = id;
  t.title = std::move(title);
  return t;
}

// Leaves no field focused, so the keyboard starts nowhere. For a cover, a default ReleaseCover is
// enough, since the route depends on its presence alone.
UiState release_screen(bool cover = false) {
  UiState ui;
  ui.screen = Screen::Release;
  ui.focus.reset();
  Release r;
  r.title = "Album";
  r.artist = "Ann";
  r.tracks = {track(1, "One"), track(2, "Two"), track(3, "Three")};
  if (cover) r.cover = ReleaseCover{};
  ui.release = std::move(r);
  return ui;
}

// The release column and the header bar after the card, as most cases end.
std::vector<Place> column_tail(bool cover = false) {
  // Fits states without the album-order question, a running save, a banner or a toast with Undo;
  // those change the stops inside this stretch, so their cases write the route out in full.
  std::vector<Place> tail;
  if (!cover) tail.push_back(ctl(K::AddCover));
  tail.insert(tail.end(), {ctl(K::ReleaseHeader), ctl(K::AddTracks), ctl(K::SaveButton), ctl(K::Menu), ctl(K::NewRelease)});
  return tail;
}

std::vector<Place> joined(std::vector<Place> a, const std::vector<Place>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FocusRoute, StopsPerScreenAndSelection) {
  // The state is a function, so each row builds a fresh UiState when its turn comes and rows
  // cannot affect one another.
  struct Case {
    const char* what;
    std::function<UiState()> state;
    std::vector<Place> route;
  };
  const std::vector<Case> cases = {
      {"the name prompt without a name: no Continue to press",
       [] { return UiState{}; },
       {fld(F::FirstScreenName), ctl(K::Menu)}},
      {"the name prompt with a name",
       [] {
         // The name goes into the stored value and the edit buffer alike, so the row does not
         // depend on which of the two decides that there is a name.
         UiState ui;
         ui.first_name = "Ada";
         ui.edit.text = "Ada";
         return ui;
       },
       {fld(F::FirstScreenName), ctl(K::Continue), ctl(K::Menu)}},
      {"a blank name is no name",
       [] {
         UiState ui;
         ui.focus.reset();
         ui.first_name = "  ";
         return ui;
       },
       {fld(F::FirstScreenName), ctl(K::Menu)}},
      {"the drop zone",
       [] {
         UiState ui;
         ui.screen = Screen::Empty;
         ui.focus.reset();
         return ui;
       },
       {ctl(K::ChooseFiles), ctl(K::Menu)}},
      {"the drop zone with a toast that can be undone",
       [] {
         UiState ui;
         ui.screen = Screen::Empty;
         ui.toast = Toast{"Set", {}, true};
         return ui;
       },
       {ctl(K::ChooseFiles), ctl(K::Undo), ctl(K::Menu)}},
      {"a release, nothing selected, no cover", [] { return release_screen(); }, column_tail()},
      {"with a cover there is no cover tile to press", [] { return release_screen(true); }, column_tail(true)},
      {"the album-order question while nothing is selected",
       [] {
         // The question adds its stop right after the release header, ahead of Add tracks, which
         // is why the common tail cannot be used.
         UiState ui = release_screen(true);
         ui.order_check = true;
         return ui;
       },
       {ctl(K::ReleaseHeader), ctl(K::OrderOk), ctl(K::AddTracks), ctl(K::SaveButton), ctl(K::Menu), ctl(K::NewRelease)}},
      {"while a save runs: no Add tracks, the save button stays",
       [] {
         UiState ui = release_screen(true);
         ui.save_run = SaveRun::run(0, 3);
         return ui;
       },
       {ctl(K::ReleaseHeader), ctl(K::SaveButton), ctl(K::Menu), ctl(K::NewRelease)}},
      {"one track: its fields as they were, then the card's switches",
       [] {
         UiState ui = release_screen(true);
         ui.selection = Selection::one(2);
         ui.order_check = true;  // asked only while nothing is selected
         return ui;
       },
       joined({fld(F::TrackTitle), fld(F::TrackArtist), fld(F::TrackFeat), fld(F::TrackGenre), ctl(K::MoreDetails),
               ctl(K::Explicit)},
              column_tail(true))},
      {"one track with more details",
       [] {
         // The four extra fields come in between the genre and the switch; the switch itself is a
         // stop in both positions, so the keyboard can turn it off again.
         UiState ui = release_screen(true);
         ui.selection = Selection::one(2);
         ui.more_details = true;
         return ui;
       },
       joined({fld(F::TrackTitle), fld(F::TrackArtist), fld(F::TrackFeat), fld(F::TrackGenre), fld(F::TrackWriters),
               fld(F::TrackProducers), fld(F::TrackIsrc), fld(F::TrackNumber), ctl(K::MoreDetails), ctl(K::Explicit)},
              column_tail(true))},
      {"a missing title offers the one from the file name, first of the controls",
       [] {
         UiState ui = release_screen(true);
         Track& t = ui.release->tracks[1];
         t.title.clear();
         t.title_missing = true;
         t.title_suggestion = "Two";
         ui.selection = Selection::one(2);
         return ui;
       },
       joined({fld(F::TrackTitle), fld(F::TrackArtist), fld(F::TrackFeat), fld(F::TrackGenre),
               ctl(K::TitleSuggestion), ctl(K::MoreDetails), ctl(K::Explicit)},
              column_tail(true))},
      {"no offer once a title is being typed",
       [] {
         // Same track state as in the row before, with the stored title still empty: the typed T
         // in the focused field is enough to withdraw the offer.
         UiState ui = release_screen(true);
         Track& t = ui.release->tracks[1];
         t.title.clear();
         t.title_missing = true;
         t.title_suggestion = "Two";
         ui.selection = Selection::one(2);
         ui.focus = F::TrackTitle;
         ui.edit.text = "T";
         return ui;
       },
       joined({fld(F::TrackTitle), fld(F::TrackArtist), fld(F::TrackFeat), fld(F::TrackGenre), ctl(K::MoreDetails),
               ctl(K::Explicit)},
              column_tail(true))},
      {"a selected track that is gone shows no card",
       [] {
         // No track has id 9. The selection still says one track, so the route has to look the id
         // up in the release instead of going by the kind of selection.
         UiState ui = release_screen(true);
         ui.selection = Selection::one(9);
         return ui;
       },
       column_tail(true)},
      {"the release header: its fields, then its switch and its cover",
       [] {
         // With no cover, both ways to it are stops: CoverArea on the header's card and AddCover
         // at the start of the column.
         UiState ui = release_screen();
         ui.selection = Selection::header();
         ui.more_details = true;
         return ui;
       },
       joined({fld(F::ReleaseTitle), fld(F::ReleaseArtist), fld(F::ReleaseYear), fld(F::ReleaseGenre),
               fld(F::ReleaseLabel), fld(F::ReleaseUpc), fld(F::ReleaseDiscs), ctl(K::MoreDetails), ctl(K::CoverArea)},
              column_tail())},
      {"several tracks",
       [] {
         UiState ui = release_screen(true);
         ui.selection = Selection::many({1, 3});
         return ui;
       },
       joined({fld(F::ManyTracksArtist), fld(F::ManyTracksWriters), ctl(K::MoreDetails)}, column_tail(true))},
      {"the banner and the toast while they show, before the header bar",
       [] {
         UiState ui = release_screen(true);
         ui.banner = Banner{"Genre", "Pop", {}, Role::Genre};
         ui.toast = Toast{"Genre on all 3 tracks", {}, true};
         return ui;
       },
       {ctl(K::ReleaseHeader), ctl(K::AddTracks), ctl(K::SaveButton), ctl(K::BannerX), ctl(K::BannerApply),
        ctl(K::Undo), ctl(K::Menu), ctl(K::NewRelease)}},
      {"a toast without Undo has nothing to press",
       [] {
         UiState ui = release_screen(true);
         ui.toast = Toast{"Saved", {}, false};
         return ui;
       },
       column_tail(true)},
      {"the About sheet has the route to itself",
       [] {
         // The release and its selected track remain in the state, yet none of their stops may
         // appear, nor the menu, or Tab could leave the sheet.
         UiState ui = release_screen(true);
         ui.selection = Selection::one(1);
         ui.sheet = SheetKind::About;
         return ui;
       },
       {sheet(SheetButton::Close), sheet(SheetButton::Site), sheet(SheetButton::Support), sheet(SheetButton::Licenses)}},
      {"the question before unsaved edits are left",
       [] {
         UiState ui = release_screen(true);
         ui.sheet = SheetKind::SaveChanges;
         return ui;
       },
       {sheet(SheetButton::Save), sheet(SheetButton::DontSave), sheet(SheetButton::Cancel)}},
      {"the Crash sheet",
       [] {
         UiState ui;
         ui.sheet = SheetKind::Crash;
         return ui;
       },
       {sheet(SheetButton::SendReport), sheet(SheetButton::DontSend)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UiState ui = c.state();
    EXPECT_EQ(focus_route(ui), c.route);
    // The fields on the route are the fields of the Tab order, in the same order.
    std::vector<FieldId> fields;
    // tab_order deals with the fields of a selection's card; the name prompt's field belongs to no
    // selection, so it is left out before the comparison.
    for (const Place& p : focus_route(ui)) {
      if (const auto f = p.field(); f && *f != F::FirstScreenName) fields.push_back(*f);
    }
    // The comparison holds where a card shows: a release, no sheet and some selection. Id 9 is
    // excepted because tab_order is given no release and cannot know that the track is gone, while
    // the route then has no fields.
    if (ui.release && ui.sheet == SheetKind::None && !ui.selection.is(Selection::None) &&
        !(ui.selection.is(Selection::One) && ui.selection.id == 9)) {
      EXPECT_EQ(fields, tab_order(ui.selection, ui.more_details));
    }
  }
}

TEST(FocusRoute, TabAndShiftTabStepAndWrap) {
  UiState one = release_screen(true);
  one.selection = Selection::one(2);
  UiState none = release_screen(true);
  UiState crash;
  crash.sheet = SheetKind::Crash;
  // Built by a function called on the spot so that it can be const. It has the release screen with
  // no release, and the route must still offer the menu button.
  const UiState no_release = [] {
    UiState ui;
    ui.screen = Screen::Release;  // between a closed release and the drop zone
    ui.focus.reset();
    return ui;
  }();
  // The pointers refer to the states above, which outlive the table. An empty from means the
  // keyboard is nowhere, and forward is Tab, false being Shift+Tab.
  struct Case {
    const char* what;
    const UiState* ui;
    Place from;
    bool forward;
    Place to;
  };
  // One rule covers nowhere, a hidden field and a control that is gone: a start that is not on the
  // route goes to its first stop forwards and to its last backwards. With one track selected those
  // are TrackTitle and NewRelease.
  const Case cases[] = {
      {"from nothing, Tab enters the card's first field", &one, Place{}, true, fld(F::TrackTitle)},
      {"from nothing, Shift+Tab takes the last stop", &one, Place{}, false, ctl(K::NewRelease)},
      {"from nothing without a card, Tab takes the first stop", &none, Place{}, true, ctl(K::ReleaseHeader)},
      {"a field to the next, as before", &one, fld(F::TrackFeat), true, fld(F::TrackGenre)},
      {"the last field to the card's switches", &one, fld(F::TrackGenre), true, ctl(K::MoreDetails)},
      {"back from a switch", &one, ctl(K::MoreDetails), false, fld(F::TrackGenre)},
      {"the card's end to the release column", &one, ctl(K::Explicit), true, ctl(K::ReleaseHeader)},
      {"the last stop wraps to the first", &one, ctl(K::NewRelease), true, fld(F::TrackTitle)},
      {"the first stop wraps back to the last", &one, fld(F::TrackTitle), false, ctl(K::NewRelease)},
      {"a field the card does not show starts over", &one, fld(F::ReleaseLabel), true, fld(F::TrackTitle)},
      {"a control that is gone starts over backwards", &none, ctl(K::Explicit), false, ctl(K::NewRelease)},
      {"a sheet keeps Tab on its buttons", &crash, ctl(K::Menu), true, sheet(SheetButton::SendReport)},
      {"and wraps there", &crash, sheet(SheetButton::DontSend), true, sheet(SheetButton::SendReport)},
      {"the menu button is always there", &no_release, Place{}, true, ctl(K::Menu)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(route_step(*c.ui, c.from, c.forward), c.to);
  }

  // Walking the whole route forward comes back where it started, through every stop.
  const std::vector<Place> route = focus_route(one);
  Place at = route.front();
  // The route has 11 stops here, so the eleventh step compares with route[11 % 11], the first
  // stop. A step that skipped a stop would show at once.
  for (std::size_t i = 1; i <= route.size(); ++i) {
    at = route_step(one, at, true);
    EXPECT_EQ(at, route[i % route.size()]);
  }
}

TEST(FocusRoute, WhereTheKeyboardIsAndWhatAStateStillShows) {
  UiState ui = release_screen(true);
  ui.selection = Selection::one(1);
  EXPECT_EQ(focus_place(ui), Place{});
  // TrackWriters is focused with more_details off, so it is not a stop of the route; focus_place
  // reports it all the same.
  ui.focus = F::TrackWriters;
  EXPECT_EQ(focus_place(ui), fld(F::TrackWriters));
  ui.suggestions = {"Ann", "Bo"};
  // Chip indices start at 0: with two suggestions, 1 is the second chip and 2 is past the end.
  // Cutting the list to one leaves chip 1 pointing at nothing, and forget_hidden_control must
  // clear it.
  ui.focused_control = Place::of(K::Chip, 1);
  EXPECT_EQ(focus_place(ui), fld(F::TrackWriters)) << "a chip counts as its field";
  EXPECT_TRUE(control_shown(ui, ui.focused_control));
  EXPECT_FALSE(control_shown(ui, Place::of(K::Chip, 2))) << "two chips";
  ui.suggestions = {"Ann"};
  forget_hidden_control(ui);
  EXPECT_TRUE(ui.focused_control.is_none()) << "the chip it was on went";

  // The field and the suggestions are cleared so that focus_place has the control alone to go by.
  ui.focus.reset();
  ui.suggestions.clear();
  ui.focused_control = ctl(K::Explicit);
  EXPECT_EQ(focus_place(ui), ctl(K::Explicit));
  // A control that is still shown must survive this call; the same call clears it once the
  // selection moves to the header.
  forget_hidden_control(ui);
  EXPECT_EQ(ui.focused_control, ctl(K::Explicit));
  ui.selection = Selection::header();  // no Explicit switch on the header's card
  forget_hidden_control(ui);
  EXPECT_TRUE(ui.focused_control.is_none());

  ui.banner = Banner{"Genre", "Pop", {}, Role::Genre};
  ui.focused_control = ctl(K::BannerApply);
  forget_hidden_control(ui);
  EXPECT_EQ(ui.focused_control, ctl(K::BannerApply));
  ui.banner.reset();
  forget_hidden_control(ui);
  EXPECT_TRUE(ui.focused_control.is_none()) << "the banner went";

  // The name prompt shows its chips whether its field is focused or not.
  UiState first;
  first.focus.reset();
  first.suggestions = {"Ada"};
  EXPECT_EQ(shown_chip_count(first), 1u);
  // The suggestions of ui were cleared further up, so it has no chips to show.
  EXPECT_EQ(shown_chip_count(ui), 0u);
}

}  // namespace
}  // namespace zavrin
