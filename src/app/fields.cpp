/*
 * Carries text between the one edit field and the release. commit_focus is the hub: it finishes
 * the field being left, then loads the new field's value into app.ui.edit. While the user types,
 * set_field_value writes the text through to the release or the selected track; trimming and
 * follow-ups such as scheduled focus moves wait until the field is left. The fields for many
 * tracks are the exception: their text reaches the tracks only when they are left.
 */
#include "app/fields.h"

#include <algorithm>

#include "app/banner_offer.h"
#include "app/role_on_selection.h"
#include "app/field_numbers.h"
#include "app/lifecycle.h"
#include "app/schedule.h"
#include "app/selection.h"
#include "app/suggestions.h"
#include "edit/field_ops.h"
#include "fixes/fixes.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

constexpr std::uint32_t next_title_ms = 320;

// Both tests compare positions in FieldId, so they hold only while the track fields stay in one
// block from TrackTitle to TrackNumber and the many-track fields come last.
bool is_track_field(FieldId f) { return f >= FieldId::TrackTitle && f <= FieldId::TrackNumber; }
bool is_many_field(FieldId f) { return f >= FieldId::ManyTracksArtist; }

// The common value of a role over the selected tracks: empty when they differ
// (the view says "Mixed"), `fallback` when they share an empty value.
std::string common_value(const App& app, Role role, std::string_view fallback) {
  const auto common = common_role_value(selected_tracks(app), role);
  if (!common) return {};
  return first_non_empty(*common, fallback);
}

void commit_title(App& app, Track& t) {
  t.title = trim_white_space(t.title);
  if (t.title.empty()) {
    // A cleared title is missing again: the save waits for one, and the title
    // made from the file name is offered as it was after the read.
    t.title_missing = true;
    t.title_suggestion = title_from_file_name(t.file_name, app.ui.release->artist);
    return;
  }
  // A title that wasn't missing needs no more. One just filled in loses the mark, and a focus
  // action follows after 320 ms.
  if (!t.title_missing) return;
  t.title_missing = false;
  t.fix_shown_at = app.services.clock();
  Action next = Action::of(ActionKind::FocusTrackTitle);
  next.id = t.id;
  schedule_action(app, next_title_ms, next);
}

void commit_field(App& app, FieldId field) {
  if (is_many_field(field)) {
    // set_field_value skips these fields, so the text is still only in the edit field.
    if (const auto role = role_of_field(field)) set_role_on_selection(app, *role, app.ui.edit.text);
    return;
  }
  if (field == FieldId::ReleaseArtist && app.ui.release) {
    Release& r = *app.ui.release;
    r.artist = trim_white_space(r.artist);
    const bool missing = std::any_of(r.tracks.begin(), r.tracks.end(), [](const Track& t) { return t.title_missing; });
    if (!r.artist.empty() && missing) schedule_action(app, next_title_ms, ActionKind::FocusMissingTitle);
    return;
  }
  Track* t = selected_track(app);
  if (!t) return;
  switch (field) {
    case FieldId::TrackTitle: commit_title(app, *t); break;
    case FieldId::TrackFeat:
    case FieldId::TrackGenre:
    case FieldId::TrackWriters:
    case FieldId::TrackProducers: {
      const Role role = *role_of_field(field);
      set_track_role_field(*t, role, trim_white_space(track_role_field(*t, role)));
      if (field != FieldId::TrackFeat) offer_banner(app, *t, role);
      break;
    }
    default: break;
  }
}

// Upper-casing can change how many bytes a character takes, so the new offset is the length of the
// upper-cased text before the old one. A position past the end counts as the end.
std::size_t upper_offset(std::string_view text, std::uint64_t pos) {
  return utf8::upper(text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(pos), text.size()))).size();
}

}  // namespace

std::optional<Role> role_of_field(FieldId field) {
  switch (field) {
    case FieldId::TrackArtist:
    case FieldId::ManyTracksArtist: return Role::Artist;
    case FieldId::TrackFeat:
    case FieldId::ManyTracksFeat: return Role::Feat;
    case FieldId::TrackGenre:
    case FieldId::ManyTracksGenre: return Role::Genre;
    case FieldId::TrackWriters:
    case FieldId::ManyTracksWriters: return Role::Writers;
    case FieldId::TrackProducers:
    case FieldId::ManyTracksProducers: return Role::Producers;
    default: return std::nullopt;
  }
}

