// The per-track fixes and the Release built from a read result.
#include <gtest/gtest.h>

#include "fixes/fixes.h"
#include "tags/intake.h"

namespace zavrin {
namespace {

// Builds a Track or an IntakeResult by hand, runs it through fix_new_track or build_release, and
// compares the fields that come out. A change made at once shows in the track's own fields, while
// one that waits shows in the optional fix, which carries the new values next to the untouched old
// ones. For a release the waiting album values are pending_title and pending_genre, and
// release_status counts them together with the track fixes. The tests share no state, since each
// one makes its own input.
Track track_with(std::string title, std::string artist = "", std::string feat = "", std::string file = "x.wav") {
  Track t;
  t.title = std::move(title);
  t.artist = std::move(artist);
  t.feat = std::move(feat);
  t.file_name = std::move(file);
  return t;
}

TEST(FixNewTrack, ExactFeatFormIsSplitAtOnce) {
  Track t = fix_new_track(track_with("Song (feat. Bob)"), "Ann");
  EXPECT_EQ(t.title, "Song");
  EXPECT_EQ(t.feat, "Bob");
  EXPECT_FALSE(t.fix);

  // The title holds a line separator character, which must neither stop the clause from being
  // found nor be lost from the title that is kept.
  Track line = fix_new_track(track_with("A\u2028B (feat. C)"), "Ann");
  EXPECT_EQ(line.title, "A\u2028B");
  EXPECT_EQ(line.feat, "C");

  Track u = fix_new_track(track_with(" Song (feat. Bob) ", "", "bob"), "Ann");
  EXPECT_EQ(u.title, "Song");
  EXPECT_EQ(u.feat, "Bob");  // the names from the title first, repeats ignoring case dropped
  EXPECT_FALSE(u.fix);  // a trim alone of the title is no fix
}

TEST(FixNewTrack, OtherFeatFormsWaitInTheFix) {
  Track t = fix_new_track(track_with("Song (ft. Bob)"), "Ann");
  EXPECT_EQ(t.title, "Song (ft. Bob)");
  EXPECT_EQ(t.feat, "");
  // An assertion that ends the test, because the lines below dereference the optional.
  ASSERT_TRUE(t.fix);
  EXPECT_EQ(t.fix->title, "Song");
  EXPECT_EQ(t.fix->feat, "Bob");
  EXPECT_EQ(t.fix->artist, "");
  // The genre is an optional of its own inside the fix: empty means this fix leaves the genre
  // alone.
  EXPECT_FALSE(t.fix->genre);
}

TEST(FixNewTrack, ArtistClauses) {
  // One row of input and result; fix_artist and fix_feat are read only when fixed is true.
  struct C {
    std::string artist, feat, release_artist;
    bool fixed;
    std::string fix_artist, fix_feat;
  };
  // In the last row the clause is cut out of the middle: "Cy feat. Bob (US)" gives up "feat. Bob",
  // and "Cy" is joined with "(US)" again.
  const C cases[] = {
      {"Ann feat. Bob", "", "Ann", true, "", "Bob"},
      {"Ann ", "", "Ann", true, "", ""},  // trimming alone counts
      {"Ann", "", "Ann", true, "", ""},   // becomes empty: follows the release artist
      {"Cy", "", "Ann", false, "", ""},
      {"Cy (feat. Bob)", "Dee", "Ann", true, "Cy", "Dee, Bob"},
      {"Cy ft. bob", "Bob", "Ann", true, "Cy", "Bob, bob"},  // no check for repeats
      {"feat. Bob", "", "Ann", false, "", ""},  // a clause at the start stays
      {"Cy feat. Bob (US)", "", "Ann", true, "Cy (US)", "Bob"},
  };
  for (const C& c : cases) {
    Track t = fix_new_track(track_with("Song", c.artist, c.feat), c.release_artist);
    ASSERT_EQ(t.fix.has_value(), c.fixed) << c.artist;
    if (!t.fix) continue;
    EXPECT_EQ(t.fix->artist, c.fix_artist) << c.artist;
    EXPECT_EQ(t.fix->feat, c.fix_feat) << c.artist;
    EXPECT_EQ(t.artist, c.artist) << "the field waits for the reveal";
  }
}

TEST(FixNewTrack, ExplicitMarkThatEmptiesTheTitle) {
  // Removing the mark leaves an empty title, so the title counts as missing even though the field
  // still holds "(Explicit)". The suggestion comes from the file name: number, release artist and
  // extension go, the underscore becomes a space, and "late_night" ends as "Late Night".
  Track t = fix_new_track(track_with("(Explicit)", "", "", "02 - ann - late_night.wav"), "Ann");
  ASSERT_TRUE(t.fix);
  EXPECT_TRUE(t.fix->explicit_);
  EXPECT_EQ(t.fix->title, "");
  EXPECT_TRUE(t.title_missing);
  EXPECT_EQ(t.title_suggestion, "Late Night");
}

TEST(FixNewTrack, MissingTitleGetsASuggestion) {
  Track t = fix_new_track(track_with("", "", "", "A1_intro.flac"), "Ann");
  // A missing title alone is no fix; it only sets the flag and the suggestion.
  EXPECT_FALSE(t.fix);
  EXPECT_TRUE(t.title_missing);
  EXPECT_EQ(t.title_suggestion, "Intro");
  Track u = fix_new_track(track_with("Here", "", "", "A1_intro.flac"), "Ann");
  EXPECT_FALSE(u.title_missing);
  EXPECT_EQ(u.title_suggestion, "");
}

TEST(FixNewTrack, GenreVariant) {
  Track t = track_with("Song");
  t.genre = "Hip Hop";
  t = fix_new_track(t, "Ann");
  ASSERT_TRUE(t.fix);
  EXPECT_EQ(t.fix->genre, std::optional<std::string>("Hip-Hop/Rap"));
  // The fix carries the title too, even where only the genre changes.
  EXPECT_EQ(t.fix->title, "Song");

  Track u = track_with("SONG FINAL", "Cy");
  u.genre = "rnb";
  // Set before the call to show that a flag the track already has is carried into the fix.
  u.explicit_ = true;
  u = fix_new_track(u, "Ann");
  ASSERT_TRUE(u.fix);
  EXPECT_EQ(u.fix->title, "Song Final");
  EXPECT_EQ(u.fix->artist, "Cy");
  EXPECT_TRUE(u.fix->explicit_);
  EXPECT_EQ(u.fix->genre, std::optional<std::string>("R&B/Soul"));

  // The genre is already in the form the fix would give, so nothing waits.
  Track v = track_with("Song");
  v.genre = "R&B/Soul";
  EXPECT_FALSE(fix_new_track(v, "Ann").fix);
}

IntakeTrack intake(std::string file, std::string title, std::string artist = "", std::string genre = "") {
  IntakeTrack t;
  // The path must be put together before the next line moves the file name away.
  t.path = "/r/" + file;
  t.file_name = std::move(file);
  t.title = std::move(title);
  t.artist = std::move(artist);
  t.genre = std::move(genre);
  return t;
}

TEST(BuildRelease, FromAReadResult) {
  IntakeResult in;
  in.album = "BEST OF ME FINAL";
  in.artist = "";
  in.year = "";
  in.genre = "Lo-Fi";
  in.label = "Blue";
  in.upc = "123";
  in.discs = 0;
  in.cover = IntakeCover{"image/jpeg", {0xFF, 0xD8, 0x00}, PictureSize{600, 600}, true};
  // Ten tracks, one more than there are colour slots: index 8 gets slot 8 and index 9 starts again
  // at slot 0.
  for (int i = 0; i < 10; ++i) in.tracks.push_back(intake("t" + std::to_string(i) + ".wav", "Song " + std::to_string(i)));
  in.tracks[0].artist = "Me";
  in.tracks[1].artist = "Cy";
  in.tracks[2].genre = "Soul";
  Release r = build_release(std::move(in), "Me");
  EXPECT_EQ(r.artist, "Me");
  EXPECT_EQ(r.year, current_utc_year());
  EXPECT_EQ(r.title, "BEST OF ME FINAL");
  // FINAL without brackets is only put in normal capitals; "(Final)" in brackets is dropped, as
  // the album cases further down show.
  EXPECT_EQ(r.pending_title, std::optional<std::string>("Best of Me Final"));
  EXPECT_EQ(r.genre, "Lo-Fi");
  EXPECT_EQ(r.pending_genre, std::optional<std::string>("Hip-Hop/Rap"));
  EXPECT_EQ(r.label, "Blue");
  EXPECT_EQ(r.upc, "123");
  EXPECT_EQ(r.discs, 1);
  ASSERT_TRUE(r.cover);
  EXPECT_EQ(r.cover->mime, "image/jpeg");
  EXPECT_EQ(r.cover->bytes->size(), 3u);
  EXPECT_GT(r.cover->cover_id, 0u);
  EXPECT_EQ(r.cover->size, (PictureSize{600, 600}));
  EXPECT_TRUE(r.cover->cmyk);
  ASSERT_EQ(r.tracks.size(), 10u);
  EXPECT_EQ(r.tracks[0].artist, "");  // equal to the release artist
  // Clearing an artist equal to the release artist happens at once here, unlike in fix_new_track,
  // where it waits in a fix.
  EXPECT_FALSE(r.tracks[0].fix);
  EXPECT_EQ(r.tracks[1].artist, "Cy");
  EXPECT_EQ(r.tracks[2].genre, "Soul");
  ASSERT_TRUE(r.tracks[2].fix);
  EXPECT_EQ(r.tracks[2].fix->genre, std::optional<std::string>("R&B/Soul"));
  EXPECT_EQ(r.tracks[9].color_slot, 0u);
  EXPECT_EQ(r.tracks[8].color_slot, 8u);
  // Only the step between neighbours is checked, so the first id may be any number.
  for (std::size_t i = 1; i < r.tracks.size(); ++i) EXPECT_EQ(r.tracks[i].id, r.tracks[i - 1].id + 1);
  EXPECT_EQ(release_status(r, SaveRun::none()).count, 4u);  // a track genre, the title, the genre, the cmyk cover
}

TEST(BuildRelease, NoArtistAnywhere) {
  IntakeResult in;
  in.album = "Songs";
  in.year = "1999";
  in.discs = 2;
  in.tracks.push_back(intake("a.wav", "A"));
  Release r = build_release(std::move(in), "");
  EXPECT_EQ(r.artist, "");
  EXPECT_EQ(r.year, "1999");
  EXPECT_EQ(r.discs, 2);
  EXPECT_FALSE(r.pending_title);
  EXPECT_FALSE(r.pending_genre);
  EXPECT_FALSE(r.cover);
  // With no artist in the read result and none passed in, the status reports the gap.
  EXPECT_EQ(release_status(r, SaveRun::none()).kind, ReleaseStatus::MissingArtist);
}

TEST(BuildRelease, AlbumFixesStopAtLeftoversAndCapitals) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Album (Final)", "Album"},
      {"Album feat. Bob", std::nullopt},  // no featured-artist fix for the album
      {"Album (Explicit)", std::nullopt},
      {"LOUD ALBUM", "Loud Album"},
      {"", std::nullopt},
  };
  for (const auto& [album, pending] : cases) {
    IntakeResult in;
    in.album = album;
    in.artist = "Ann";
    Release r = build_release(std::move(in), "");
    EXPECT_EQ(r.pending_title, pending) << album;
  }
}

}  // namespace
}  // namespace zavrin
