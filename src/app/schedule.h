#pragma once
// The schedule of timed actions and the about-to-wait rule that runs it: which
// actions are due, what animates, and when the loop must wake next.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"

namespace zavrin {

// How long a toast and the banner stay before they hide themselves.
inline constexpr std::uint32_t toast_shown_ms = 6000;
inline constexpr std::uint32_t banner_shown_ms = 10000;

// Appends `action` due `delay_ms` from now.
void schedule_action(App& app, std::uint32_t delay_ms, Action action);
void schedule_action(App& app, std::uint32_t delay_ms, ActionKind kind);

// Replaces the toast and schedules its HideToast 6 s later. No redraw of its own.
void show_toast(App& app, std::string text, bool with_undo);

// Schedules the HideToast and HideBanner of the toast and banner showing now, due
// when their time is up (at once when it is over already).
void schedule_overlay_hides(App& app);

// Asks for a frame; without a window nothing happens.
void request_redraw(App& app);

// Shows the caret at once and starts its blink over, so it stays in sight while the
// field is being used (a key, a press, a new focus). No redraw of its own.
void restart_caret_blink(App& app);

// Takes the actions due at `now` out of the schedule, earliest first; equal due
// times keep the order in which they were scheduled. The rest keep their order.
std::vector<ScheduledAction> take_due_actions(App& app, Instant now);

// Whether something on screen is moving at `now` (the loop then draws every 8 ms).
bool something_animates(const App& app, Instant now);

// The next wake-up after a pass at `now`: 8 ms ahead while animating; else the
// earliest due action, with a field focused the next caret toggle, and the start of
// the list indicator's fade; else none.
std::optional<Instant> next_wake(const App& app, Instant now, bool animating);

}  // namespace zavrin
