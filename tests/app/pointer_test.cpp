// The left button on the drawn window: click counting, what a press does at once,
// the release action of every place kind, the save button, Undo, the banner, the
// suggestion chips, the name prompt's Continue and the cover chooser.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/banner_offer.h"
#include "app/fields.h"
#include "app/lifecycle.h"
#include "app/loop.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "app/selection.h"
#include "input_fixture.h"
#include "memory/name_memory.h"

namespace zavrin::testing {
namespace {

// Adds whole clicks to the input fixture. A press and a release are separate steps in the app,
// linked by press_consumed, and the helpers below keep their order.
class Pointer : public InputTest {
 public:
  // Press and release at (x, y) over the given regions, as the event loop does.
  void click(const std::vector<HitRegion>& regions, double x, double y) {
    app().hit_regions = regions;
    app().pointer_x = x;
    app().pointer_y = y;
    // The result has to be stored, because release_pointer reads it: a press that was dealt with
    // at once must not set off a second action when the button comes up.
    app().press_consumed = press_place(app(), hit_test(regions, x, y));
    release_pointer(app());
  }
  // One region of 100 by 100 with the pointer in its middle, so press and release both land on the
  // given place.
  void click_place(Place p) { click({HitRegion{0, 0, 100, 100, p}}, 50, 50); }
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the next line reads it. An existing file is replaced.
  void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

// A press continues the run only if it is near the last one in both directions and soon enough
// after it; otherwise the count starts again at 1.
TEST_F(Pointer, ClickCounting) {
  struct Case {
    const char* what;
    std::uint8_t before;
    double dx, dy;
    std::uint64_t after_ms;
    std::uint8_t count;
  };
  // Both limits are exclusive: 4 px or 500 ms already starts a new run. Each direction is judged
  // alone, so 3.9 across and 3.9 down still counts, although that is about 5.5 px on the diagonal.
  // The count has eight bits and stays at 255, since wrapping round would turn a long run into a
  // count of 0.
  const std::vector<Case> cases = {
      {"3 px apart within 499 ms", 1, 3, 3, 499, 2},
      {"a third press", 2, -3.9, 3.9, 100, 3},
      {"exactly 4 px across", 1, 4, 0, 100, 1},
      {"exactly 4 px down", 1, 0, -4, 100, 1},
      {"500 ms later", 1, 0, 0, 500, 1},
      {"a long run stays at 255", 255, 0, 0, 10, 255},
      {"and reaches it", 254, 0, 0, 10, 255},
  };
  for (const auto& c : cases) {
    app().last_press_at = clock_now();
    app().last_press_x = 100;
    app().last_press_y = 200;
    app().press_count = c.before;
    advance_ms(c.after_ms);
    EXPECT_EQ(count_press(app(), 100 + c.dx, 200 + c.dy), c.count) << c.what;
    // Position and time move to the newest press even when the run starts over, so the next press
    // is measured from here.
    EXPECT_EQ(app().last_press_x, 100 + c.dx) << c.what;
    EXPECT_EQ(app().last_press_at, clock_now()) << c.what;
  }
}

// Sends a full click to each place and then tests the app's state with the case's own check. An
// empty setup means that the state after the common reset is enough.
TEST_F(Pointer, ReleaseActionOfEachPlace) {
  struct Case {
    const char* what;
    std::function<void(App&)> setup;
    Place place;
    std::function<bool(const App&)> done;
  };
  const std::vector<Case> cases = {
      {"New release closes the release", {}, Place::of(PlaceKind::NewRelease),
       [](const App& a) { return !a.ui.release && a.ui.screen == Screen::Empty; }},
      {"the header selects the header", {}, Place::of(PlaceKind::ReleaseHeader),
       [](const App& a) { return a.ui.selection.is(Selection::Header); }},
      {"the selected header unselects", [](App& a) { a.ui.selection = Selection::header(); }, Place::of(PlaceKind::ReleaseHeader),
       [](const App& a) { return a.ui.selection.is(Selection::None); }},
      {"a track row selects its track", {}, Place::of(PlaceKind::Track, 0, 2),
       [](const App& a) { return a.ui.selection == Selection::one(2); }},
      {"a shift click adds a track",
       [](App& a) {
         // Shift adds just the clicked track: with 1 selected, a click on 3 gives 1 and 3, without
         // the 2 between them.
         a.ui.selection = Selection::one(1);
         a.modifiers.shift = true;
       },
       Place::of(PlaceKind::Track, 0, 3), [](const App& a) { return a.ui.selection == Selection::many({1, 3}); }},
      {"Looks right clears the order check", [](App& a) { a.ui.order_check = true; }, Place::of(PlaceKind::OrderOk),
       [](const App& a) { return !a.ui.order_check; }},
      {"the explicit switch", [](App& a) { a.ui.selection = Selection::one(2); }, Place::of(PlaceKind::Explicit),
       [](const App& a) { return a.ui.release->tracks[1].explicit_; }},
      {"the explicit switch turns Saved into Save",
       [](App& a) {
         // An edit after a finished save means the files no longer match the release, so the saved
         // state has to go.
         a.ui.selection = Selection::one(2);
         a.ui.save_run = SaveRun::done();
       },
       Place::of(PlaceKind::Explicit), [](const App& a) { return a.ui.save_run.kind == SaveRun::None; }},
      {"the explicit switch needs one track", [](App& a) { a.ui.selection = Selection::many({1, 2}); },
       Place::of(PlaceKind::Explicit), [](const App& a) { return !a.ui.release->tracks[0].explicit_; }},
      {"More details", {}, Place::of(PlaceKind::MoreDetails), [](const App& a) { return a.ui.more_details; }},
      {"the banner's close mark", [](App& a) { a.ui.banner = Banner{"Genre", "Pop", {}, Role::Genre}; },
       Place::of(PlaceKind::BannerX), [](const App& a) { return !a.ui.banner; }},
      {"the menu button opens the menu without a highlight", [](App& a) { a.ui.menu_highlight = 2; },
       Place::of(PlaceKind::Menu), [](const App& a) { return a.ui.menu_open && !a.ui.menu_highlight; }},
      {"a click beside the menu closes it", [](App& a) { a.ui.menu_open = true; }, Place::of(PlaceKind::MenuCatch),
       [](const App& a) { return !a.ui.menu_open; }},
      {"the last menu item is About", [](App& a) { a.ui.menu_open = true; }, Place::of(PlaceKind::MenuItem, 4),
       [](const App& a) { return !a.ui.menu_open && a.ui.sheet == SheetKind::About; }},
      {"a menu index past the items does nothing", [](App& a) { a.ui.menu_open = true; },
       Place::of(PlaceKind::MenuItem, 5), [](const App& a) { return !a.ui.menu_open && a.ui.sheet == SheetKind::None; }},
      {"the sheet's close mark", [](App& a) { a.ui.sheet = SheetKind::About; }, Place::of_sheet_button(SheetButton::Close),
       [](const App& a) { return a.ui.sheet == SheetKind::None; }},
      {"a click beside everything leaves the field",
       [](App& a) { commit_focus(a, FieldId::ReleaseTitle); }, Place{},
       [](const App& a) { return !a.ui.focus; }},
      {"the list background keeps nothing focused",
       [](App& a) { commit_focus(a, FieldId::ReleaseYear); }, Place::of(PlaceKind::List),
       [](const App& a) { return !a.ui.focus && a.ui.release->year == "2024"; }},
  };
  // All cases share one app, so whatever an earlier one may have left behind is reset first. The
  // setup runs after the reset and therefore has the last word.
  for (const auto& c : cases) {
    open_three();
    app().ui.selection = Selection::none();
    app().ui.sheet = SheetKind::None;
    app().ui.menu_open = false;
    app().ui.more_details = false;
    app().modifiers = {};
    if (c.setup) c.setup(app());
    // Every click lands on the same spot, so without this pause the presses would add up to double
    // and triple clicks.
    advance_ms(1000);  // no double click
    click_place(c.place);
    EXPECT_TRUE(c.done(app())) << c.what;
  }
}

// The action on release goes by where the button comes up, not by where it went down, unless the
// press was already consumed. Pressing on one place and releasing on another shows both sides of
// that rule.
TEST_F(Pointer, APressOnAChipIsConsumedAndAPressOnTheSaveButtonIsNot) {
  open_three();
  app().ui.toast = Toast{"Fixed 2 things", clock_now(), true};
  // The copy holds only track 9, so the track order tells at a glance whether Undo ran.
  app().undo_release = release_of({track(9, "/m/09.wav")});
  app().ui.suggestions = {"Ann"};
  const std::vector<HitRegion> regions = {HitRegion{0, 0, 50, 50, Place::of(PlaceKind::Chip, 0)},
                                          HitRegion{100, 0, 150, 50, Place::of(PlaceKind::Undo)},
                                          HitRegion{200, 0, 250, 50, Place::of(PlaceKind::SaveButton)}};
  app().hit_regions = regions;
  // Pressed on the chip, released on Undo: the press was consumed.
  app().pointer_x = 10;
  app().pointer_y = 10;
  app().press_consumed = press_place(app(), hit_test(regions, 10, 10));
  EXPECT_TRUE(app().press_consumed);
  app().pointer_x = 120;
  // The pointer is over Undo, but the press was consumed by the chip: nothing is undone. The flag
  // is cleared all the same, or the next click would be swallowed too.
  release_pointer(app());
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_FALSE(app().press_consumed);
  // Pressed on the save button, released on Undo: Undo.
  app().pointer_x = 220;
  app().press_consumed = press_place(app(), hit_test(regions, 220, 10));
  EXPECT_FALSE(app().press_consumed);
  app().pointer_x = 120;
  // This press was left open by the save button, so the release counts for the place under the
  // pointer now: Undo runs and no save starts.
  release_pointer(app());
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{9}));
  EXPECT_TRUE(started_.empty()) << "the save did not start";
}

TEST_F(Pointer, APressOnAFieldFocusesItAndCountsTheClicks) {
  open_three();
  app().ui.selection = Selection::header();
  app().pointer_x = app().pointer_y = 50;
  // A field's place carries the number of its FieldId. The press focuses the field at once,
  // without waiting for the release.
  EXPECT_TRUE(press_place(app(), Place::of(PlaceKind::Field, static_cast<std::uint8_t>(FieldId::ReleaseLabel))));
  EXPECT_EQ(app().ui.focus, FieldId::ReleaseLabel);
  EXPECT_EQ(app().press_count, 1);
  EXPECT_TRUE(press_place(app(), Place::of(PlaceKind::Field, 99))) << "no such field: consumed, nothing focused anew";
  EXPECT_EQ(app().ui.focus, FieldId::ReleaseLabel);
  EXPECT_EQ(app().press_count, 2) << "every press counts, whatever its place";
  // Set before the field gets the focus, so that the edit text has something to select.
  app().ui.release->title = "Glass Hours";
  commit_focus(app(), FieldId::ReleaseTitle);
  // The third press on the same spot with no time gone by. The selection runs from the anchor at 0
  // to the caret at the end of the text.
  press_place(app(), Place::of(PlaceKind::Field, static_cast<std::uint8_t>(FieldId::ReleaseTitle)));
  EXPECT_EQ(app().press_count, 3);
  EXPECT_EQ(app().ui.edit.anchor, 0u) << "a third press selects everything";
  EXPECT_EQ(app().ui.edit.caret, app().ui.edit.text.size());
  EXPECT_FALSE(press_place(app(), Place::of(PlaceKind::MoreDetails))) << "release kinds are not consumed";
}

// The same button does different things depending on what stands in the way of the save: it
// reveals fixes, leads to the field that needs an entry, saves everything, repeats the failed
// songs or does nothing.
TEST_F(Pointer, SaveButtonByStatus) {
  struct Case {
    const char* what;
    std::function<void(Release&)> setup;
    std::function<void(Pointer&)> check;
    // Most cases start with no save done, so only those that need another state name it.
    SaveRun before = SaveRun::none();
  };
  const std::vector<Case> cases = {
      {"fixes pending: revealed 140 ms on, no toast",
       [](Release& r) { r.tracks[1].fix = TrackFix{"Two", "", "", std::nullopt, false}; },
       [](Pointer& t) {
         // One pending fix gives two entries: the reveal of that track and a closing FixesDone.
         // Its flag of 0 is what keeps the toast away. ASSERT guards the index accesses below.
         ASSERT_EQ(t.app().schedule.size(), 2u);
         EXPECT_EQ(t.app().schedule[0].kind, ActionKind::RevealTrackFix);
         EXPECT_EQ(t.app().schedule[0].due.millis_since(t.clock_now()), 140u);
         EXPECT_EQ(t.app().schedule[1].kind, ActionKind::FixesDone);
         EXPECT_EQ(t.app().schedule[1].flag, 0);
       }},
      {"no artist: the header's artist field", [](Release& r) { r.artist.clear(); },
       [](Pointer& t) {
         EXPECT_TRUE(t.app().ui.selection.is(Selection::Header));
         EXPECT_EQ(t.app().ui.focus, FieldId::ReleaseArtist);
       }},
      {"a missing title: that track's title",
       [](Release& r) {
         // The flag and the empty title go together, as for a track that came without a title.
         r.tracks[2].title_missing = true;
         r.tracks[2].title.clear();
       },
       [](Pointer& t) {
         EXPECT_EQ(t.app().ui.selection, Selection::one(3));
         EXPECT_EQ(t.app().ui.focus, FieldId::TrackTitle);
       }},
      {"unsaved: every song is saved", {},
       [](Pointer& t) {
         EXPECT_EQ(t.app().ui.save_run, SaveRun::run(0, 3));
         EXPECT_EQ(t.started_.size(), 1u);
       }},
      {"two failed: those two again",
       [](Release& r) { r.tracks[0].save_error = r.tracks[2].save_error = "x"; },
       [](Pointer& t) { EXPECT_EQ(t.app().ui.save_run, SaveRun::run(0, 2)); }, SaveRun::done()},
      {"saving: nothing", {}, [](Pointer& t) { EXPECT_TRUE(t.started_.empty()); }, SaveRun::run(1, 3)},
  };
  for (const auto& c : cases) {
    // Some cases start a save whose end is never delivered. Without clearing the in-flight flag
    // the following cases would be refused as Running, and without clearing the starts and the
    // schedule their counts would include older ones.
    started_.clear();
    app().schedule.clear();
    app().save_in_flight = false;
    open_three();
    // Set after the new release is open and before the case's setup, so that opening cannot
    // overwrite it.
    app().ui.save_run = c.before;
    app().ui.selection = Selection::none();
    if (c.setup) c.setup(*app().ui.release);
    SCOPED_TRACE(c.what);
    // Calls the release action directly, so neither click counting nor press handling plays a
    // part.
    perform_place_action(app(), Place::of(PlaceKind::SaveButton));
    c.check(*this);
  }
}

// Undo depends on the toast as well as on the copy: a copy alone restores nothing unless a toast
// that offers Undo is showing.
TEST_F(Pointer, UndoSwapsTheCopyBackOnlyFromAToastThatOffersIt) {
  open_three();
  // Track 3 is missing from the copy made on the next line, so a selection kept after the swap
  // would point at a track that is gone.
  app().ui.selection = Selection::one(3);
  app().undo_release = release_of({track(1, "/m/01 One.wav", "One")});
  app().ui.toast = Toast{"Saved", clock_now(), false};
  perform_place_action(app(), Place::of(PlaceKind::Undo));
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3})) << "a toast without Undo only goes away";
  EXPECT_FALSE(app().ui.toast);
  perform_place_action(app(), Place::of(PlaceKind::Undo));  // no toast any more
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3}));

  app().ui.toast = Toast{"Fixed 1 thing", clock_now(), true};
  app().ui.save_run = SaveRun::done();
  // Stands for work still waiting on the release that is about to be swapped out. Run later, it
  // would act on the restored one, so Undo has to drop it.
  schedule_action(app(), 500, ActionKind::ApplyGenre);
  perform_place_action(app(), Place::of(PlaceKind::Undo));
  EXPECT_EQ(order(), (std::vector<std::uint32_t>{1}));
  ASSERT_TRUE(app().undo_release);
  // The two releases change places: the copy becomes the release, and the three tracks that were
  // showing become the copy.
  EXPECT_EQ(app().undo_release->tracks.size(), 3u) << "the undone release can come back";
  EXPECT_EQ(app().ui.save_run.kind, SaveRun::None);
  EXPECT_TRUE(app().schedule.empty());
  EXPECT_TRUE(app().ui.selection.is(Selection::None)) << "track 3 is not in the restored release";
  EXPECT_FALSE(app().ui.toast) << "no toast offers the undo of the undo";
}

