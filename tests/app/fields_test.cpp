// Fields of the release screen: what typing writes into the release, what leaving a
// field commits (per field), the offer to use a value on every track, several
// selected tracks at once ("Mixed"), the Tab order per screen, and typed text as the
// window delivers it (AltGr, dead keys, input methods, Control chords).
#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

#include "app/role_on_selection.h"
#include "app/actions.h"
#include "app/field_numbers.h"
#include "app/fields.h"
#include "app/loop.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "app/selection.h"
#include "widgets/save_label.h"
#include "app/edit_key.h"
#include "shell_fixture.h"
#include "util/utf8.h"
#include "support/temp_dir.h"

namespace zavrin::testing {
namespace {

class Fields : public ShellTest {
 public:
  // Three tracks of "Ann"'s release, the second one selected.
  void open_three() {
    Release r = release_of({track(1, "/m/01 One.wav", "One"), track(2, "/m/02 Two.wav", "Two"),
                            track(3, "/m/03 Three.wav", "Three")});
    r.genre = "Pop";
    open_release(std::move(r));
    app().ui.selection = Selection::one(2);
  }
  Track& t(std::uint32_t id) { return *track_with_id(app(), id); }

  // A key press as the keyboard handler hands it to the focused field.
  bool key(std::string_view k, Modifiers m = {}) {
    app().modifiers = m;
    return edit_key(app(), *app().ui.focus, k, "");
  }
  // Text as the window delivers it, through the event loop.
  void text(std::string s) {
    LoopEvent e;
    e.kind = LoopEvent::TextInput;
    e.text = std::move(s);
    LoopState loop;
    on_window_event(app(), loop, e);
  }
  // Typing: each character's key press (which types nothing itself), then its text.
  void type(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t start = i;
      utf8::next(s, i);
      const std::string c(s.substr(start, i - start));
      EXPECT_FALSE(key(c));
      text(c);
    }
  }
  void focus(std::optional<FieldId> f) { commit_focus(app(), f); }
  void clear_field() {
    key("a", Modifiers{false, true, false, false});
    key("Backspace");
  }
  static constexpr Modifiers shift{true, false, false, false};
  static constexpr Modifiers control{false, true, false, false};
};

TEST_F(Fields, TypingWritesEveryKeystrokeIntoTheRelease) {
  open_three();
  app().ui.save_run = SaveRun::done();
  focus(FieldId::TrackTitle);
  EXPECT_EQ(app().ui.edit.text, "Two");
  type("!");
  EXPECT_EQ(t(2).title, "Two!");
  EXPECT_EQ(app().ui.save_run, SaveRun::none()) << "a change after a save offers to save again";
  EXPECT_TRUE(app().edited_since_focus);
  EXPECT_TRUE(app().keep_caret_visible);

  // The track follows the release artist again once the text equals it.
  focus(FieldId::TrackArtist);
  EXPECT_EQ(app().ui.edit.text, "Ann") << "an empty track artist loads the release artist";
  clear_field();
  type("Bob");
  EXPECT_EQ(t(2).artist, "Bob");
  clear_field();
  type("Ann ");
  EXPECT_EQ(t(2).artist, "") << "the release artist and a space";
  focus(std::nullopt);
  EXPECT_EQ(t(2).artist, "");

  focus(FieldId::TrackArtist);
  clear_field();
  type(" Bob ");
  focus(std::nullopt);
  EXPECT_EQ(t(2).artist, " Bob ") << "leaving the track artist does not trim it";

  focus(FieldId::TrackGenre);
  EXPECT_EQ(app().ui.edit.text, "Pop");
  clear_field();
  type("Rock");
  EXPECT_EQ(t(2).genre, "Rock");

  Selection header = Selection::header();
  set_selection(app(), header);
  const std::pair<FieldId, std::string Release::*> header_fields[] = {
      {FieldId::ReleaseTitle, &Release::title}, {FieldId::ReleaseYear, &Release::year}, {FieldId::ReleaseGenre, &Release::genre},
      {FieldId::ReleaseLabel, &Release::label},    {FieldId::ReleaseUpc, &Release::upc}};
  for (const auto& [field, member] : header_fields) {
    focus(field);
    clear_field();
    type("x ");
    EXPECT_EQ(app().ui.release.value().*member, "x ") << static_cast<int>(field);
  }
}

TEST_F(Fields, NumberFieldsParseWhatIsTyped) {
  struct Case {
    const char* text;
    std::int32_t number, total;
  } numbers[] = {{"7", 7, 0},   {"0 of 12", 0, 0}, {"1200", 999, 0}, {"12 of 99999999999", 12, 0},
                 {"3 of 12", 3, 12}, {"3/12", 3, 12}, {"03-12", 3, 12}, {"no", 0, 0}, {"5 of 1000", 5, 999}};
  open_three();
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.text);
    focus(FieldId::TrackNumber);
    clear_field();
    type(c.text);
    EXPECT_EQ(t(2).track_no, c.number);
    EXPECT_EQ(t(2).track_total, c.total);
    focus(std::nullopt);
  }
  t(2).track_no = 4;
  t(2).track_total = 9;
  focus(FieldId::TrackNumber);
  EXPECT_EQ(app().ui.edit.text, "4 of 9");

  struct Disc {
    const char* text;
    std::int32_t discs;
  } discs[] = {{" 2 discs", 2}, {"12", 9}, {"x", 1}, {"0", 1}, {"99999999999", 1}, {"3", 3}};
  set_selection(app(), Selection::header());
  for (const Disc& d : discs) {
    SCOPED_TRACE(d.text);
    focus(FieldId::ReleaseDiscs);
    clear_field();
    type(d.text);
    EXPECT_EQ(app().ui.release->discs, d.discs);
  }
  app().ui.release->discs = 0;
  focus(FieldId::ReleaseTitle);
  focus(FieldId::ReleaseDiscs);
  EXPECT_EQ(app().ui.edit.text, "1") << "a count of 0 shows as 1";

  EXPECT_EQ(track_number_text(0, 5), "");
  EXPECT_EQ(track_number_text(3, 0), "3");
  EXPECT_EQ(track_number_text(3, 12), "3 of 12");
}

