#pragma once
// The modal sheets over the dimmed window: About (name, version, links), Crash
// (the offer to send a report about an earlier run that ended badly) and SaveChanges
// (the question before a release with unsaved edits goes). A sheet only draws and
// records PlaceKind::SheetButton regions; what its buttons do is the shell's.
#include <cstdint>
#include <string>
#include <string_view>
#include "ui/view_frame.h"

namespace zavrin {

struct TextEngine;
struct UiState;

// Draws the open sheet (none: nothing) over a window of width × height logical
// pixels and appends its regions, the backdrop first.
void draw_sheet(TextEngine& te, ViewFrame& frame, double width, double height, const UiState& ui);

// The version as the About sheet shows it: without a final ".0" when what remains
// holds exactly one dot ("2.0.0" → "2.0"), else whole.
std::string about_version(std::string_view version);

// The SaveChanges sheet's heading, "Save the changes to {title}?"; a release without
// a title is called what its header calls it ("Untitled").
std::string save_changes_heading(const UiState& ui);

}  // namespace zavrin