// Undo and other steps wipe the schedule while a toast or banner is on screen. Neither may stay
// for good because of that, nor go early: the banner lasts 10 s and the toast 6 s, each counted
// from its own shown_at.
TEST_F(Pointer, AfterUndoTheToastAndBannerShowingStillHideAtTheirTime) {
  open_three();
  app().ui.release->tracks[1].genre = "Jazz";
  offer_banner(app(), app().ui.release->tracks[1], Role::Genre);
  ASSERT_TRUE(app().ui.banner);
  const Instant banner_at = app().ui.banner->shown_at;
  LoopControl loop;
  // The target is a point in time after the banner appeared, not a length, so calls with 3000 and
  // then 4000 add only one second.
  const auto run_until = [&](std::uint64_t ms_after_banner) {
    while (clock_now().millis_since(banner_at) < ms_after_banner) {
      advance_ms(10);
      about_to_wait(app(), loop);
    }
  };
  run_until(3000);
  app().undo_release = clone_release(*app().ui.release);
  show_toast(app(), "Fixed 1 thing", true);
  run_until(4000);
  ASSERT_TRUE(app().ui.toast);
  // An Undo drops every scheduled action; the Undo toast goes, the banner stays.
  perform_place_action(app(), Place::of(PlaceKind::Undo));
  EXPECT_FALSE(app().ui.toast);
  ASSERT_TRUE(app().ui.banner);
  run_until(6000);
  show_toast(app(), "Left out 1 file Zavrin can’t read", false);  // a toast of its own after the Undo
  const Instant toast_at = app().ui.toast->shown_at;
  // The banner is now 6 s old and the toast new. Both still have to vanish on time after this
  // wipe.
  clear_schedule(app());  // and another schedule wipe while both show
  run_until(9990);
  EXPECT_TRUE(app().ui.banner) << "not before its 10 s";
  run_until(10050);
  EXPECT_FALSE(app().ui.banner) << "hidden at its 10 s";
  // Counts from the toast, which appeared about 6 s after the banner: its 5990 ms fall at about
  // 11990 ms on the banner's scale.
  while (clock_now().millis_since(toast_at) < 5990) {
    advance_ms(10);
    about_to_wait(app(), loop);
  }
  EXPECT_TRUE(app().ui.toast);
  advance_ms(60);
  about_to_wait(app(), loop);
  EXPECT_FALSE(app().ui.toast) << "hidden at its 6 s";
}