TEST_F(Fields, TheIsrcIsShownInCapitalsAsItIsTyped) {
  open_three();
  focus(FieldId::TrackIsrc);
  type("gb");
  EXPECT_EQ(app().ui.edit.text, "GB");
  EXPECT_EQ(t(2).isrc, "GB");
  // "ß" becomes two letters: the caret stays after them and on a boundary.
  type("ß");
  EXPECT_EQ(app().ui.edit.text, "GBSS");
  EXPECT_EQ(app().ui.edit.caret, 4u);
  key("Home");
  key("Right");
  type("ß");
  EXPECT_EQ(app().ui.edit.text, "GSSBSS");
  EXPECT_EQ(app().ui.edit.caret, 3u);
  // "ŉ" (two bytes) becomes "ʼN" (three), "ﬀ" (three) becomes "FF" (two): the caret
  // stays right after what was typed.
  key("Home");
  type("ŉ");
  EXPECT_EQ(app().ui.edit.text, "ʼNGSSBSS");
  EXPECT_EQ(app().ui.edit.caret, 3u);
  type("ﬀ");
  EXPECT_EQ(app().ui.edit.text, "ʼNFFGSSBSS");
  EXPECT_EQ(app().ui.edit.caret, 5u);
  // "ı" becomes the shorter "I": the caret may not point past the text.
  key("End");
  type("ı");
  EXPECT_EQ(app().ui.edit.text, "ʼNFFGSSBSSI");
  EXPECT_EQ(app().ui.edit.caret, 12u);
  key("z", control);
  EXPECT_TRUE(utf8::is_boundary(app().ui.edit.text, app().ui.edit.caret));
  EXPECT_LE(app().ui.edit.caret, app().ui.edit.text.size());
  EXPECT_EQ(t(2).isrc, app().ui.edit.text);
}

