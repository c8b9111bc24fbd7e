#include "app/leave_guard.h"

#include <algorithm>
#include <utility>

#include "app/fields.h"
#include "app/lifecycle.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "app/sheets.h"

namespace zavrin {
namespace {

// Paths dropped or handed over while the question waited open now, where the answer
// left the window (as a new release after New release, as added tracks otherwise).
void resume_open_queue(App& app) {
  if (app.open_queue.empty()) return;
  const bool pending = std::any_of(app.schedule.begin(), app.schedule.end(),
                                   [](const ScheduledAction& a) { return a.kind == ActionKind::OpenQueued; });
  if (!pending) schedule_action(app, 0, ActionKind::OpenQueued);
}

void go_on(App& app, Leave leave) {
  switch (leave.kind) {
    case Leave::NewRelease: close_release(app); break;
    case Leave::OpenPaths: load_release(app, std::move(leave.paths)); break;
    case Leave::CloseWindow: app.close_approved = true; break;
  }
  resume_open_queue(app);
  request_redraw(app);
}

std::optional<Leave> take(std::optional<Leave>& slot) {
  std::optional<Leave> out = std::move(slot);
  slot.reset();
  return out;
}

}  // namespace

bool has_unsaved_edits(const App& app) {
  if (!app.ui.release) return false;
  const Release& r = *app.ui.release;
  // Leaving would end the program or drop the results of a save of these songs.
  if (app.save_in_flight && app.save_release == app.release_serial) return true;
  for (const Track& t : r.tracks) {
    if (!t.save_error.empty()) return true;
  }
  return release_fingerprint(r) != app.clean_fingerprint;
}

bool leave_pending(const App& app) {
  return app.ui.sheet == SheetKind::SaveChanges || app.leave_after_save.has_value();
}

void leave_release(App& app, Leave leave) {
  // The fields of several tracks are written into them only when they lose the
  // focus: what they hold is part of what would be lost.
  if (app.ui.release) commit_focus(app, std::nullopt);
  if (!has_unsaved_edits(app)) {
    go_on(app, std::move(leave));
    return;
  }
  // A new question takes the place of an earlier answer still waiting for its save.
  app.leave_after_save.reset();
  app.leave_asked = std::move(leave);
  if (app.ui.sheet != SheetKind::SaveChanges) open_sheet(app, SheetKind::SaveChanges);
  request_redraw(app);
}

void answer_save_changes(App& app, SheetButton button) {
  if (app.ui.sheet != SheetKind::SaveChanges) return;
  if (button != SheetButton::Save && button != SheetButton::DontSave && button != SheetButton::Cancel) return;
  std::optional<Leave> leave = take(app.leave_asked);
  app.ui.sheet = SheetKind::None;
  request_redraw(app);
  if (!leave || button == SheetButton::Cancel) {
    resume_open_queue(app);
    return;
  }
  if (button == SheetButton::DontSave) {
    go_on(app, std::move(*leave));
    return;
  }
  // Save: whatever the save button would do. When that is no save (a title or the
  // artist is missing, fixes are still to be shown), the person now sees why, and
  // nothing is left: the leave is dropped.
  press_save_button(app);
  if (app.ui.save_run.kind == SaveRun::Run) {
    app.leave_after_save = std::move(leave);
  } else {
    resume_open_queue(app);
  }
}

void leave_after_save_done(App& app) {
  std::optional<Leave> leave = take(app.leave_after_save);
  if (!leave) return;
  if (has_unsaved_edits(app)) {
    resume_open_queue(app);  // the failed songs show why; the person decides again
    return;
  }
  go_on(app, std::move(*leave));
}

}  // namespace zavrin
