#pragma once
// Starting and ending the work on a release: reading a new one, adding tracks,
// saving, closing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "tags/save/job.h"

namespace zavrin {

// Reads a new release from the paths on a reader thread (refused while a read or
// an add is under way, or for no paths).
void load_release(App& app, std::vector<std::filesystem::path> paths);

// Reads more songs into the open release (refused without a release, while an add
// or a save runs, or for no paths).
void add_tracks(App& app, std::vector<std::filesystem::path> paths);

// Saves every track (again = false) or only those whose last save failed.
void start_save(App& app, bool again);

// Drops the open release and returns to the drop zone.
void close_release(App& app);

// A change to the release: a finished save no longer describes it, so the button
// shows the release unsaved again (a save under way keeps its progress).
void done_becomes_none(App& app);

// SaveDone: the save that just ended shows "Saved", unless the release changed
// while it ran (or another release is open now).
void save_done(App& app);

// The open release is as its song files hold it (it was just read).
void mark_release_clean(App& app);

// Why a save would be refused now; none when it may start.
enum class SaveRefusal { NoRelease, Running, Blocked, NoArtist, NothingToSave };
std::optional<SaveRefusal> save_refusal(const App& app, bool again);

// The job for the tracks to save (all, or those whose last save failed).
SaveJob build_save_job(const Release& release, bool again);

// What a save writes of the release, as one text: equal texts mean the songs would
// get the same tags. File marks and save errors are not part of it.
std::string release_fingerprint(const Release& release);

// Empties the schedule (and forgets a cover conversion out, a fix step already
// started). Paths still waiting to be opened are not left stranded: their
// OpenQueued is scheduled again, so they open (or are refused) like any drop; and a
// toast or banner still showing keeps its hide.
void clear_schedule(App& app);

}  // namespace zavrin
