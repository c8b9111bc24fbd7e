// The one way a song's tags become a track's fields (the intake's).
#include <gtest/gtest.h>

#include "tags/track_fields.h"

namespace zavrin {
namespace {

TEST(TrackFields, FromTheTagsOfASong) {
  struct Case {
    const char* what;
    TagSet tags;
    TrackFields want;
  };
  // Fields left out of an expected value keep the defaults of TrackFields, so {} means that the
  // tag left no trace. The clamped inputs of 4000000000 would not fit a signed 32-bit number.
  const Case cases[] = {
      {"every field",
       {.title = "T", .artist = "A", .genre = "Jazz", .trackNo = 3, .trackTotal = 9, .discNo = 2,
        .writers = "W", .producers = "P", .isrc = "I", .feat = "F", .explicit_ = true},
       {.title = "T", .artist = "A", .feat = "F", .genre = "Jazz", .writers = "W", .producers = "P", .isrc = "I",
        .disc_no = 2, .track_no = 3, .track_total = 9, .explicit_ = true}},
      {"the release's genre counts as none", {.genre = "Pop"}, {}},
      {"no disc number is the first disc", {.discNo = 0}, {.disc_no = 1}},
      {"a total without a number is none", {.trackTotal = 12}, {}},
      {"numbers past 2^31 - 1 stop there",
       {.trackNo = 4000000000u, .trackTotal = 4000000000u, .discNo = 4000000000u},
       {.disc_no = 2147483647, .track_no = 2147483647, .track_total = 2147483647}},
  };
  for (const auto& c : cases) {
    // The table is const, so each case is copied to have something to move from.
    TagSet tags = c.tags;
    // "Pop" is the release's genre in every case, which is why "Jazz" survives and "Pop" does not.
    EXPECT_EQ(track_fields_from_tags(std::move(tags), "Pop"), c.want) << c.what;
  }
}

}  // namespace
}  // namespace zavrin