TEST_F(Fields, LeavingATitleEmptyMakesItMissingAgain) {
  open_three();
  focus(FieldId::TrackTitle);
  clear_field();
  type("   ");
  focus(std::nullopt);
  EXPECT_EQ(t(2).title, "");
  EXPECT_TRUE(t(2).title_missing) << "a cleared title must block the save";
  EXPECT_EQ(t(2).title_suggestion, "Two") << "the title from the file name is offered";
  EXPECT_EQ(release_status(*app().ui.release, app().ui.save_run).kind, ReleaseStatus::MissingTitle);

  // Filling it in lights the row up and moves on to the next missing title.
  t(3).title_missing = true;
  t(3).title = "";
  focus(FieldId::TrackTitle);
  type(" Two again ");
  focus(std::nullopt);
  EXPECT_EQ(t(2).title, "Two again");
  EXPECT_FALSE(t(2).title_missing);
  ASSERT_TRUE(t(2).fix_shown_at.has_value());
  ASSERT_EQ(app().schedule.size(), 1u);
  EXPECT_EQ(app().schedule[0].kind, ActionKind::FocusTrackTitle);
  EXPECT_EQ(app().schedule[0].id, 2u);
  EXPECT_EQ(at_ms(app().schedule[0].due) - at_ms(*t(2).fix_shown_at), 320u);
}

TEST_F(Fields, CommittingTheReleaseArtistLooksForAMissingTitle) {
  open_three();
  set_selection(app(), Selection::header());
  focus(FieldId::ReleaseArtist);
  clear_field();
  type("  Cleo ");
  focus(std::nullopt);
  EXPECT_EQ(app().ui.release->artist, "Cleo");
  EXPECT_TRUE(app().schedule.empty()) << "no title is missing";

  t(1).title_missing = true;
  focus(FieldId::ReleaseArtist);
  focus(std::nullopt);
  ASSERT_EQ(app().schedule.size(), 1u);
  EXPECT_EQ(app().schedule[0].kind, ActionKind::FocusMissingTitle);
}

TEST_F(Fields, PeopleFieldsAreTrimmedAndOfferTheirValueForEveryTrack) {
  open_three();
  t(3).writers = "Ann";
  struct Case {
    const char* name;
    FieldId field;
    const char* typed;
    bool banner;
    const char* label;
  } cases[] = {
      {"writers differ on one other track", FieldId::TrackWriters, " Ann ", true, "Writers"},
      {"producers", FieldId::TrackProducers, "Dee", true, "Producers"},
      {"guest artists never offer", FieldId::TrackFeat, "Eve", false, ""},
      {"an empty value never offers", FieldId::TrackProducers, "  ", false, ""},
      {"genre", FieldId::TrackGenre, "Rock", true, "Genre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().ui.banner.reset();
    focus(c.field);
    clear_field();
    type(c.typed);
    focus(std::nullopt);
    EXPECT_EQ(track_role_field(t(2), role_of_field(c.field).value()), trim_white_space(c.typed));
    ASSERT_EQ(app().ui.banner.has_value(), c.banner);
    if (c.banner) {
      EXPECT_EQ(app().ui.banner->label, c.label);
      EXPECT_EQ(app().ui.banner->value, trim_white_space(c.typed));
      EXPECT_EQ(app().ui.banner->role, role_of_field(c.field));
      const ScheduledAction& hide = app().schedule.back();
      EXPECT_EQ(hide.kind, ActionKind::HideBanner);
      EXPECT_EQ(hide.stamp, app().ui.banner->shown_at);
      EXPECT_EQ(at_ms(hide.due) - at_ms(hide.stamp), 10000u);
    }
  }
  // Every other track holds it already: no banner.
  t(1).writers = "Ann";
  app().ui.banner.reset();
  focus(FieldId::TrackWriters);
  focus(std::nullopt);
  EXPECT_FALSE(app().ui.banner.has_value());
  // A genre that every track follows from the release: no banner.
  t(2).genre = "";
  app().ui.banner.reset();
  focus(FieldId::TrackGenre);
  focus(std::nullopt);
  EXPECT_FALSE(app().ui.banner.has_value());
}

TEST_F(Fields, AReleaseWithOneTrackNeverOffersTheBanner) {
  open_release(release_of({track(1, "/m/a.wav")}));
  app().ui.selection = Selection::one(1);
  focus(FieldId::TrackWriters);
  type("Ann");
  focus(std::nullopt);
  EXPECT_FALSE(app().ui.banner.has_value());
}

TEST_F(Fields, SeveralSelectedTracksShareOneFieldPerRole) {
  open_three();
  t(1).writers = "Ann";
  t(2).writers = "Bob";
  set_selection(app(), Selection::many({3, 1, 2}));
  focus(FieldId::ManyTracksWriters);
  EXPECT_EQ(app().ui.edit.text, "") << "mixed values load an empty text (the view says Mixed)";
  EXPECT_FALSE(common_role_value(selected_tracks(std::as_const(app())), Role::Writers).has_value());
  type("Ann");
  EXPECT_EQ(t(2).writers, "Bob") << "nothing is written while typing";
  focus(std::nullopt);
  for (std::uint32_t id : {1u, 2u, 3u}) EXPECT_EQ(t(id).writers, "Ann");
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "Writers set on 3 tracks");
  EXPECT_TRUE(app().ui.toast->with_undo);
  ASSERT_TRUE(app().undo_release.has_value());
  EXPECT_EQ(app().undo_release->tracks[1].writers, "Bob") << "the Undo copy is the release before";

  // The same value again changes nothing and shows nothing.
  app().ui.toast.reset();
  app().undo_release.reset();
  focus(FieldId::ManyTracksWriters);
  EXPECT_EQ(app().ui.edit.text, "Ann");
  focus(std::nullopt);
  EXPECT_FALSE(app().ui.toast.has_value());
  EXPECT_FALSE(app().undo_release.has_value());
}

