/*
 * Gives one role field of several selected tracks the same text as a single undoable step.
 * set_role_on_selection makes its checks before it touches anything, keeps a copy of the release,
 * then writes through the track pointers; role_label words the toast.
 */
#include "app/role_on_selection.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/lifecycle.h"
#include "app/schedule.h"
#include "app/selection.h"

namespace zavrin {

std::string_view role_label(Role role) {
  switch (role) {
    case Role::Artist: return "Artist";
    case Role::Feat: return "Guest artist";
    case Role::Writers: return "Writers";
    case Role::Producers: return "Producers";
    case Role::Genre: return "Genre";
  }
  return "Genre";  // not reached: every role is named above
}

void set_role_on_selection(App& app, Role role, std::string_view text) {
  const std::string t = trim_white_space(text);
  if (t.empty() || !app.ui.selection.is(Selection::Many) || !app.ui.release) return;
  std::vector<Track*> tracks = selected_tracks(app);
  // Leaving before the copy keeps an earlier undo state from being replaced by a change that
  // changes nothing. An empty track list also ends here.
  const bool all_hold = std::all_of(tracks.begin(), tracks.end(),
                                    [&](const Track* tr) { return track_role_field(*tr, role) == t; });
  if (all_hold) return;
  app.undo_release = clone_release(*app.ui.release);
  const std::string& release_artist = app.ui.release->artist;
  for (Track* tr : tracks) {
    // An empty artist stands for the release artist.
    if (role == Role::Artist && t == release_artist) {
      tr->artist.clear();
    } else {
      set_track_role_field(*tr, role, t);
    }
  }
  done_becomes_none(app);
  show_toast(app, fmt::format("{} set on {} tracks", role_label(role), app.ui.selection.ids.size()), true);
}

}  // namespace zavrin