// A banner's value is spread in one of two ways. A genre goes to the release, and the tracks' own
// entries are blanked; writers are written into every track.
TEST_F(Pointer, TheBannerAppliesItsValueToEveryTrack) {
  open_three();
  app().ui.release->genre = "Rock";
  // A genre of its own makes this track differ from the release. It must be cleared, since an
  // empty genre is what lets a track follow the release.
  app().ui.release->tracks[0].genre = "Pop";
  app().ui.banner = Banner{"Genre", "Pop", clock_now(), Role::Genre};
  perform_place_action(app(), Place::of(PlaceKind::BannerApply));
  EXPECT_EQ(app().ui.release->genre, "Pop");
  for (const Track& t : app().ui.release->tracks) EXPECT_EQ(t.genre, "") << "every track follows the release";
  ASSERT_TRUE(app().ui.toast);
  EXPECT_EQ(app().ui.toast->text, "Genre on all 3 tracks");
  EXPECT_TRUE(app().ui.toast->with_undo);
  ASSERT_TRUE(app().undo_release);
  // The copy was taken before the change, so it still holds the old genre.
  EXPECT_EQ(app().undo_release->genre, "Rock");
  EXPECT_FALSE(app().ui.banner);

  app().ui.banner = Banner{"Writers", "Ann Berg", clock_now(), Role::Writers};
  perform_place_action(app(), Place::of(PlaceKind::BannerApply));
  for (const Track& t : app().ui.release->tracks) EXPECT_EQ(t.writers, "Ann Berg");
  EXPECT_EQ(app().ui.toast->text, "Writers on all 3 tracks");
  // The second banner replaced the undo copy with a newer one, so this takes back the writers
  // only.
  perform_place_action(app(), Place::of(PlaceKind::Undo));
  for (const Track& t : app().ui.release->tracks) EXPECT_EQ(t.writers, "");
}

