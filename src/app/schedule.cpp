/*
 * Keeps timed actions in app.schedule, unsorted, and works out when the loop must run again. The
 * schedule_action overloads append, take_due_actions removes what has come due and hands it to the
 * caller to run, and next_wake looks at what remains. Toasts and banners get hide actions stamped
 * with their shown_at.
 */
#include "app/schedule.h"

#include <algorithm>

#include "ui/list_bar.h"

namespace zavrin {

void schedule_action(App& app, std::uint32_t delay_ms, Action action) {
  ScheduledAction s;
  s.due = app.services.clock().plus_ms(delay_ms);
  s.kind = action.kind;
  s.flag = action.flag;
  s.id = action.id;
  s.stamp = action.stamp;
  app.schedule.push_back(s);
}

void schedule_action(App& app, std::uint32_t delay_ms, ActionKind kind) {
  schedule_action(app, delay_ms, Action::of(kind));
}

void show_toast(App& app, std::string text, bool with_undo) {
  Toast t;
  t.text = std::move(text);
  t.shown_at = app.services.clock();
  t.with_undo = with_undo;
  Action hide = Action::of(ActionKind::HideToast);
  // The stamp ties this hide to this toast: the hide of a replaced toast stays in the schedule,
  // and only its older stamp tells the two apart.
  hide.stamp = t.shown_at;
  app.ui.toast = std::move(t);
  schedule_action(app, toast_shown_ms, hide);
}

namespace {
// What is left of `span_ms` after `shown_at`, 0 once it is over.
std::uint32_t left_of(const Instant& now, const Instant& shown_at, std::uint32_t span_ms) {
  const std::uint64_t gone = now.millis_since(shown_at);
  // With a span of 6000, 2500 ms gone leaves 3500 and 7000 gone leaves 0. Comparing in 64 bits
  // first means the narrowed value is below the span and the subtraction can't wrap.
  return gone >= span_ms ? 0 : span_ms - static_cast<std::uint32_t>(gone);
}
}  // namespace

// Adds to the schedule without looking for hides already there, so a second call leaves two with
// the same stamp.
void schedule_overlay_hides(App& app) {
  const Instant now = app.services.clock();
  if (app.ui.toast) {
    Action hide = Action::of(ActionKind::HideToast);
    hide.stamp = app.ui.toast->shown_at;
    schedule_action(app, left_of(now, hide.stamp, toast_shown_ms), hide);
  }
  if (app.ui.banner) {
    Action hide = Action::of(ActionKind::HideBanner);
    hide.stamp = app.ui.banner->shown_at;
    schedule_action(app, left_of(now, hide.stamp, banner_shown_ms), hide);
  }
}

void request_redraw(App& app) {
  if (app.window) app.redraw_requested = true;
}

void restart_caret_blink(App& app) {
  app.ui.caret_shown = true;
  app.caret_phase_at = app.services.clock();
}

std::vector<ScheduledAction> take_due_actions(App& app, Instant now) {
  std::vector<ScheduledAction> due;
  std::vector<ScheduledAction> rest;
  for (auto& a : app.schedule) (a.due <= now ? due : rest).push_back(a);
  // The schedule is settled before the caller runs anything, so an action that schedules another
  // appends to the remaining list.
  app.schedule = std::move(rest);
  std::stable_sort(due.begin(), due.end(),
                   [](const ScheduledAction& a, const ScheduledAction& b) { return a.due < b.due; });
  return due;
}

namespace {
bool less_than_ago(const Instant& now, const Instant& then, std::uint64_t ms) {
  // An instant in the future (a clock that went backwards) counts as just now.
  return now.nanos_since(then) < ms * 1'000'000u;
}
}  // namespace

bool something_animates(const App& app, Instant now) {
  if (app.ui.release) {
    for (const auto& t : app.ui.release->tracks) {
      if (t.fix_shown_at && less_than_ago(now, *t.fix_shown_at, 550)) return true;
    }
  }
  if (app.ui.selection_changed_at && less_than_ago(now, *app.ui.selection_changed_at, 330)) return true;
  if (app.ui.banner && less_than_ago(now, app.ui.banner->shown_at, 370)) return true;
  if (list_bar_fading(app.ui, now)) return true;
  // A row that is pressed but not yet dragged doesn't count as moving.
  return app.row_drag && app.row_drag->dragging;
}

std::optional<Instant> next_wake(const App& app, Instant now, bool animating) {
  // Due actions are not looked at here: the next pass comes within 8 ms anyway.
  if (animating) return now.plus_ms(8);
  std::optional<Instant> wake;
  for (const auto& a : app.schedule) {
    if (!wake || a.due < *wake) wake = a.due;
  }
  if (app.ui.focus) {
    // Measured from caret_phase_at, so the wake time moves on only when that instant does. With an
    // action due in 6000 ms and a phase begun just now, the caret wins at 500.
    Instant blink = app.caret_phase_at.plus_ms(500);
    if (!wake || blink < *wake) wake = blink;
  }
  if (auto fade = list_bar_next_change(app.ui, now); fade && (!wake || *fade < *wake)) wake = fade;
  return wake;
}

}  // namespace zavrin
