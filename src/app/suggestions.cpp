/*
 * Rebuilds the chip list from the current state. update_suggestions asks kind_of which list suits
 * the screen and focus, then one builder reads the typed text, the name memory and the open
 * release, and its result replaces the old chips. Matching is done on lower-cased text, while the
 * chips keep their stored spelling. Nothing is cached between calls, so the chips stay as they
 * were until update_suggestions runs again after a change.
 */
#include "app/suggestions.h"

#include <algorithm>
#include <string_view>

#include "app/fields.h"
#include "app/selection.h"
#include "fixes/fixes.h"
#include "memory/name_memory.h"
#include "tags/util/text.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

constexpr std::size_t first_screen_limit = 4;
constexpr std::size_t people_limit = 6;
constexpr std::size_t label_limit = 6;
constexpr std::size_t genre_limit_typed = 5;
constexpr std::size_t genre_limit_untyped = 6;

using Names = std::vector<std::string>;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Compares exactly; callers that want to ignore case pass lower-cased text and a lower-cased list.
bool contains(const Names& list, std::string_view s) { return std::find(list.begin(), list.end(), s) != list.end(); }

// True when the lower-cased text, or one of its words, starts with q. Words are
// runs of characters that `is_separator` does not take.
template <class Separator>
bool word_starts_with(std::string_view lower, std::string_view q, Separator is_separator) {
  // The rest of the text from a word's start is compared, not just that word, so q may run across
  // separators: with genre_separator both "hop" and "hip-h" find "hip-hop", but "op" does not.
  bool at_word_start = true;
  for (std::size_t i = 0; i < lower.size();) {
    const std::size_t start = i;
    const bool sep = is_separator(utf8::next(lower, i));
    if (!sep && at_word_start && starts_with(lower.substr(start), q)) return true;
    at_word_start = sep;
  }
  return false;
}

struct Kind {
  enum Of { None, FirstScreen, People, Genres, Labels } of = None;
  PastList past = PastList::Artists;  // the past list of the people fields
};

// Also the guard for the builders: People, Genres and Labels are returned only with a release open
// and a field focused, which people and labels dereference without checking again.
Kind kind_of(const App& app) {
  if (app.ui.screen == Screen::First) return {Kind::FirstScreen, PastList::Artists};
  if (app.ui.screen != Screen::Release || !app.ui.release || !app.ui.focus) return {};
  switch (*app.ui.focus) {
    case FieldId::TrackArtist:
    case FieldId::ReleaseArtist: return {Kind::People, PastList::Artists};
    case FieldId::TrackFeat:
    case FieldId::ManyTracksFeat: return {Kind::People, PastList::Feat};
    case FieldId::TrackWriters:
    case FieldId::ManyTracksWriters: return {Kind::People, PastList::Writers};
    case FieldId::TrackProducers:
    case FieldId::ManyTracksProducers: return {Kind::People, PastList::Producers};
    case FieldId::TrackGenre:
    case FieldId::ReleaseGenre: return {Kind::Genres};
    case FieldId::ReleaseLabel: return {Kind::Labels};
    default: return {};
  }
}

Names first_screen_names(const App& app) {
  const std::string q = utf8::lower(trim_white_space(app.ui.first_name));
  const Names past = past_names(app.memory, PastList::Artists);
  // Once the typed name equals a past one, the prefix test is dropped and the other names are
  // offered. With Ana, Anabel and Bo remembered, "an" gives Ana and Anabel, while "ana" gives
  // Anabel and Bo.
  const bool exact = std::any_of(past.begin(), past.end(), [&](const std::string& n) { return utf8::lower(n) == q; });
  Names out;
  for (const std::string& name : past) {
    if (out.size() == first_screen_limit) break;
    const std::string lower = utf8::lower(name);
    if (lower == q) continue;
    if (exact || starts_with(lower, q)) out.push_back(name);
  }
  return out;
}