// Trimming goes beyond ASCII blanks: the wide space U+3000 alone counts as no name, and the
// no-break space U+00A0 is cut from the end of the second one.
TEST_F(Pointer, ContinueRemembersTheTrimmedName) {
  app().ui.first_name = " \u3000 ";
  perform_place_action(app(), Place::of(PlaceKind::Continue));
  EXPECT_EQ(app().ui.screen, Screen::First) << "only spaces";
  app().ui.first_name = "  Mira Lune\u00a0";
  perform_place_action(app(), Place::of(PlaceKind::Continue));
  EXPECT_EQ(app().ui.screen, Screen::Empty);
  EXPECT_FALSE(app().ui.focus);
  EXPECT_TRUE(app().ui.suggestions.empty());
  // Read back from disk, not from the app, to show that the name was written. It also becomes the
  // first entry among the past artists.
  const NameMemory stored = load_memory(app().app_data);
  EXPECT_EQ(memory_me(stored), "Mira Lune");
  EXPECT_EQ(past_names(stored, PastList::Artists), (std::vector<std::string>{"Mira Lune"}));
}

// What a chip does depends on the field in use: it fills the name prompt, completes the last name
// of a list, or replaces a genre. Its close mark makes the app forget the name instead.
TEST_F(Pointer, ChipsUseAndForgetNames) {
  // The name prompt: the chip's name fills the field.
  app().ui.suggestions = {"Ann", "Bob"};
  // No field has the focus, so the press must set it itself and place the caret after the three
  // letters of "Bob".
  app().ui.focus.reset();
  press_place(app(), Place::of(PlaceKind::Chip, 1));
  EXPECT_EQ(app().ui.first_name, "Bob");
  EXPECT_EQ(app().ui.edit.text, "Bob");
  EXPECT_EQ(app().ui.edit.caret, 3u);
  EXPECT_EQ(app().ui.focus, FieldId::FirstScreenName);
  EXPECT_TRUE(press_place(app(), Place::of(PlaceKind::Chip, 7))) << "out of range: consumed, nothing else";

  // A list field adds the name after the finished ones.
  open_three();
  app().ui.selection = Selection::one(2);
  commit_focus(app(), FieldId::TrackWriters);
  // "Cy" is finished by its comma, while "Bo" is still being typed. The chip replaces only that
  // last piece, which gives "Cy, Bob Smith", and the field keeps the focus for further names.
  app().ui.edit = new_edit_field("Cy, Bo");
  app().ui.suggestions = {"Bob Smith"};
  press_place(app(), Place::of(PlaceKind::Chip, 0));
  EXPECT_EQ(app().ui.release->tracks[1].writers, "Cy, Bob Smith");
  EXPECT_EQ(app().ui.focus, FieldId::TrackWriters);

  // A genre replaces the text and leaves the field.
  commit_focus(app(), FieldId::TrackGenre);
  app().ui.suggestions = {"Hip-Hop/Rap"};
  press_place(app(), Place::of(PlaceKind::Chip, 0));
  EXPECT_EQ(app().ui.release->tracks[1].genre, "Hip-Hop/Rap");
  EXPECT_FALSE(app().ui.focus);

  // Forgetting a name.
  set_memory_me(app().memory, "ann");
  // The user's own name is stored as "ann" and the chip reads "Ann". Forgetting ignores the case,
  // so the own name goes as well as the entry among the people.
  add_people(app().memory, {"Ann", "Cy"});
  app().ui.suggestions = {"Ann"};
  EXPECT_TRUE(press_place(app(), Place::of(PlaceKind::ChipX, 0)));
  EXPECT_EQ(memory_me(app().memory), "");
  EXPECT_EQ(people_names(app().memory), (std::vector<std::string>{"Cy"}));
  EXPECT_EQ(app().removed_names, (std::vector<std::string>{"Ann"}));
  // The loss is written to disk at once; otherwise the name would come back at the next start.
  EXPECT_EQ(people_names(load_memory(app().app_data)), (std::vector<std::string>{"Cy"}));
}

