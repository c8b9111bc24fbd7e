// The fixes of one track and the Release built from a read result.
#include <chrono>

#include "fixes/fixes.h"
#include "fixes/patterns.h"
#include "tags/intake.h"
#include "tags/util/text.h"

namespace zavrin {

Track fix_new_track(Track track, std::string_view release_artist) {
  // A title of the exact form "Title (feat. Names)" is split at once, without a fix.
  std::string title = trim_owned(track.title);
  // The match offsets refer to the trimmed local copy, so track.title can be overwritten while the
  // groups are still read.
  if (auto m = fixes::title_feat_form().find(title)) {
    std::string names(m->group(title, 2));
    track.title = std::string(m->group(title, 1));
    track.feat = merge_names(names, track.feat);
  } else {
    track.title = std::move(title);
  }

  // Featured artists written into the artist name.
  std::string artist = trim_owned(track.artist);
  std::string names;
  // The clause is taken out only when a name stands before it: "Ann feat. Bob" gives artist "Ann"
  // and names "Bob", while "(feat. Bob)" alone stays as it is, since removing it would leave no
  // artist.
  if (auto clause = find_feat(artist)) {
    std::string before = trim_owned(std::string_view(artist).substr(0, clause->start));
    if (!before.empty()) {
      names = trim_owned(clause->names);
      artist = trim_owned(std::string(std::string_view(artist).substr(0, clause->start)) +
                          std::string(std::string_view(artist).substr(clause->end)));
    }
  }
  std::string featured = track.feat;
  if (!names.empty()) featured = featured.empty() ? names : featured + ", " + names;

  TitleFixes fixed = fix_title(track.title, featured, track.explicit_);
  // An artist equal to the release's becomes empty, the form build_release also passes in. This
  // has to happen before the comparison with track.artist below.
  if (artist == release_artist) artist.clear();

  if (!names.empty() || !fixed.keys.empty() || artist != track.artist) {
    track.fix = TrackFix{fixed.title, fixed.feat, artist, std::nullopt, fixed.explicit_};
  }

  std::string store = normalize_genre(track.genre);
  if (!store.empty() && store != track.genre) {
    // With no text fix pending, the entry is filled with the track's present values, so the genre
    // is the one thing it changes.
    if (!track.fix) track.fix = TrackFix{track.title, track.feat, artist, std::nullopt, track.explicit_};
    track.fix->genre = std::move(store);
  }

  // The title is judged as it will read once the pending fix is applied, not as it was read.
  const std::string& counted = track.fix ? track.fix->title : track.title;
  if (counted.empty()) {
    track.title_missing = true;
    track.title_suggestion = title_from_file_name(track.file_name, release_artist);
  }
  return track;
}

std::string current_utc_year() {
  using namespace std::chrono;
  // floor rounds towards the past, so even one hour before 1970 gives day -1 and is caught by the
  // test below; a truncating cast would give day 0.
  auto now = floor<days>(system_clock::now());
  if (now.time_since_epoch().count() < 0) return "1970";
  year_month_day date{now};
  return std::to_string(static_cast<int>(date.year()));
}

Release build_release(IntakeResult result, std::string_view me) {
  Release release;
  // Set before the track loop, which compares each track's artist with this name, including when
  // it comes from `me`.
  release.artist = !result.artist.empty() ? std::move(result.artist) : std::string(me);
  release.year = !result.year.empty() ? std::move(result.year) : current_utc_year();
  release.title = std::move(result.album);
  release.genre = std::move(result.genre);
  release.label = std::move(result.label);
  release.upc = std::move(result.upc);
  release.discs = result.discs == 0 ? 1 : result.discs;
  // The image bytes are moved into a shared, constant buffer, so copies of the pointer share one
  // block of data.
  if (result.cover) {
    IntakeCover& c = *result.cover;
    release.cover = ReleaseCover{std::move(c.mime),
                                 std::make_shared<const std::vector<std::uint8_t>>(std::move(c.data)),
                                 next_cover_id(), c.size, c.cmyk};
  }
  release.tracks.reserve(result.tracks.size());
  for (std::size_t i = 0; i < result.tracks.size(); ++i) {
    const IntakeTrack& source = result.tracks[i];
    std::string artist = !source.artist.empty() && source.artist != release.artist ? source.artist : std::string();
    // The last argument runs from 0 to 8 and starts again at 0 with the tenth track.
    Track track = new_track(source, std::move(artist), source.genre, i % 9);
    release.tracks.push_back(fix_new_track(std::move(track), release.artist));
  }
  if (!release.title.empty()) {
    // Leftovers go first so that their letters don't affect the capitals test: "LOVE (final)" is
    // mixed case, but the remaining "LOVE" is shouting and becomes "Love". The result waits in
    // pending_title; release.title keeps the text as read.
    std::string fixed = strip_leftovers(release.title);
    if (is_shouting(fixed)) fixed = title_case(fixed);
    if (fixed != release.title) release.pending_title = std::move(fixed);
  }
  std::string store = normalize_genre(release.genre);
  if (!store.empty() && store != release.genre) release.pending_genre = std::move(store);
  return release;
}

}  // namespace zavrin
