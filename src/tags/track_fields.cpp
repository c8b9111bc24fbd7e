/*
 * Turns a song's tags into the track fields an editor works on, leaving out what the release
 * already supplies. wanted_tags goes the other way and fills the gaps from the save job.
 */
#include "tags/track_fields.h"

#include <limits>
#include <ostream>
#include <utility>

namespace zavrin {

std::int32_t track_number_from_tag(std::uint64_t number) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // Compared while still 64 bits wide, so the cast can't turn a large number negative: 3000000000
  // gives 2147483647.
  return number > most ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(number);
}

void PrintTo(const TrackFields& f, std::ostream* out) {
  *out << "title=\"" << f.title << "\" artist=\"" << f.artist << "\" feat=\"" << f.feat << "\" genre=\""
       << f.genre << "\" writers=\"" << f.writers << "\" producers=\"" << f.producers << "\" isrc=\"" << f.isrc
       << "\" disc_no=" << f.disc_no << " track_no=" << f.track_no << " track_total=" << f.track_total
       << " explicit=" << (f.explicit_ ? "true" : "false");
}

TrackFields track_fields_from_tags(TagSet&& tags, std::string_view release_genre) {
  TrackFields f;
  f.title = std::move(tags.title);
  f.artist = std::move(tags.artist);
  f.feat = std::move(tags.feat);
  // The comparison is complete before the genre is moved. The emptied genre follows the release's,
  // since wanted_tags puts the job's genre in its place.
  f.genre = tags.genre == release_genre ? std::string() : std::move(tags.genre);
  f.writers = std::move(tags.writers);
  f.producers = std::move(tags.producers);
  f.isrc = std::move(tags.isrc);
  f.disc_no = tags.discNo == 0 ? 1 : track_number_from_tag(tags.discNo);
  f.track_no = track_number_from_tag(tags.trackNo);
  // Track 0 of 12 becomes 0 of 0, the same rule wanted_tags applies when writing.
  f.track_total = f.track_no != 0 ? track_number_from_tag(tags.trackTotal) : 0;
  f.explicit_ = tags.explicit_;
  return f;
}

}  // namespace zavrin