// Taking the suggestion also clears title_missing, which would go on blocking the save if it
// stayed set, and it leaves no field focused.
TEST_F(Pointer, TheTitleSuggestionBecomesTheTitle) {
  open_three();
  Track& t = app().ui.release->tracks[2];
  t.title.clear();
  t.title_missing = true;
  t.title_suggestion = "Three Days";
  app().ui.selection = Selection::one(3);
  EXPECT_TRUE(press_place(app(), Place::of(PlaceKind::TitleSuggestion)));
  EXPECT_EQ(app().ui.release->tracks[2].title, "Three Days");
  EXPECT_FALSE(app().ui.release->tracks[2].title_missing);
  EXPECT_FALSE(app().ui.focus);
}

// The fixture answers each dialog with chosen_ and records the request in asked_, so the test can
// check both what was asked and what the app did with the answer.
TEST_F(Pointer, DialogsOfThePlaces) {
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  chosen_ = std::vector<std::filesystem::path>{"/m/a", "/m/b"};
  perform_place_action(app(), Place::of(PlaceKind::ChooseFiles));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, "Choose your release");
  EXPECT_TRUE(asked_[0].folders);
  EXPECT_TRUE(asked_[0].several);
  EXPECT_EQ(asked_[0].extensions, "wav,wave,aif,aiff,aifc,flac,mp3,m4a");
  EXPECT_EQ(app().ui.busy, std::optional<std::string>("Reading the files"));
  // The busy text of the first choice is still set, so the second request must stop before any
  // dialog opens.
  perform_place_action(app(), Place::of(PlaceKind::ChooseFiles));
  EXPECT_EQ(asked_.size(), 1u) << "no dialog while a read runs";

  // No read result is delivered in this test, so the busy text is taken away by hand.
  app().ui.busy.reset();
  open_three();
  chosen_ = std::vector<std::filesystem::path>{"/m/04.wav"};
  perform_place_action(app(), Place::of(PlaceKind::AddTracks));
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1].title, "Add tracks");
  EXPECT_FALSE(asked_[1].folders);
  EXPECT_TRUE(asked_[1].several);
  EXPECT_TRUE(app().adding_tracks);

  // An empty optional is the answer of a cancelled dialog. The app takes it quietly, without a
  // toast.
  chosen_.reset();  // cancelled
  perform_place_action(app(), Place::of(PlaceKind::AddCover));
  ASSERT_EQ(asked_.size(), 3u);
  EXPECT_EQ(asked_[2].title, "Choose a cover");
  EXPECT_FALSE(asked_[2].several);
  EXPECT_EQ(asked_[2].extensions, "jpg,jpeg,png");
  EXPECT_FALSE(app().ui.toast);
}

