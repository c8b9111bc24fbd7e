/*
 * Builds tracks from intake data, numbers them, works out a release's status and handles the
 * comma-separated name text kept in role fields. One template maps a role to its member, so the
 * getter, the setter and the common-value check all reach the same field. Splitting comes in two
 * forms: one drops blank items, the other keeps them because completing a suggestion needs the
 * last piece as typed. Apart from the two process-wide id counters, the functions work only on
 * what they are passed.
 */
#include "release/release.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "tags/intake.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

// Both start at 1, so 0 is not handed out unless a counter wraps.
std::atomic<std::uint32_t> track_counter{1};
std::atomic<std::uint64_t> cover_counter{1};

// The field itself, for a Track and for a const Track alike.
template <class T>
auto& role_field(T& track, Role role) {
  switch (role) {
    case Role::Artist: return track.artist;
    case Role::Feat: return track.feat;
    case Role::Writers: return track.writers;
    case Role::Producers: return track.producers;
    case Role::Genre: return track.genre;
  }
  return track.genre;  // not reached: every role is named above
}

}  // namespace

// Relaxed order is enough: the atomic increment alone makes ids distinct across threads, and no
// other data is published through them.
std::uint32_t next_track_id() { return track_counter.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t next_cover_id() { return cover_counter.fetch_add(1, std::memory_order_relaxed); }

Track new_track(const IntakeTrack& source, std::string artist, std::string genre, std::uint64_t color_slot) {
  Track t;
  t.fields() = source.fields();
  // Set after the fields() copy, so the arguments stand whatever that copy wrote.
  t.artist = std::move(artist);
  t.genre = std::move(genre);
  t.path = source.path;
  t.file_name = source.file_name;
  t.duration = source.duration;
  t.file_size = source.file_size;
  t.modified_ms = source.modified_ms;
  t.color_slot = color_slot;
  t.id = next_track_id();
  return t;
}

Release clone_release(const Release& release) {
  // Every member is a value type except the cover bytes, which are shared on purpose.
  return release;
}

// Numbers follow vector order within each disc, and a disc below 1 counts as disc 1. Discs 0, 2, 1
// give track numbers 1, 1, 2 and, with `totals`, totals 2, 1, 2. Without `totals`, track_total
// keeps its old value.
void number_tracks_in_order(std::vector<Track>& tracks, bool totals) {
  const auto disc_of = [](const Track& t) { return std::max<std::int32_t>(t.disc_no, 1); };
  std::map<std::int32_t, std::int32_t> on_disc;
  for (Track& t : tracks) t.track_no = ++on_disc[disc_of(t)];
  if (!totals) return;
  // Needs a second pass: a disc's count is final only once every track has been numbered.
  for (Track& t : tracks) t.track_total = on_disc[disc_of(t)];
}

// The first matching state wins: pending fixes hide a missing artist, which hides a missing title,
// and all three hide the save run's progress.
ReleaseStatus release_status(const Release& release, const SaveRun& save_run) {
  std::uint64_t pending = 0;
  for (const Track& t : release.tracks) {
    if (t.fix) ++pending;
  }
  if (release.cover && release.cover->cmyk) ++pending;
  if (release.pending_title) ++pending;
  if (release.pending_genre) ++pending;
  if (pending > 0) return {ReleaseStatus::FixesPending, pending, 0, 0};
  if (release.artist.empty()) return {ReleaseStatus::MissingArtist, 0, 0, 0};
  for (const Track& t : release.tracks) {
    if (t.title_missing) return {ReleaseStatus::MissingTitle, 0, 0, 0};
  }
  switch (save_run.kind) {
    case SaveRun::None:
      return {ReleaseStatus::Unsaved, 0, 0, 0};
    case SaveRun::Run:
      return {ReleaseStatus::Saving, 0, save_run.saved, save_run.total};
    // Only a finished run goes on to the per-track errors, which decide between SaveAgain and
    // Saved.
    case SaveRun::Done:
      break;
  }
  std::uint64_t failed = 0;
  for (const Track& t : release.tracks) {
    if (!t.save_error.empty()) ++failed;
  }
  if (failed > 0) return {ReleaseStatus::SaveAgain, failed, 0, 0};
  return {ReleaseStatus::Saved, 0, 0, 0};
}

std::string copyright_line(const Release& release) {
  const std::string& owner = release.label.empty() ? release.artist : release.label;
  if (release.year.empty()) return owner;
  // Trimming removes the space left when the owner is empty: "2024" and "" give "2024".
  return trim_white_space(release.year + " " + owner);
}

const std::string& track_role_field(const Track& track, Role role) { return role_field(track, role); }

void set_track_role_field(Track& track, Role role, std::string text) { role_field(track, role) = std::move(text); }

std::optional<std::string> common_role_value(const std::vector<const Track*>& tracks, Role role) {
  // No tracks gives an empty string; nullopt is kept for tracks that differ.
  if (tracks.empty()) return std::string();
  const std::string& first = track_role_field(*tracks.front(), role);
  for (const Track* t : tracks) {
    if (track_role_field(*t, role) != first) return std::nullopt;
  }
  return first;
}

std::optional<std::string> common_role_value(const std::vector<Track>& tracks, Role role) {
  std::vector<const Track*> refs;
  refs.reserve(tracks.size());
  for (const Track& t : tracks) refs.push_back(&t);
  return common_role_value(refs, role);
}

// Blank items are dropped: "A, ,B," gives "A" and "B".
std::vector<std::string> split_names(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string item = trim_white_space(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                             : comma - start));
    if (!item.empty()) out.push_back(std::move(item));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// Blank items stay, so the result has at least one entry even for empty text; accept_suggestion
// relies on this when it calls back().
std::vector<std::string> split_trimmed(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    out.push_back(trim_owned(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                 : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// In a list, an unfinished last item is replaced, while a known name (compared in lower case) is
// kept. With "Ann" known, "Ann, Bo" and "Bob" give "Ann, Bob"; were "Bo" known too, the result
// would be "Ann, Bo, Bob".
std::string accept_suggestion(std::string_view field_text, std::string_view chosen, bool is_list,
                              const std::vector<std::string>& known_names) {
  if (!is_list) return std::string(chosen);
  std::vector<std::string> items = split_trimmed(field_text);
  std::string last = unicode_lower(items.back());
  bool known = false;
  for (const std::string& name : known_names) {
    if (unicode_lower(name) == last) {
      known = true;
      break;
    }
  }
  if (!known) items.pop_back();
  std::string out;
  for (const std::string& p : items) {
    if (p.empty()) continue;
    out += p;
    out += ", ";
  }
  out += chosen;
  return out;
}

}  // namespace zavrin
