#pragma once
// What stores reject and how it is fixed: featured artists written into titles or
// artist names, explicit marks in titles, export leftovers at the end of titles,
// titles in capitals and known variants of store genre names. Pure text functions,
// the per-track fix and the step that turns a read result into a Release.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "release/release.h"

namespace zavrin {

struct IntakeResult;

// The result of fix_title. `keys` names what was fixed, in the order applied:
// "explicit", "feat", "leftovers", "caps".
struct TitleFixes {
  std::string title;
  std::string feat;
  std::vector<std::string> keys;
  bool explicit_ = false;
};

// A featured-artist clause: its byte range in the text and the names it holds.
struct FeatMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string names;
};

// The store genres, in the order the genre suggestions offer them.
const std::vector<std::string>& store_genres();

TitleFixes fix_title(std::string_view title, std::string_view feat, bool explicit_flag);

// A bracketed "(feat. …)" clause, else a trailing "feat. …" clause (which stops before
// a bracketed group at the very end, so "(Radio Edit)" stays in the title).
std::optional<FeatMatch> find_feat(std::string_view text);

// Export leftovers ("final", "master", "wip", versions …) removed from the end; never
// removes everything.
std::string strip_leftovers(std::string_view text);

// At least four letters, all of them capitals, and not "VIII".
bool is_shouting(std::string_view text);

// Title capitals: small words kept small inside, acronyms in capitals.
std::string title_case(std::string_view text);

// The store genre for a known variant ("Hip Hop" → "Hip-Hop/Rap"); empty when none.
std::string normalize_genre(std::string_view genre);

// The first list, then the second unless it equals the first ignoring case; ", " joined.
std::string merge_names(std::string_view first, std::string_view second);

// The title offered for a track without one, made from its file name.
std::string title_from_file_name(std::string_view file_name, std::string_view release_artist);

// Applies the fixes to a track just made by new_track: a "Title (feat. Name)" title is
// split at once; everything else waits in the track's TrackFix.
Track fix_new_track(Track track, std::string_view release_artist);

// A Release from a read result and the remembered "me" name, every track fixed.
Release build_release(IntakeResult result, std::string_view me);

// The current year in UTC as decimal digits (1970 for a clock before 1970).
std::string current_utc_year();

}  // namespace zavrin
