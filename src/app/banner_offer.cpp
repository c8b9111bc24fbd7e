#include "app/banner_offer.h"

#include "app/role_on_selection.h"
#include "app/schedule.h"

namespace zavrin {
namespace {

// The value a track shows for the role: its genre follows the release genre when
// it has none of its own.
const std::string& shown_value(const Release& r, const Track& t, Role role) {
  const std::string& own = track_role_field(t, role);
  return role == Role::Genre && own.empty() ? r.genre : own;
}

}  // namespace

void offer_banner(App& app, const Track& committed, Role role) {
  if (!app.ui.release || app.ui.release->tracks.size() < 2) return;
  const Release& r = *app.ui.release;
  const std::string v = trim_white_space(shown_value(r, committed, role));
  if (v.empty()) return;
  bool all_equal = true;
  for (const Track& t : r.tracks) {
    if (t.id != committed.id && shown_value(r, t, role) != v) all_equal = false;
  }
  if (all_equal) return;
  const Instant now = app.services.clock();
  app.ui.banner = Banner{std::string(role_label(role)), v, now, role};
  Action hide = Action::of(ActionKind::HideBanner);
  hide.stamp = now;
  schedule_action(app, banner_shown_ms, hide);
}

}  // namespace zavrin