std::string value_at_focus(const App& app, FieldId field) {
  if (field == FieldId::FirstScreenName) return app.ui.first_name;
  if (!app.ui.release) return {};
  const Release& r = *app.ui.release;
  switch (field) {
    case FieldId::ReleaseTitle: return r.title;
    case FieldId::ReleaseArtist: return r.artist;
    case FieldId::ReleaseYear: return r.year;
    case FieldId::ReleaseGenre: return r.genre;
    case FieldId::ReleaseLabel: return r.label;
    case FieldId::ReleaseUpc: return r.upc;
    case FieldId::ReleaseDiscs: return std::to_string(std::max(r.discs, 1));
    case FieldId::ManyTracksArtist: return common_value(app, Role::Artist, r.artist);
    case FieldId::ManyTracksGenre: return common_value(app, Role::Genre, r.genre);
    case FieldId::ManyTracksWriters: return common_value(app, Role::Writers, "");
    case FieldId::ManyTracksFeat: return common_value(app, Role::Feat, "");
    case FieldId::ManyTracksProducers: return common_value(app, Role::Producers, "");
    default: break;
  }
  const Track* t = selected_track(app);
  if (!t) return {};
  switch (field) {
    case FieldId::TrackTitle: return t->title;
    // An empty track artist or genre means the release's, so that is what the field shows.
    // set_field_value does the reverse and stores an empty string when the typed text equals the
    // release's.
    case FieldId::TrackArtist: return first_non_empty(t->artist, r.artist);
    case FieldId::TrackFeat: return t->feat;
    case FieldId::TrackGenre: return first_non_empty(t->genre, r.genre);
    case FieldId::TrackWriters: return t->writers;
    case FieldId::TrackProducers: return t->producers;
    case FieldId::TrackIsrc: return t->isrc;
    case FieldId::TrackNumber:
      // A negative number would become a huge one in the unsigned cast; as 0 it shows as no
      // number.
      return track_number_text(static_cast<std::uint32_t>(std::max(t->track_no, 0)),
                               static_cast<std::uint32_t>(std::max(t->track_total, 0)));
    default: return {};
  }
}

void upper_case_field(EditField& f) {
  std::string up = utf8::upper(f.text);
  if (up == f.text) return;
  // Both offsets are measured in the old text, so they must be worked out before it is replaced.
  f.caret = upper_offset(f.text, f.caret);
  f.anchor = upper_offset(f.text, f.anchor);
  f.text = std::move(up);
  clamp_caret(f);
}

void set_field_value(App& app, FieldId field, std::string_view typed) {
  // `typed` is often the edit field's own text, which the ISRC rewrites below.
  const std::string text(typed);
  if (field == FieldId::FirstScreenName) {
    app.ui.first_name = text;
    return;
  }
  // The edit field is changed too, so what the user sees matches the upper-cased ISRC stored
  // below.
  if (field == FieldId::TrackIsrc) upper_case_field(app.ui.edit);
  if (is_many_field(field) || !app.ui.release) return;
  Release& r = *app.ui.release;
  Track* t = is_track_field(field) ? selected_track(app) : nullptr;
  if (t) {
    switch (field) {
      case FieldId::TrackTitle: t->title = text; break;
      // With release artist "Ana", typing "Ana " stores an empty string, so the track keeps
      // following the release; "Ana B" is stored as typed, untrimmed.
      case FieldId::TrackArtist: t->artist = trim_white_space(text) == r.artist ? std::string() : text; break;
      case FieldId::TrackGenre: t->genre = trim_white_space(text) == r.genre ? std::string() : text; break;
      case FieldId::TrackFeat: t->feat = text; break;
      case FieldId::TrackWriters: t->writers = text; break;
      case FieldId::TrackProducers: t->producers = text; break;
      case FieldId::TrackIsrc: t->isrc = utf8::upper(text); break;
      case FieldId::TrackNumber: {
        // Both numbers are rewritten on each change: "7 of 12" gives 7 and 12, "7" drops the total
        // to 0, and text without digits clears both.
        const TrackNumber n = parse_track_number(text);
        t->track_no = static_cast<std::int32_t>(n.number);
        t->track_total = static_cast<std::int32_t>(n.total);
        break;
      }
      default: break;
    }
  } else if (!is_track_field(field)) {
    switch (field) {
      case FieldId::ReleaseTitle: r.title = text; break;
      case FieldId::ReleaseArtist: r.artist = text; break;
      case FieldId::ReleaseYear: r.year = text; break;
      case FieldId::ReleaseGenre: r.genre = text; break;
      case FieldId::ReleaseLabel: r.label = text; break;
      case FieldId::ReleaseUpc: r.upc = text; break;
      case FieldId::ReleaseDiscs: r.discs = parse_disc_count(text); break;
      default: break;
    }
  }
  done_becomes_none(app);
}

void commit_focus(App& app, std::optional<FieldId> target) {
  // Focus staying where it is commits nothing and keeps the caret and text.
  if (app.ui.focus == target) return;
  // Has to run before the focus and the edit field change: a many-track field takes its text from
  // app.ui.edit, and value_at_focus below must see the finished values.
  if (app.ui.focus) commit_field(app, *app.ui.focus);
  // A field taking the focus takes it from any control; when the focus just goes away, only a
  // focused chip loses it.
  if (target || app.ui.focused_control.kind == PlaceKind::Chip) app.ui.focused_control = Place{};
  app.ui.focus = target;
  request_redraw(app);
  if (!target) {
    update_suggestions(app);
    return;
  }
  std::string value = value_at_focus(app, *target);
  app.focus_text = value;
  app.ui.edit = new_edit_field(std::move(value));
  app.edited_since_focus = false;
  restart_caret_blink(app);
  app.keep_caret_visible = true;
  update_suggestions(app);
}

}  // namespace zavrin
