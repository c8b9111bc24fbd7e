#pragma once
// What the menu's items run, and the release dialog they share with Ctrl+O and
// the drop zone.
#include <string>

#include "ui/menu.h"
#include "app/state.h"

namespace zavrin {

// Runs a menu action.
void run_command(App& app, MenuAction action);

// "Choose your release": folders, several at once; the chosen ones are read as a
// new release. Nothing on the name prompt or while a read is under way.
void open_release_dialog(App& app);

// "Check for Updates…" as the updater's state asks: a check started, the running
// one told to report, the download's notice, the ready update offered, or the
// notice that this build does not look for updates. A check runs on a thread
// called "update-check" started through `services`.
void check_for_updates(const ShellServices& services);

}  // namespace zavrin