// The size is judged before the content, and its limit is inclusive: 20,000,000 bytes pass, one
// more does not. After that the first bytes decide, whatever the file is called.
TEST_F(Pointer, CoverFileChecks) {
  struct Case {
    const char* what;
    std::string head;
    std::uint64_t size;  // the file is made this long (sparse after the head)
    const char* toast;   // nullptr: accepted
  };
  const std::vector<Case> cases = {
      {"exactly 20,000,000 bytes", "\xFF\xD8", 20'000'000, nullptr},
      {"20,000,001 bytes", "\xFF\xD8", 20'000'001, "That picture is over 20 MB."},
      {"a huge file is refused unread", "\xFF\xD8", 64ull << 30, "That picture is over 20 MB."},
      {"a PNG", "\x89PNG", 100, nullptr},
      {"a GIF", "GIF89a", 100, "That isn’t a JPEG or PNG."},
      {"one byte", "\xFF", 1, "That isn’t a JPEG or PNG."},
      {"empty", "", 0, "That isn’t a JPEG or PNG."},
  };
  for (const auto& c : cases) {
    // All cases use one path. Writing the head replaces the previous file, so nothing of an
    // earlier case remains.
    const auto path = dir_ / "cover";
    write(path, c.head);
    // Extends the file without filling it, so even the case of 64 GiB costs next to no disk space.
    // A check that read the picture before looking at its size would try to load all of that.
    std::filesystem::resize_file(path, c.size);
    auto read = read_cover_file(path);
    if (c.toast) {
      ASSERT_FALSE(read.ok()) << c.what;
      EXPECT_EQ(read.error(), c.toast) << c.what;
    } else {
      ASSERT_TRUE(read.ok()) << c.what;
      EXPECT_EQ(read->size(), c.size) << c.what;
    }
  }
  EXPECT_EQ(read_cover_file(dir_ / "missing").error(), "That picture can’t be read.");
  EXPECT_EQ(read_cover_file(dir_).error(), "That picture can’t be read.") << "a folder";
}

