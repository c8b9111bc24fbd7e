#pragma once
// The sheets over the window: opening one (the About sheet, the crash-report
// offer of the Crash sheet) and the buttons of the About and Crash sheets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/state.h"

namespace zavrin {

// Opens the sheet `kind`: the focused field is committed and left, the menu closes.
void open_sheet(App& app, SheetKind kind);

// Runs a sheet button (the backdrop does nothing) and redraws.
void run_sheet_button(App& app, SheetButton button);

// Closes the open sheet as its close mark or Escape does: the focused field is
// committed and left; the Crash sheet declines the report; the unsaved-edits
// question is answered Cancel. The name prompt gets the keyboard back.
void close_sheet(App& app);

// The file address of the licence texts for a program in `exe_folder` (empty: the
// current folder): the first of ../Resources/Licenses.txt, Licenses/Licenses.txt,
// Licenses.txt and ../share/zavrin/Licenses.txt that exists, made final and fully
// percent-encoded; none without one.
std::optional<std::string> licenses_address(const std::filesystem::path& exe_folder);

// Writes the problem report for `reason` (through the App's services) and shows its
// toast.
void make_report_now(App& app, const std::string& reason);

}  // namespace zavrin
