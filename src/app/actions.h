#pragma once
// What each timed action does when the loop finds it due.
#include <cstdint>
#include <optional>
#include <string>

#include "app/state.h"

namespace zavrin {

// Carries out one action; the caller redraws afterwards.
void run_action(App& app, const Action& action);

// Schedules the step-by-step reveal of the open release's pending fixes, the first
// landing `delay_ms` from now, and the closing FixesDone (with its toast when
// `with_toast`).
void schedule_fix_steps(App& app, std::uint32_t delay_ms, bool with_toast);

// The number of fixes still pending in the open release (tracks with a fix, a
// pending title, a pending genre, a CMYK cover).
std::uint64_t pending_fix_count(const Release& release);

// "Left out {} file{} {} can’t read".
std::string left_out_text(std::size_t unreadable);

// The toast after tracks were added: the files that could not be read and the songs
// left out because they were in the release already ("{} song{} {} already in the
// release"), either or both; none when there is nothing to say.
std::optional<std::string> added_tracks_toast(std::size_t unreadable, std::size_t already);

}  // namespace zavrin
