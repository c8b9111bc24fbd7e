#pragma once
// The release being edited: one Release with its Tracks, the values a track takes
// when its pending fixes are revealed (TrackFix), the cover picture (ReleaseCover)
// and what the save button shows (ReleaseStatus), plus the small operations on them
// that the view, the editing code and the save start share.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instant.h"
#include "tags/track_fields.h"
#include "tags/util/picture.h"

namespace zavrin {

struct IntakeTrack;

// The values a track's fields take when its fixes are revealed (complete values,
// not only the changed ones). An empty artist means: the release artist.
struct TrackFix {
  std::string title;
  std::string feat;
  std::string artist;
  std::optional<std::string> genre;  // a store genre; none when the genre stays
  bool explicit_ = false;            // "explicit" is a keyword
};

// One track of the release: its fields as edited (an empty title sets title_missing),
// and what the editor keeps beside them.
struct Track : TrackFields {
  std::filesystem::path path;
  std::string file_name;
  std::string title_suggestion;  // made from the file name while the title is missing
  std::string save_error;        // empty unless the last save of this song failed
  std::optional<TrackFix> fix;   // fixed values not yet revealed
  std::optional<Instant> fix_shown_at;
  double duration = 0;  // seconds
  std::uint64_t file_size = 0;
  double modified_ms = 0;  // ms since 1970 UTC
  std::uint64_t color_slot = 0;  // 0..8
  std::uint32_t id = 0;          // unique within the run
  bool title_missing = false;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct ReleaseCover {
  std::string mime;  // "image/jpeg" or "image/png"
  SharedBytes bytes;  // shared read-only with every copy of the release and a running save
  std::uint64_t cover_id = 0;
  std::optional<PictureSize> size;
  bool cmyk = false;  // a 4-component JPEG: a pending fix until converted to RGB
};

struct Release {
  std::string title;
  std::string artist;  // empty: still missing
  std::string year;
  std::string genre;
  std::string label;
  std::string upc;
  std::vector<Track> tracks;
  std::optional<ReleaseCover> cover;
  std::optional<std::string> pending_title;
  std::optional<std::string> pending_genre;
  std::int32_t discs = 1;
};

// The state of the last save of the open release (kept in the UI state; defined here
// because the save status depends on it). `saved` and `total` count while Run.
struct SaveRun {
  enum Kind : std::uint8_t { None, Run, Done };
  Kind kind = None;
  std::uint64_t saved = 0;
  std::uint64_t total = 0;
  static SaveRun none() { return {}; }
  static SaveRun run(std::uint64_t saved, std::uint64_t total) { return {Run, saved, total}; }
  static SaveRun done() { return {Done, 0, 0}; }
  bool operator==(const SaveRun&) const = default;
};

// What the save button shows. `count` holds the number of pending fixes
// (FixesPending) or of failed songs (SaveAgain); `saved`/`total` belong to Saving.
struct ReleaseStatus {
  enum Kind : std::uint8_t { FixesPending, MissingArtist, MissingTitle, Saving, SaveAgain, Saved, Unsaved };
  Kind kind = Unsaved;
  std::uint64_t count = 0;
  std::uint64_t saved = 0;
  std::uint64_t total = 0;
  bool operator==(const ReleaseStatus&) const = default;
};

// Fresh ids from the two process-wide counters (start at 1, atomic, never reused).
std::uint32_t next_track_id();
std::uint64_t next_cover_id();

// A track made from an intake track with the artist and genre it is to keep; a fresh id,
// no fix, no suggestion, no error.
Track new_track(const IntakeTrack& source, std::string artist, std::string genre, std::uint64_t color_slot);

// A complete copy; the cover shares its picture bytes.
Release clone_release(const Release& release);

// The tags carry the order: the tracks are numbered in list order, each disc from 1
// (disc 0 counts as disc 1, as a save writes it). With `totals` every track's total
// becomes the number of tracks on its disc.
void number_tracks_in_order(std::vector<Track>& tracks, bool totals);

ReleaseStatus release_status(const Release& release, const SaveRun& save_run);

// "{year} {label or artist}" trimmed of Unicode white space; without a year the owner
// as it stands.
std::string copyright_line(const Release& release);

// The track fields that one value may be given on several tracks at once (the card
// of several tracks, the banner's offer): the people and the genre.
enum class Role : std::uint8_t { Artist, Feat, Writers, Producers, Genre };

// The track field a role names.
const std::string& track_role_field(const Track& track, Role role);
void set_track_role_field(Track& track, Role role, std::string text);

// The role text shared byte for byte by all tracks; none when any differs; the empty
// text for no tracks.
std::optional<std::string> common_role_value(const std::vector<const Track*>& tracks, Role role);
std::optional<std::string> common_role_value(const std::vector<Track>& tracks, Role role);

// Split at ",", each item trimmed of Unicode white space (White_Space), empties dropped.
std::vector<std::string> split_names(std::string_view text);
// Split at ",", each item trimmed with trim_owned; empty items kept (n commas give n + 1).
std::vector<std::string> split_trimmed(std::string_view text);

// The field text after the user picks a suggested name. For a list field the last
// item (the name being typed) is replaced unless it is already a known name.
std::string accept_suggestion(std::string_view field_text, std::string_view chosen, bool is_list,
                              const std::vector<std::string>& known_names);

// Text without Unicode white space (White_Space property, includes U+0085) at both ends.
std::string trim_white_space(std::string_view text);
// The same, as a view into `text`.
std::string_view trim_white_space_view(std::string_view text);

}  // namespace zavrin
