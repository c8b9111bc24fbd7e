/*
 * Applies a picked suggestion to the field being edited, forgets one for good, or accepts a
 * track's suggested title. A pick goes from its index in app.ui.suggestions through pick_name,
 * where the field's kind decides whether the name replaces the text or is merged into it. The edit
 * buffer and the stored value are both written, so they have to be kept equal.
 */
#include "app/role_on_selection.h"
#include "app/fields.h"
#include "app/memory_save.h"
#include "app/pointer.h"
#include "app/selection.h"
#include "app/suggestions.h"
#include "memory/name_memory.h"

namespace zavrin {
namespace {

// The names a pick treats as already known: the release's people, the names the
// field held when it was focused, and the remembered people.
std::vector<std::string> known_names(const App& app, FieldId field) {
  std::vector<std::string> known = collect_field_values(app, field);
  // focus_text is split into single names, so each counts as known by itself.
  for (std::string& n : split_names(app.focus_text)) known.push_back(std::move(n));
  for (std::string& n : people_names(app.memory)) known.push_back(std::move(n));
  return known;
}

enum class PickKind { None, Replace, AddToList, ReplaceName };

PickKind pick_kind(FieldId f) {
  switch (f) {
    case FieldId::TrackGenre:
    case FieldId::ReleaseGenre:
    case FieldId::ReleaseLabel: return PickKind::Replace;
    case FieldId::TrackFeat:
    case FieldId::TrackWriters:
    case FieldId::TrackProducers:
    case FieldId::ManyTracksWriters:
    case FieldId::ManyTracksFeat:
    case FieldId::ManyTracksProducers: return PickKind::AddToList;
    case FieldId::TrackArtist:
    case FieldId::ReleaseArtist: return PickKind::ReplaceName;
    default: return PickKind::None;
  }
}

bool is_many_field(FieldId f) { return f == FieldId::ManyTracksWriters || f == FieldId::ManyTracksFeat || f == FieldId::ManyTracksProducers; }

void pick_name(App& app, FieldId field, const std::string& name) {
  switch (pick_kind(field)) {
    case PickKind::None: return;
    case PickKind::Replace:
      set_field_value(app, field, name);
      app.ui.edit = new_edit_field(name);
      // The label keeps the focus and gets fresh suggestions, while picking a genre finishes the
      // field.
      if (field == FieldId::ReleaseLabel) {
        update_suggestions(app);
      } else {
        commit_focus(app, std::nullopt);
      }
      return;
    case PickKind::AddToList:
    case PickKind::ReplaceName: {
      const bool adding = pick_kind(field) == PickKind::AddToList;
      std::string text = accept_suggestion(app.ui.edit.text, name, adding, known_names(app, field));
      app.ui.edit = new_edit_field(text);
      // Fields for many tracks write the whole merged text to the selected tracks through their
      // role, not through set_field_value.
      if (const auto role = role_of_field(field); role && is_many_field(field)) {
        set_role_on_selection(app, *role, text);
        update_suggestions(app);
        return;
      }
      set_field_value(app, field, text);
      if (field == FieldId::ReleaseArtist) {
        commit_focus(app, std::nullopt);
      } else {
        update_suggestions(app);
      }
      return;
    }
  }
}

}  // namespace

void use_suggestion(App& app, std::size_t index) {
  if (index >= app.ui.suggestions.size()) return;
  // Copied, because the suggestions are updated before the work is done and a reference into the
  // list might not survive that.
  const std::string name = app.ui.suggestions[index];
  // The name prompt keeps its value in first_name and has no release field to set, so it is
  // handled before pick_name.
  if (app.ui.screen == Screen::First) {
    app.ui.first_name = name;
    app.ui.edit = new_edit_field(name);
    app.ui.focus = FieldId::FirstScreenName;
    update_suggestions(app);
    return;
  }
  if (app.ui.focus) pick_name(app, *app.ui.focus, name);
}

void forget_suggestion(App& app, std::size_t index) {
  if (index >= app.ui.suggestions.size()) return;
  const std::string name = app.ui.suggestions[index];
  // The memory is changed and saved before the suggestions are updated, so the update works from
  // memory without the name.
  forget_name(app.memory, name);
  app.removed_names.push_back(name);
  save_memory_or_note(app.memory, app.app_data);
  update_suggestions(app);
}

void use_title_suggestion(App& app) {
  Track* t = selected_track(app);
  if (!t) return;
  const std::string text = t->title_suggestion;
  // The title field takes the focus first, so the edit buffer belongs to it when the text is put
  // in; clearing the focus afterwards finishes the edit.
  if (app.ui.focus != FieldId::TrackTitle) commit_focus(app, FieldId::TrackTitle);
  app.ui.edit = new_edit_field(text);
  set_field_value(app, FieldId::TrackTitle, text);
  commit_focus(app, std::nullopt);
}

}  // namespace zavrin
