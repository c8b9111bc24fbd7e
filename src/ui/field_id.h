#pragma once
// The editable fields by name: what the focus, a field row, a text-field hit and a
// Field place say they are.
#include <cstdint>

namespace zavrin {

// One editable field. The track fields run from TrackTitle to TrackNumber and the
// fields of several tracks at once from ManyTracksArtist to the end; the shell's
// field groups read these ranges, so a new field goes into its group's range.
enum class FieldId : std::uint8_t {
  FirstScreenName,      // "Who's releasing?" on the first screen: the user's own name
  TrackTitle,           // the card of one track
  TrackArtist,
  TrackFeat,            // "Guest artist"
  TrackGenre,
  TrackWriters,
  TrackProducers,
  TrackIsrc,
  TrackNumber,          // "3 of 12"
  ReleaseTitle,         // the card of the release header
  ReleaseArtist,
  ReleaseYear,
  ReleaseGenre,
  ReleaseLabel,
  ReleaseUpc,
  ReleaseDiscs,
  ManyTracksArtist,     // the card of several selected tracks: one value for all of them
  ManyTracksWriters,
  ManyTracksFeat,
  ManyTracksProducers,
  ManyTracksGenre,
};

// The last field; a byte above it names none.
inline constexpr FieldId last_field_id = FieldId::ManyTracksGenre;

}  // namespace zavrin