TEST_F(Fields, SelectedTracksThatFollowTheReleaseArtistAndGenre) {
  open_three();
  set_selection(app(), Selection::many({1, 2}));
  focus(FieldId::ManyTracksArtist);
  EXPECT_EQ(app().ui.edit.text, "Ann") << "a shared empty artist loads the release artist";
  focus(std::nullopt);
  EXPECT_EQ(t(1).artist, "");
  EXPECT_EQ(t(2).artist, "") << "the tracks keep following the release artist";
  ASSERT_TRUE(app().ui.toast.has_value());
  EXPECT_EQ(app().ui.toast->text, "Artist set on 2 tracks");
  EXPECT_TRUE(app().undo_release.has_value());

  focus(FieldId::ManyTracksGenre);
  EXPECT_EQ(app().ui.edit.text, "Pop");
  focus(std::nullopt);
  EXPECT_EQ(t(1).genre, "Pop") << "the release genre is written into each track";
  EXPECT_EQ(t(2).genre, "Pop");
  EXPECT_EQ(t(3).genre, "");
  EXPECT_EQ(app().ui.toast->text, "Genre set on 2 tracks");

  focus(FieldId::ManyTracksProducers);
  focus(std::nullopt);
  EXPECT_EQ(app().ui.toast->text, "Genre set on 2 tracks") << "an empty text is not applied";
}

