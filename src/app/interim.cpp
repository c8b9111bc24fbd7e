#include "app/interim.h"

#include "app/clock.h"
#include "app/schedule.h"
#include "edit/edit_field.h"
#include "memory/name_memory.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

const Track* selected_track(const App& app) {
  if (!app.ui.release || !app.ui.selection.is(Selection::One)) return nullptr;
  for (const auto& t : app.ui.release->tracks) {
    if (t.id == app.ui.selection.id) return &t;
  }
  return nullptr;
}

std::string field_value(const App& app, FieldId field) {
  if (field == FieldId::First) return app.ui.first_name;
  if (const Release* r = app.ui.release ? &*app.ui.release : nullptr) {
    switch (field) {
      case FieldId::RelTitle: return r->title;
      case FieldId::Artist: return r->artist;
      case FieldId::Year: return r->year;
      case FieldId::RelGenre: return r->genre;
      case FieldId::Label: return r->label;
      case FieldId::Upc: return r->upc;
      case FieldId::Discs: return std::to_string(r->discs);
      default: break;
    }
  }
  if (const Track* t = selected_track(app)) {
    switch (field) {
      case FieldId::Title: return t->title;
      case FieldId::TArtist: return t->artist;
      case FieldId::Feat: return t->feat;
      case FieldId::TGenre: return t->genre;
      case FieldId::Writers: return t->writers;
      case FieldId::Producers: return t->producers;
      case FieldId::Isrc: return t->isrc;
      default: break;
    }
  }
  return {};
}

// Removes the last UTF-8 character of `s`.
void pop_char(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

void interim_update_suggestions(App& app) { app.ui.suggestions.clear(); }

void interim_set_selection(App& app, Selection selection) {
  app.ui.selection = std::move(selection);
  app.ui.selection_changed_at = clock_now();
}

void interim_focus_field(App& app, std::optional<FieldId> field) {
  app.ui.focus = field;
  app.ui.edit = new_edit_field(field ? field_value(app, *field) : std::string());
  app.focus_text = app.ui.edit.text;
  app.edited_since_focus = false;
  app.ui.caret_shown = true;
  app.caret_phase_at = clock_now();
  app.keep_caret_visible = field.has_value();
  interim_update_suggestions(app);
}

void interim_select_track_title(App& app, std::uint32_t track_id) {
  interim_set_selection(app, Selection::one(track_id));
  interim_focus_field(app, FieldId::Title);
}

void interim_open_crash_sheet(App& app) {
  interim_focus_field(app, std::nullopt);
  app.ui.menu_open = false;
  app.ui.menu_highlight.reset();
  app.ui.sheet = SheetKind::Crash;
  request_redraw(app);
}

void interim_set_me_and_continue(App& app) {
  std::string name = trim_owned(app.ui.first_name);
  if (name.empty()) return;
  set_memory_me(app.memory, name);
  remember_names(app.memory, "artists", {name});
  (void)save_memory(app.memory, app.app_data);
  app.ui.suggestions.clear();
  app.ui.screen = Screen::Empty;
  interim_focus_field(app, std::nullopt);
  request_redraw(app);
}

void interim_handle_key(App& app, const LoopEvent& key) {
  if (!key.pressed || app.ui.screen != Screen::First || app.ui.focus != FieldId::First) return;
  if (key.key == "Return" || key.key == "Keypad Enter") {
    interim_set_me_and_continue(app);
  } else if (key.key == "Backspace") {
    pop_char(app.ui.first_name);
    app.ui.edit = new_edit_field(app.ui.first_name);
    request_redraw(app);
  }
}

void interim_handle_text(App& app, const std::string& text) {
  if (app.ui.screen != Screen::First || app.ui.focus != FieldId::First) return;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return;  // control characters stay out
  }
  app.ui.first_name += text;
  app.ui.edit = new_edit_field(app.ui.first_name);
  app.edited_since_focus = true;
  request_redraw(app);
}

}  // namespace zavrin