// The cover is taken over at once, still as CMYK, and converted later. Until then it blocks a
// save, and the toast already speaks of the conversion.
TEST_F(Pointer, ACmykCoverIsConvertedAfterwards) {
  open_three();
  app().ui.save_run = SaveRun::done();
  // A JPEG whose frame header declares four components, 2 × 3 pixels.
  const std::string cmyk("\xFF\xD8\xFF\xC0\x00\x14\x08\x00\x03\x00\x02\x04"
                         "\x01\x11\x00\x02\x11\x00\x03\x11\x00\x04\x11\x00\xFF\xD9",
                         26);
  // The byte string was given its length of 26 explicitly, because it contains zero bytes and a
  // plain C string would end at the first of them.
  write(dir_ / "cmyk.jpg", cmyk);
  chosen_ = std::vector<std::filesystem::path>{dir_ / "cmyk.jpg"};
  perform_place_action(app(), Place::of(PlaceKind::CoverArea));
  ASSERT_TRUE(app().ui.release->cover);
  const ReleaseCover& cover = *app().ui.release->cover;
  EXPECT_TRUE(cover.cmyk);
  EXPECT_EQ(cover.mime, "image/jpeg");
  EXPECT_EQ(cover.size, (PictureSize{2, 3}));
  // The bytes are still the original ones at this point, since the conversion is only scheduled,
  // 300 ms ahead.
  EXPECT_EQ(cover.bytes->size(), cmyk.size());
  EXPECT_EQ(app().ui.save_run.kind, SaveRun::None);
  ASSERT_TRUE(app().ui.toast);
  EXPECT_EQ(app().ui.toast->text, "Cover converted to RGB");
  ASSERT_FALSE(app().schedule.empty());
  EXPECT_EQ(app().schedule[0].kind, ActionKind::ConvertCover);
  EXPECT_EQ(app().schedule[0].due.millis_since(clock_now()), 300u);

  // Copied as a value: `cover` refers to the place inside the release, so after a replacement it
  // would show the new id, and the comparison at the end would prove nothing.
  const std::uint64_t first_id = cover.cover_id;
  write(dir_ / "big.gif", "GIF89a");
  // A refused picture must leave the cover already there untouched; only the toast changes.
  chosen_ = std::vector<std::filesystem::path>{dir_ / "big.gif"};
  perform_place_action(app(), Place::of(PlaceKind::AddCover));
  EXPECT_EQ(app().ui.toast->text, "That isn’t a JPEG or PNG.");
  EXPECT_EQ(app().ui.release->cover->cover_id, first_id) << "the cover stays";
}

}  // namespace
}  // namespace zavrin::testing