Names people(const App& app, FieldId field, PastList past_list) {
  Names release_names = collect_field_values(app, field);
  for (auto& n : split_names(app.focus_text)) release_names.push_back(std::move(n));

  // Candidates, the first written form of each name (ignoring case) winning.
  Names candidates, seen;
  // Both lists grow together, so seen[i] is the lower-cased form of candidates[i]; the final loop
  // relies on that pairing.
  auto add = [&](const std::string& name) {
    std::string lower = utf8::lower(name);
    if (lower.empty() || contains(seen, lower)) return;
    seen.push_back(std::move(lower));
    candidates.push_back(name);
  };
  const std::string me = memory_me(app.memory);
  const std::string me_lower = utf8::lower(me);
  // When the release names the user, that name goes in first, in the spelling the memory holds.
  if (std::any_of(release_names.begin(), release_names.end(), [&](const std::string& n) { return utf8::lower(n) == me_lower; }))
    add(me);
  // The order of adding is the ranking: names from the release, then this field's past list, then
  // the other remembered people. The limit cuts from the end.
  for (const auto& n : release_names) add(n);
  for (const auto& n : past_names(app.memory, past_list)) add(n);
  for (const auto& n : people_names(app.memory)) add(n);

  // Only the last name in the field is the query; the ones before it just keep their own chips
  // away.
  const Names pieces = split_trimmed(app.ui.edit.text);
  std::string q = pieces.empty() ? std::string() : utf8::lower(pieces.back());
  if (contains(seen, q)) q.clear();  // a finished name lists all the others

  // The query piece is in here too, so a finished last name is not offered again after q was
  // cleared: "Ana, Bo" with both known lists neither.
  Names left_out;
  for (const auto& p : pieces) left_out.push_back(utf8::lower(p));
  // The release artist is not offered as a guest on their own release.
  if ((field == FieldId::TrackFeat || field == FieldId::ManyTracksFeat) && !app.ui.release->artist.empty())
    left_out.push_back(utf8::lower(app.ui.release->artist));
  for (const auto& n : app.removed_names) left_out.push_back(utf8::lower(n));

  Names out;
  for (std::size_t i = 0; i < candidates.size() && out.size() < people_limit; ++i) {
    const std::string& lower = seen[i];
    if (contains(left_out, lower)) continue;
    if (q.empty() || word_starts_with(lower, q, is_trim_char)) out.push_back(candidates[i]);
  }
  return out;
}

bool genre_separator(char32_t c) { return is_trim_char(c) || c == U'&' || c == U'-' || c == U'/'; }

Names genres(const App& app) {
  const std::string& text = app.ui.edit.text;
  // Until the field is edited, its existing genre does not filter, so focusing it shows the
  // general list.
  const std::string q = app.edited_since_focus ? utf8::lower(trim_owned(text)) : std::string();
  Names list;
  // A genre recognised from the typed text leads the list, even where the word match below would
  // not find it; the contains check then avoids a second chip.
  if (std::string g = normalize_genre(q); !g.empty()) list.push_back(std::move(g));
  for (const std::string& name : store_genres()) {
    if (contains(list, name)) continue;
    if (q.empty() || word_starts_with(utf8::lower(name), q, genre_separator)) list.push_back(name);
  }
  // Removed before the cut, so the genre already in the field does not use up a place. The
  // comparison is exact: a spelling that differs in case stays on offer.
  std::erase(list, text);
  list.resize(std::min(list.size(), q.empty() ? genre_limit_untyped : genre_limit_typed));
  return list;
}

Names labels(const App& app) {
  Names typed;
  const std::string_view text = app.ui.edit.text;
  // Splits at commas and keeps empty pieces, so typed has at least one entry and back() is valid.
  // "Alpha, Be" becomes "alpha" and "be": labels starting with "be" are offered and Alpha is left
  // out. After "Alpha," the query is empty and matches the remaining labels.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    typed.push_back(utf8::lower(trim_white_space(text.substr(start, comma == std::string_view::npos ? comma : comma - start))));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const std::string& q = typed.back();
  Names out;
  for (const std::string& name : past_names(app.memory, PastList::Labels)) {
    if (out.size() == label_limit) break;
    const std::string lower = utf8::lower(name);
    if (contains(typed, lower) || name == app.ui.release->label) continue;
    if (starts_with(lower, q)) out.push_back(name);
  }
  return out;
}

}  // namespace

std::vector<std::string> collect_field_values(const App& app, FieldId field) {
  Names out;
  if (!app.ui.release) return out;
  const Release& r = *app.ui.release;
  auto add = [&](std::string_view value) {
    for (auto& n : split_names(value)) out.push_back(std::move(n));
  };
  if (field != FieldId::ReleaseArtist) add(r.artist);
  // May be null when no track is selected; then no track value is skipped.
  const Track* editing = selected_track(app);
  for (const Track& t : r.tracks) {
    // Only the single-track fields skip a value, and only in the selected track; for the
    // ManyTracks fields the values of all tracks are collected.
    const bool mine = editing && editing->id == t.id;
    if (!(mine && field == FieldId::TrackArtist)) add(t.artist);
    if (!(mine && field == FieldId::TrackFeat)) add(t.feat);
    if (!(mine && field == FieldId::TrackWriters)) add(t.writers);
    if (!(mine && field == FieldId::TrackProducers)) add(t.producers);
  }
  return out;
}

void update_suggestions(App& app) {
  const Kind k = kind_of(app);
  switch (k.of) {
    case Kind::None: app.ui.suggestions.clear(); break;
    case Kind::FirstScreen: app.ui.suggestions = first_screen_names(app); break;
    case Kind::People: app.ui.suggestions = people(app, *app.ui.focus, k.past); break;
    case Kind::Genres: app.ui.suggestions = genres(app); break;
    case Kind::Labels: app.ui.suggestions = labels(app); break;
  }
}

}  // namespace zavrin