TEST_F(Fields, TheTabOrderPerScreenAndSelection) {
  using F = FieldId;
  EXPECT_TRUE(tab_order(Selection::none(), true).empty());
  EXPECT_EQ(tab_order(Selection::one(1), false), (std::vector<F>{F::TrackTitle, F::TrackArtist, F::TrackFeat, F::TrackGenre}));
  EXPECT_EQ(tab_order(Selection::one(1), true), (std::vector<F>{F::TrackTitle, F::TrackArtist, F::TrackFeat, F::TrackGenre, F::TrackWriters,
                                                                F::TrackProducers, F::TrackIsrc, F::TrackNumber}));
  EXPECT_EQ(tab_order(Selection::header(), false), (std::vector<F>{F::ReleaseTitle, F::ReleaseArtist, F::ReleaseYear, F::ReleaseGenre}));
  EXPECT_EQ(tab_order(Selection::header(), true),
            (std::vector<F>{F::ReleaseTitle, F::ReleaseArtist, F::ReleaseYear, F::ReleaseGenre, F::ReleaseLabel, F::ReleaseUpc, F::ReleaseDiscs}));
  EXPECT_EQ(tab_order(Selection::many({1, 2}), false), (std::vector<F>{F::ManyTracksArtist, F::ManyTracksWriters}));
  EXPECT_EQ(tab_order(Selection::many({1, 2}), true),
            (std::vector<F>{F::ManyTracksArtist, F::ManyTracksWriters, F::ManyTracksFeat, F::ManyTracksProducers, F::ManyTracksGenre}));

  // The First screen: Escape keeps the name field; Tab goes on along the route
  // (no name yet, so past "Continue" to the menu button).
  focus(F::FirstScreenName);
  EXPECT_TRUE(key("Escape"));
  EXPECT_EQ(app().ui.focus, F::FirstScreenName);
  EXPECT_TRUE(key("Tab"));
  EXPECT_FALSE(app().ui.focus.has_value());
  EXPECT_EQ(app().ui.focused_control, Place::of(PlaceKind::Menu));

  // The release screen, one track selected: the fields in order, then the card's
  // switches, the release column and the header bar, wrapping.
  open_three();
  focus(F::TrackTitle);
  key("Tab", shift);
  EXPECT_FALSE(app().ui.focus.has_value()) << "Shift+Tab on the first field wraps to the route's end";
  EXPECT_EQ(app().ui.focused_control, Place::of(PlaceKind::NewRelease));
  focus(F::TrackFeat);
  EXPECT_TRUE(app().ui.focused_control.is_none()) << "a field takes the keyboard from a control";
  key("Tab");
  EXPECT_EQ(app().ui.focus, F::TrackGenre);
  key("Tab");
  EXPECT_FALSE(app().ui.focus.has_value()) << "Tab from the genre without more details";
  EXPECT_EQ(app().ui.focused_control, Place::of(PlaceKind::MoreDetails));
  app().ui.more_details = true;
  focus(F::TrackGenre);
  key("Tab");
  EXPECT_EQ(app().ui.focus, F::TrackWriters);
  focus(F::TrackNumber);
  key("Tab");
  EXPECT_FALSE(app().ui.focus.has_value());
  EXPECT_EQ(app().ui.focused_control, Place::of(PlaceKind::MoreDetails)) << "after the last field, the card's switches";
  key("Tab");
  EXPECT_EQ(app().ui.focused_control, Place::of(PlaceKind::Explicit));
  key("Tab");
  EXPECT_EQ(app().ui.focused_control, Place::of(PlaceKind::AddCover)) << "from the card to the release column";
  focus(F::TrackIsrc);
  key("Tab", shift);
  EXPECT_EQ(app().ui.focus, F::TrackProducers);
  focus(F::ReleaseLabel);  // not shown for a track: Tab starts the route at the card's first field
  key("Tab");
  EXPECT_EQ(app().ui.focus, F::TrackTitle);
  // Enter and Escape leave a release field.
  focus(F::TrackTitle);
  key("Return");
  EXPECT_FALSE(app().ui.focus.has_value());
  focus(F::TrackTitle);
  key("Escape");
  EXPECT_FALSE(app().ui.focus.has_value());
}

TEST_F(Fields, EnterOnTheNameFieldContinues) {
  test::TempDir tmp;
  const auto dir = tmp / "appdata";
  app().app_data = dir;
  focus(FieldId::FirstScreenName);
  type("Ann");
  EXPECT_EQ(app().ui.first_name, "Ann");
  key("Return");
  EXPECT_EQ(app().ui.screen, Screen::Empty);
  EXPECT_EQ(memory_me(app().memory), "Ann");
}

TEST_F(Fields, TypedTextArrivesOnceWhateverKeysMadeIt) {
  focus(FieldId::FirstScreenName);
  // AltGr+Q on a German layout: the key press carries "q" without Control (AltGr is
  // no Control), the text is "@".
  EXPECT_FALSE(key("q"));
  text("@");
  // A dead key, then "e": the dead key's press types nothing, the text is "é".
  EXPECT_FALSE(key("Unknown"));
  EXPECT_FALSE(key("e"));
  text("é");
  // A compose sequence delivers its character once at its end.
  EXPECT_FALSE(key("Multi_key"));
  text("€");
  text("{");
  EXPECT_EQ(app().ui.first_name, "@é€{");
  key("z", control);
  EXPECT_EQ(app().ui.first_name, "") << "typed characters are one undo step, whichever keys typed them";

  // An input method that commits two characters at once: a step of its own.
  type("ab");
  text("日本");
  EXPECT_EQ(app().ui.first_name, "ab日本");
  key("z", control);
  EXPECT_EQ(app().ui.first_name, "ab");

  // While Control is held, text that reaches us is not typed: the chord acts on its key.
  EXPECT_TRUE(key("a", control));
  text("a");
  EXPECT_EQ(app().ui.first_name, "ab");
  EXPECT_EQ(app().ui.edit.anchor, 0u);
  EXPECT_EQ(app().ui.edit.caret, 2u);

  // No field focused: text goes nowhere.
  focus(std::nullopt);
  app().modifiers = {};
  text("x");
  EXPECT_EQ(app().ui.first_name, "ab");
}

