// The release records: save status, copyright line, role fields, name lists, ids.
#include <gtest/gtest.h>

#include "release/release.h"
#include "support/release_builder.h"
#include "tags/intake.h"

namespace zavrin {
namespace {

Track titled(std::string title) {
  Track t;
  t.title = std::move(title);
  return t;
}

// Nothing here stands in the way of a save: there is no cover, fix or error, and the artist and
// titles are present. The cases below spoil one or more of these and check which status wins.
Release ready_release() {
  Release r;
  r.artist = "Ann";
  r.tracks = {titled("One"), titled("Two")};
  return r;
}

TEST(ReleaseStatus, FirstRuleThatApplies) {
  {
    Release r = ready_release();
    // A CMYK cover counts as one pending fix even though no track has one. With cmyk off, the same
    // release is merely Unsaved.
    r.cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(), 1, std::nullopt, true};
    EXPECT_EQ(release_status(r, SaveRun::none()), (ReleaseStatus{ReleaseStatus::FixesPending, 1, 0, 0}));
    r.cover->cmyk = false;
    EXPECT_EQ(release_status(r, SaveRun::none()).kind, ReleaseStatus::Unsaved);
  }
  {
    // Pending fixes win over a missing artist; every kind of pending fix counts.
    Release r = ready_release();
    r.artist.clear();
    r.tracks[0].fix = TrackFix{};
    EXPECT_EQ(release_status(r, SaveRun::none()), (ReleaseStatus{ReleaseStatus::FixesPending, 1, 0, 0}));
    r.tracks[1].fix = TrackFix{};
    r.pending_title = "T";
    r.pending_genre = "Pop";
    // Two track fixes, the title and the genre make 4, and a finished save run does not hide them.
    EXPECT_EQ(release_status(r, SaveRun::done()).count, 4u);
    // The artist has been empty all along; MissingArtist shows only once all four fixes are gone.
    r.tracks[0].fix.reset();
    r.tracks[1].fix.reset();
    r.pending_title.reset();
    r.pending_genre.reset();
    EXPECT_EQ(release_status(r, SaveRun::none()).kind, ReleaseStatus::MissingArtist);
  }
  {
    // An artist of blanks is not missing; the title check comes next.
    Release r = ready_release();
    r.artist = "  ";
    r.tracks[1].title_missing = true;
    EXPECT_EQ(release_status(r, SaveRun::none()).kind, ReleaseStatus::MissingTitle);
  }
  {
    Release r = ready_release();
    // The 2 and 5 of the run land in the last two fields, while the count stays 0.
    EXPECT_EQ(release_status(r, SaveRun::run(2, 5)), (ReleaseStatus{ReleaseStatus::Saving, 0, 2, 5}));
    EXPECT_EQ(release_status(r, SaveRun::done()).kind, ReleaseStatus::Saved);
    r.tracks[0].save_error = "the disk is full";
    r.tracks[1].save_error = "x";
    // Save errors matter here only after a finished run: two failed tracks give SaveAgain with 2,
    // while the same errors with no run give Unsaved.
    EXPECT_EQ(release_status(r, SaveRun::done()), (ReleaseStatus{ReleaseStatus::SaveAgain, 2, 0, 0}));
    EXPECT_EQ(release_status(r, SaveRun::none()).kind, ReleaseStatus::Unsaved);
  }
}

TEST(CopyrightLine, Examples) {
  struct C {
    std::string year, label, artist, want;
  };
  // The owner is the label if there is one, otherwise the artist: "2024", "Blue", "Ann" gives
  // "2024 Blue". A year without an owner leaves no trailing blank.
  const C cases[] = {
      {"2024", "", "Ann", "2024 Ann"},
      {"", "Blue Records", "Ann", "Blue Records"},
      {"2024", "", "", "2024"},
      {"2024", "Blue", "Ann", "2024 Blue"},
      {"", "", " Ann ", " Ann "},  // no year: the owner as it stands
      {"2024", "Lab\u0085", "", "2024 Lab"},
      {"2024", "Lab\uFEFF", "", "2024 Lab\uFEFF"},  // U+FEFF is not Unicode white space
      {"", "", "", ""},
  };
  for (const C& c : cases) {
    Release r;
    r.year = c.year;
    r.label = c.label;
    r.artist = c.artist;
    EXPECT_EQ(copyright_line(r), c.want) << c.year << "|" << c.label << "|" << c.artist;
  }
}

TEST(RoleFields, MappingAndCommonValue) {
  Track a = test::full_track(1, 1);
  // Addresses are compared, so two fields that happen to hold the same text cannot be taken for
  // each other.
  EXPECT_EQ(&track_role_field(a, Role::Feat), &a.feat);
  EXPECT_EQ(&track_role_field(a, Role::Artist), &a.artist);
  EXPECT_EQ(&track_role_field(a, Role::Writers), &a.writers);
  EXPECT_EQ(&track_role_field(a, Role::Producers), &a.producers);
  EXPECT_EQ(&track_role_field(a, Role::Genre), &a.genre);
  set_track_role_field(a, Role::Writers, "X, Y");
  EXPECT_EQ(a.writers, "X, Y");
  set_track_role_field(a, Role::Genre, "Rock");
  EXPECT_EQ(a.genre, "Rock");

  Track b = a;
  EXPECT_EQ(common_role_value(std::vector<Track>{a, b}, Role::Writers), std::optional<std::string>("X, Y"));
  b.writers = "X, Y ";
  // Values are compared exactly, so one trailing blank is enough to make them differ. No tracks at
  // all give an empty string instead, which keeps nullopt for values that disagree.
  EXPECT_EQ(common_role_value(std::vector<Track>{a, b}, Role::Writers), std::nullopt);
  EXPECT_EQ(common_role_value(std::vector<Track>{}, Role::Writers), std::optional<std::string>(""));
}

TEST(NameLists, SplitAndAccept) {
  // Three commas make four pieces. split_names drops the blank ones and split_trimmed keeps them,
  // which is why empty text still gives one empty piece there.
  EXPECT_EQ(split_names(" Ann , ,Bob,"), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(split_trimmed(" Ann , ,Bob,"), (std::vector<std::string>{"Ann", "", "Bob", ""}));
  EXPECT_EQ(split_trimmed(""), (std::vector<std::string>{""}));
  // The two trims differ on U+0085 and U+FEFF.
  EXPECT_EQ(split_names("\u0085Ann\u0085,\uFEFFBob"), (std::vector<std::string>{"Ann", "\uFEFFBob"}));
  // split_names strips U+0085 and keeps U+FEFF; split_trimmed does the reverse.
  EXPECT_EQ(split_trimmed("\u0085Ann\u0085,\uFEFFBob"), (std::vector<std::string>{"\u0085Ann\u0085", "Bob"}));

  const std::vector<std::string> known = {"Ann", "Bob"};
  // With true, a last piece that is not a known name counts as half typed and is replaced: "Bo"
  // gives way to "Bob Smith". A known one is kept, even written "ann", and the suggestion goes
  // after it.
  EXPECT_EQ(accept_suggestion("Ann, Bo", "Bob Smith", true, known), "Ann, Bob Smith");
  EXPECT_EQ(accept_suggestion("Ann", "Bob", true, known), "Ann, Bob");
  EXPECT_EQ(accept_suggestion("ann", "Bob", true, known), "ann, Bob");
  // With false the suggestion replaces the whole text, "Ann" included.
  EXPECT_EQ(accept_suggestion("Ann, Bo", "Bob", false, known), "Bob");
  EXPECT_EQ(accept_suggestion("", "Bob", true, known), "Bob");
  // The blank piece vanishes, and the known "Bob" is kept, so accepting Bob again lists him twice.
  EXPECT_EQ(accept_suggestion("Ann,, Bob", "Bob", true, known), "Ann, Bob, Bob");
  EXPECT_EQ(accept_suggestion("Ann, ", "Cy", true, known), "Ann, Cy");
}

TEST(Ids, NewTrackAndClone) {
  IntakeTrack in = test::full_intake_track(3, 9);
  in.disc_no = 2;  // off the default 1, so a disc number that is not copied shows
  Track a = new_track(in, "", "Rock", 4);
  Track b = new_track(in, "B", "", 5);
  EXPECT_GT(a.id, 0u);
  // This holds only while nothing else takes a track id between the two calls above.
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_EQ(a.artist, "");
  EXPECT_EQ(a.genre, "Rock");
  EXPECT_EQ(b.artist, "B");
  EXPECT_EQ(a.color_slot, 4u);
  EXPECT_EQ(a.path, in.path);
  EXPECT_EQ(a.file_name, in.file_name);
  EXPECT_EQ(a.title, in.title);
  EXPECT_EQ(a.feat, in.feat);
  EXPECT_EQ(a.writers, in.writers);
  EXPECT_EQ(a.producers, in.producers);
  EXPECT_EQ(a.isrc, in.isrc);
  EXPECT_EQ(a.duration, in.duration);
  EXPECT_EQ(a.file_size, in.file_size);
  EXPECT_EQ(a.modified_ms, in.modified_ms);
  EXPECT_EQ(a.disc_no, 2);
  EXPECT_EQ(a.track_no, 3);
  EXPECT_EQ(a.track_total, 9);
  EXPECT_TRUE(a.explicit_);
  EXPECT_FALSE(a.fix);
  EXPECT_FALSE(a.title_missing);

  std::uint64_t c1 = next_cover_id();
  EXPECT_EQ(next_cover_id(), c1 + 1);

  Release r;
  r.tracks = {a};
  r.tracks[0].fix = TrackFix{"T", "F", "", std::string("Pop"), true};
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  r.cover = ReleaseCover{"image/png", bytes, c1, PictureSize{3, 4}, false};
  r.pending_title = "P";
  r.discs = 3;
  Release copy = clone_release(r);
  EXPECT_EQ(copy.cover->bytes.get(), bytes.get());  // shared, not copied
  // The three owners are the local pointer, the cover of r and the cover of the copy.
  EXPECT_EQ(bytes.use_count(), 3);
  EXPECT_EQ(copy.cover->cover_id, c1);
  EXPECT_EQ(copy.tracks[0].id, a.id);
  EXPECT_EQ(copy.tracks[0].fix->genre, std::optional<std::string>("Pop"));
  EXPECT_EQ(copy.discs, 3);
  // Unlike the picture bytes, the tracks are separate objects after cloning, so an edit to the
  // copy must not reach r.
  copy.tracks[0].title = "changed";
  EXPECT_EQ(r.tracks[0].title, in.title);
}

}  // namespace
}  // namespace zavrin
