#pragma once
// The fields of one track that travel from a song's tags to the editor and back
// into the save: the intake's IntakeTrack, the editor's Track and the save worker's
// SongSaveItem all carry this one set (copied whole with fields()), and a TagSet
// turns into it in one place and back in one other:
//   tags read → fields ........ track_fields_from_tags (src/tags/track_fields.cpp)
//   fields → tags to write .... wanted_tags (src/tags/save/wanted.cpp), with the
//                               release's values from the save job
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "tags/tagset.h"

namespace zavrin {

struct TrackFields {
  std::string title;      // may be empty (the editor then marks it missing)
  std::string artist;     // empty: the release artist
  std::string feat;       // featured artists, a comma list
  std::string genre;      // empty: the release genre
  std::string writers;    // comma list
  std::string producers;  // comma list
  std::string isrc;
  std::int32_t disc_no = 1;
  std::int32_t track_no = 0;     // 0 = none
  std::int32_t track_total = 0;  // 0 when track_no is 0
  bool explicit_ = false;        // "explicit" is a keyword

  TrackFields& fields() { return *this; }
  const TrackFields& fields() const { return *this; }
  bool operator==(const TrackFields&) const = default;
};

// Every field by its name, one line (how a test that compares records shows them).
void PrintTo(const TrackFields& fields, std::ostream* out);

// A number of a song's tags as a track keeps it: capped at 2^31 − 1.
std::int32_t track_number_from_tag(std::uint64_t number);

// The fields of a song whose normalised tags were read (moved out of `tags`): a genre
// equal to the release's counts as none, a missing disc number as 1, and a total
// without a track number as none.
TrackFields track_fields_from_tags(TagSet&& tags, std::string_view release_genre);

}  // namespace zavrin