TEST_F(Fields, FocusingAFieldStartsAFreshEditWithTheCaretShown) {
  open_three();
  focus(FieldId::TrackTitle);
  type("x");
  app().ui.caret_shown = false;
  app().keep_caret_visible = false;
  focus(FieldId::TrackFeat);
  EXPECT_EQ(app().ui.edit.text, "");
  EXPECT_TRUE(app().ui.edit.undo.empty());
  EXPECT_TRUE(app().ui.caret_shown);
  EXPECT_TRUE(app().keep_caret_visible);
  EXPECT_FALSE(app().edited_since_focus);
  focus(FieldId::TrackTitle);
  EXPECT_EQ(app().ui.edit.text, "Twox");
  EXPECT_EQ(app().focus_text, "Twox");
  EXPECT_EQ(app().ui.edit.caret, 4u);
  EXPECT_TRUE(app().ui.edit.undo.empty()) << "the history belongs to one focus";
}

TEST_F(Fields, WithoutASelectedTrackTrackFieldsLoadAndWriteNothing) {
  open_three();
  app().ui.selection = Selection::header();
  focus(FieldId::TrackTitle);
  EXPECT_EQ(app().ui.edit.text, "");
  type("x");
  for (std::uint32_t id : {1u, 2u, 3u}) EXPECT_NE(t(id).title, "x");
}

TEST_F(Fields, UndoOfTheFixesToastBringsTheReadBackWithItsFixesPending) {
  IntakeResult read;
  read.artist = "Ann";
  read.discs = 1;
  for (const char* title : {"FIRST SONG FINAL", "Second (feat. Bob)", "Third v2"}) {
    IntakeTrack t;
    t.title = title;
    t.file_name = std::string(title) + ".wav";
    t.path = "/m/" + t.file_name;
    read.tracks.push_back(t);
  }
  app().pending_read = std::move(read);
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  auto run_due = [&] {
    for (int i = 0; i < 50; ++i) {
      advance_ms(100);
      for (const auto& a : take_due_actions(app(), clock_now())) run_action(app(), a.action());
    }
  };
  schedule_action(app(), 0, ActionKind::FinishRead);
  run_due();
  ASSERT_TRUE(app().ui.toast.has_value());
  const std::string fixed = app().ui.toast->text;
  const std::string revealed = app().ui.release->tracks[0].title;
  EXPECT_NE(revealed, "FIRST SONG FINAL");
  EXPECT_EQ(release_status(*app().ui.release, app().ui.save_run).kind, ReleaseStatus::Unsaved);

  // Edits after the toast do not replace the copy the toast offers back.
  app().ui.selection = Selection::one(app().ui.release->tracks[2].id);
  focus(FieldId::TrackTitle);
  type("!");
  focus(std::nullopt);
  perform_place_action(app(), Place::of(PlaceKind::Undo));
  const ReleaseStatus pending = release_status(*app().ui.release, app().ui.save_run);
  ASSERT_EQ(pending.kind, ReleaseStatus::FixesPending);
  EXPECT_EQ(fixed, "Fixed " + std::to_string(pending.count) + " things");
  EXPECT_EQ(save_button_label(pending), "Fix " + std::to_string(pending.count));
  EXPECT_EQ(app().ui.release->tracks[0].title, "FIRST SONG FINAL") << "as it was read";

  // The save button now reveals them again, without a second toast.
  app().ui.toast.reset();
  perform_place_action(app(), Place::of(PlaceKind::SaveButton));
  run_due();
  EXPECT_EQ(release_status(*app().ui.release, app().ui.save_run).kind, ReleaseStatus::Unsaved);
  EXPECT_EQ(app().ui.release->tracks[0].title, revealed);
  EXPECT_FALSE(app().ui.toast.has_value());
}

}  // namespace
}  // namespace zavrin::testing
