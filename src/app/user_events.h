#pragma once
// Applying the events that worker threads post: fonts, handed-over paths, read
// releases and added tracks, save progress and results, the updater's notices, the
// cover's pictures and its conversion.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/events.h"
#include "app/loop_control.h"
#include "app/state.h"
#include "platform/dialogs.h"
#include "updater/updater.h"

namespace zavrin {

// Consumes one event and asks for a redraw.
void handle_user_event(App& app, LoopControl& loop, UserEvent event);

// Adds paths to the open-paths queue; the first of a batch schedules OpenQueued.
void queue_paths_to_open(App& app, std::vector<std::filesystem::path> paths);

// The names of one role (the writers, the producers, the guest artists) over the tracks, in track
// and field order: split at ",", trimmed of white space, empty ones and those whose
// lower-case form is in `removed` (lower-cased names) left out.
std::vector<std::string> names_of_role(const std::vector<Track>& tracks, Role role,
                                       const std::vector<std::string>& removed);

// Hands the open release's title, artist and track titles, as they stand now, to the
// diagnostics redaction list (the names read from the songs were handed over when
// they were read).
void redact_open_release_names(const App& app);

// The text a failed song shows for how its save ended. A song that is gone is of the
// "changed" class (it must be dropped again either way) but says what happened.
std::string save_error_text(const SongSaveResult& result);

// The dialog of one update notice.
TaskDialog dialog_for_notice(const UpdateNotice& notice);

// Shows the notices in order (the dialogs of the App's services) and acts on the
// ready-to-install answer. Stops early
// when "Restart Now" handed the update to its installer (the loop then ends).
void show_update_notices(App& app, LoopControl& loop, std::vector<UpdateNotice> notices);

}  // namespace zavrin
