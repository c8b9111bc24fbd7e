// The chips under the focused field, per field: past artists on the First screen,
// people, store genres and past labels, with their limits and case rules.
#include <gtest/gtest.h>

#include "app/fields.h"
#include "app/selection.h"
#include "app/suggestions.h"
#include "app/edit_key.h"
#include "memory/name_memory.h"
#include "shell_fixture.h"

namespace zavrin::testing {
namespace {

using Names = std::vector<std::string>;

// Checks which names are offered under a field as its text changes. Each test fills the name
// memory, a release or both, selects what the field belongs to, and then focuses or types.
// Focusing and editing refresh app().ui.suggestions by themselves; a test that changes the App's
// data directly calls update_suggestions afterwards. The expected lists fix the order as well as
// the content, because sources are joined in a set order, repeats are dropped and the list is cut
// at a limit.
class Suggestions : public ShellTest {
 public:
  void open_release_with(std::string artist, std::vector<Track> tracks) {
    open_release(release_of(std::move(tracks), std::move(artist)));
    // Track fields act on the selected track, so the first one is selected; the list of tracks
    // must not be empty.
    app().ui.selection = Selection::one(app().ui.release->tracks.front().id);
  }
  // Focuses the field and types into it as the window would.
  const Names& typed(FieldId field, std::string_view text) {
    commit_focus(app(), field);
    app().modifiers = Modifiers{false, true, false, false};
    // Ctrl+A and Backspace empty the field after it was focused, so the text it held at focus is
    // still known to the suggestions. The result refers to the live list and changes with the next
    // edit.
    edit_key(app(), field, "a", "");
    app().modifiers = {};
    edit_key(app(), field, "Backspace", "");
    if (!text.empty()) edit_text(app(), text);
    return app().ui.suggestions;
  }
  const Names& focused(FieldId field) {
    commit_focus(app(), field);
    return app().ui.suggestions;
  }
  static Track person_track(std::uint32_t id, std::string writers, std::string feat = "") {
    Track t = track(id, "/m/" + std::to_string(id) + ".wav");
    t.writers = std::move(writers);
    t.feat = std::move(feat);
    return t;
  }
};

TEST_F(Suggestions, FirstScreenOffersUpToFourPastArtists) {
  // Six names against a limit of four: with "aNN" typed, Ann drops out and Eve moves up to fill
  // the fourth place.
  remember_names(app().memory, PastList::Artists, {"Ann", "Bea", "Cleo", "Dee", "Eve", "Bob"});
  struct Case {
    const char* name;
    const char* typed;
    Names want;
  } cases[] = {
      {"empty: the four newest", "", {"Ann", "Bea", "Cleo", "Dee"}},
      {"a past artist ignoring case: four others", "  aNN ", {"Bea", "Cleo", "Dee", "Eve"}},
      {"a start", "b", {"Bea", "Bob"}},
      {"no match", "zed", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().ui.first_name = c.typed;
    update_suggestions(app());
    EXPECT_EQ(app().ui.suggestions, c.want);
  }
  app().ui.screen = Screen::Empty;
  update_suggestions(app());
  EXPECT_TRUE(app().ui.suggestions.empty());
}

TEST_F(Suggestions, PeopleMatchANameOrOneOfItsWords) {
  open_release_with("Cleo", {person_track(1, ""), person_track(2, "Anna Berg, Lee Ann, Joanne")});
  EXPECT_EQ(typed(FieldId::TrackWriters, "ann"), (Names{"Anna Berg", "Lee Ann"})) << "not Joanne";
  EXPECT_EQ(typed(FieldId::TrackWriters, "ANNA BERG, "), (Names{"Cleo", "Lee Ann", "Joanne"}))
      << "after a finished name every candidate but that one";
  EXPECT_EQ(typed(FieldId::TrackWriters, "Lee Ann"), (Names{"Cleo", "Anna Berg", "Joanne"}))
      << "a finished name without a comma lists the others";
}

TEST_F(Suggestions, PeopleCandidatesInOrderOnceEachAndAtMostSix) {
  set_memory_me(app().memory, "cleo");
  remember_names(app().memory, PastList::Producers, {"Past One", "ann"});
  add_people(app().memory, {"Person A", "Person B", "Person C", "Person D"});
  Track t = person_track(2, "");
  t.producers = "Dee, CLEO";
  open_release_with("Ann", {person_track(1, ""), t});
  // "CLEO" and the past "ann" repeat earlier names in another case, so the first spelling stays.
  // That leaves eight candidates, and the limit of six cuts Person C and Person D.
  EXPECT_EQ(focused(FieldId::TrackProducers), (Names{"cleo", "Ann", "Dee", "Past One", "Person A", "Person B"}))
      << "me first (it is among the release's names), the release, the past list, the people";
}

TEST_F(Suggestions, GuestArtistsLeaveOutTheReleaseArtistAndRemovedNames) {
  remember_names(app().memory, PastList::Feat, {"Ann", "Bob", "Cy"});
  open_release_with("Ann", {person_track(1, "", ""), person_track(2, "", "Bob, Dee")});
  // The release's guests come before the past list: Bob is in both and appears once, and Ann is
  // dropped as the release artist.
  EXPECT_EQ(focused(FieldId::TrackFeat), (Names{"Bob", "Dee", "Cy"}));
  app().removed_names.push_back("DEE");
  // removed_names was changed directly, so the list has to be rebuilt by hand; "DEE" removes Dee
  // because case is ignored.
  update_suggestions(app());
  EXPECT_EQ(app().ui.suggestions, (Names{"Bob", "Cy"})) << "a removed name stays away, used or not";
  app().ui.selection = Selection::many({1, 2});
  EXPECT_EQ(focused(FieldId::ManyTracksFeat), (Names{"Bob", "Cy"}));
}

TEST_F(Suggestions, ANameDeletedWhileEditingIsStillOffered) {
  open_release_with("Ann", {person_track(1, "Zoe")});
  // Zoe has been erased from the only track that had it, yet it is still offered because the field
  // held it when it got the focus.
  EXPECT_EQ(typed(FieldId::TrackWriters, "z"), (Names{"Zoe"})) << "the text at focus held Zoe";
  EXPECT_EQ(collect_field_values(app(), FieldId::TrackWriters), (Names{"Ann"}))
      << "the value being edited is left out of the release's names";
  EXPECT_EQ(collect_field_values(app(), FieldId::ReleaseArtist), (Names{"z"})) << "without the release artist";
  EXPECT_EQ(collect_field_values(app(), FieldId::TrackFeat), (Names{"Ann", "z"}))
      << "the live value is a release name for the other fields";
}

TEST_F(Suggestions, GenresFromTheTopThenByWhatIsTyped) {
  Track t = track(1, "/m/1.wav");
  open_release_with("Ann", {t});
  app().ui.release->genre = "Pop";
  // The track sets no genre of its own, so the field opens with the release's Pop, and that is the
  // one left out.
  EXPECT_EQ(focused(FieldId::TrackGenre), (Names{"R&B/Soul", "Hip-Hop/Rap", "Electronic", "Dance", "Alternative", "Rock"}))
      << "just focused: six store genres other than the text";
  struct Case {
    const char* typed;
    Names want;
  } cases[] = {
      {"rnb", {"R&B/Soul"}},
      {"hop", {"Hip-Hop/Rap"}},
      {"soul", {"R&B/Soul"}},
      {"ROCK", {"Rock"}},
      {"Rock", {}},
      {"p", {"Pop", "Indie Pop", "K-Pop", "Punk"}},
      {"so", {"R&B/Soul", "Singer/Songwriter", "Soundtrack"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Matches start at a word, also after a hyphen or slash, and keep the store's order: "p" finds
    // K-Pop but not Hip-Hop/Rap. "ROCK" still offers Rock to correct the case, while an exact
    // "Rock" offers nothing.
    EXPECT_EQ(typed(FieldId::TrackGenre, c.typed), c.want);
  }
  app().ui.selection = Selection::header();
  EXPECT_EQ(typed(FieldId::ReleaseGenre, ""), (Names{"Pop", "R&B/Soul", "Hip-Hop/Rap", "Electronic", "Dance", "Alternative"}))
      << "an emptied field offers six from the top";
}

TEST_F(Suggestions, LabelsStartWithTheLastCommaPiece) {
  remember_names(app().memory, PastList::Labels, {"Blue Note", "Big Label", "Acme", "Note Works"});
  open_release_with("Ann", {track(1, "/m/1.wav")});
  app().ui.selection = Selection::header();
  EXPECT_EQ(typed(FieldId::ReleaseLabel, "b"), (Names{"Blue Note", "Big Label"}));
  // Only the piece after the last comma is matched, so this gives the same list as "b" alone.
  EXPECT_EQ(typed(FieldId::ReleaseLabel, "Acme, b"), (Names{"Blue Note", "Big Label"}));
  EXPECT_EQ(typed(FieldId::ReleaseLabel, "blue note, "), (Names{"Big Label", "Acme", "Note Works"}));
  EXPECT_EQ(typed(FieldId::ReleaseLabel, "note"), (Names{"Note Works"})) << "whole names only, no word starts";
}

TEST_F(Suggestions, FieldsWithoutSuggestions) {
  remember_names(app().memory, PastList::Artists, {"Ann"});
  open_release_with("Ann", {track(1, "/m/1.wav"), track(2, "/m/2.wav")});
  for (FieldId f : {FieldId::TrackTitle, FieldId::TrackIsrc, FieldId::TrackNumber}) {
    SCOPED_TRACE(static_cast<int>(f));
    EXPECT_TRUE(typed(f, "a").empty());
  }
  // The release's fields belong to the header, so the selection moves there before they are
  // focused.
  app().ui.selection = Selection::header();
  for (FieldId f : {FieldId::ReleaseTitle, FieldId::ReleaseYear, FieldId::ReleaseUpc, FieldId::ReleaseDiscs}) {
    SCOPED_TRACE(static_cast<int>(f));
    EXPECT_TRUE(typed(f, "a").empty());
  }
  app().ui.selection = Selection::many({1, 2});
  for (FieldId f : {FieldId::ManyTracksArtist, FieldId::ManyTracksGenre}) {
    SCOPED_TRACE(static_cast<int>(f));
    EXPECT_TRUE(typed(f, "").empty());
  }
  commit_focus(app(), std::nullopt);
  EXPECT_TRUE(app().ui.suggestions.empty());
}

}  // namespace
}  // namespace zavrin::testing
