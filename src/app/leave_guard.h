#pragma once
// Unsaved edits are never dropped without asking. Everything that closes or replaces
// the open release — "New release", "Open…", closing the window — goes through
// leave_release: with nothing unsaved it goes on at once; otherwise the SaveChanges
// sheet asks "Save the changes to {title}?" and the answer decides. Songs dropped or
// handed over meanwhile wait in the open queue until the answer has been carried out.
#include <cstdint>

#include "app/state.h"

namespace zavrin {

// Whether leaving the open release now would lose something the person sees: content
// that differs from what its song files hold (edits, fixes shown, added tracks, a new
// cover), songs whose last save failed, or a save of it still under way. Fixes not yet
// shown, and the values filled in on reading (the remembered artist, this year), come
// back the same when the songs are read again, and do not count.
bool has_unsaved_edits(const App& app);

// The guard: commits the focused field, then carries out `leave` when nothing unsaved
// would be lost; else opens the SaveChanges sheet with `leave` waiting for the answer
// (a request while the sheet is open takes the place of the one it asked about).
void leave_release(App& app, Leave leave);

// The answer, a button of the SaveChanges sheet: Save (what the save button
// does; `leave` goes on once that save ended with every song saved), DontSave (goes
// on), Cancel (and Escape: nothing happens). Other buttons do nothing.
void answer_save_changes(App& app, SheetButton button);

// After SaveDone: a leave waiting for that save goes on when nothing is unsaved any
// more, and is dropped otherwise (a song failed, or the release changed meanwhile).
void leave_after_save_done(App& app);

// A question is open or its save is under way: paths to open wait in the queue.
bool leave_pending(const App& app);

}  // namespace zavrin
