#pragma once
// The left button and what it lands on. A press counts clicks and does what must
// happen at once (fields, chips, the title suggestion, preparing a row drag); the
// release lets a dragged row go or runs the action of the place under the pointer.
// pointer.cpp: counting, press, release. place_actions.cpp: the release actions
// (save button, Undo, banner, menu, Continue). cover_chooser.cpp: the cover
// chooser. chips.cpp: picking and forgetting a suggested name.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "ui/place.h"
#include "app/state.h"

namespace zavrin {

// Counts a press at (x, y): one more when it lies less than 4 px from the last
// press on both axes and less than 500 ms after it (stopping at 255), else 1.
// Returns the new count.
std::uint8_t count_press(App& app, double x, double y);

// What a press on `place` does at once; true when it is consumed (its release
// then does nothing).
bool press_place(App& app, const Place& place);

// The left button went down at logical (x, y) on `place` (the window chrome has
// let it through): the save button looks pressed, and the press does what it does.
void press_pointer(App& app, const Place& place, double x, double y);

// The left button went up at the pointer.
void release_pointer(App& app);

// A click at logical (x, y) on `place`, as the left button makes it: the press there,
// then the release. Where the last frame has no region of `place` at that point (a
// row scrolled out of sight, a control under the open menu), the place's press runs,
// or its release action when the press does nothing.
void click_place(App& app, const Place& place, double x, double y);

// The release action of `place` (none included: a click beside everything).
void perform_place_action(App& app, const Place& place);

// A control pressed from the keyboard (Enter or Space on it): what a click on it
// does. The menu button opens the menu with its first item highlighted, as F10 does.
void press_control(App& app, const Place& place);

// The name prompt's Continue (and Enter in its field): a name that is not empty
// once trimmed becomes "me" and the newest past artist, and the drop zone shows.
void set_me_and_continue(App& app);

// The save button's action for the release status.
void press_save_button(App& app);

// The toast's Undo: the release before the change comes back.
void undo_from_toast(App& app);

// The banner's "use on all tracks".
void apply_banner(App& app);

// The cover chooser: a picture picked in the dialog becomes the release's cover.
void choose_cover(App& app);

// The picture bytes of a chosen cover file, or the toast that refuses it. The size
// is checked before anything is read, and no more than one byte past the limit is
// ever read, so a huge file is refused without being loaded.
inline constexpr std::uint64_t cover_byte_limit = 20'000'000;
Result<std::vector<std::uint8_t>> read_cover_file(const std::filesystem::path& path);

// A suggestion chip: use or forget the name at `index` (out of range: nothing).
void use_suggestion(App& app, std::size_t index);
void forget_suggestion(App& app, std::size_t index);
// The selected track's title suggestion becomes its title.
void use_title_suggestion(App& app);

}  // namespace zavrin
