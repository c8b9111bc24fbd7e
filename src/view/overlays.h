#pragma once
// The transient layers over the screens: the banner that offers an edited value
// for every track (part of the release screen, drawn after the card column), the
// toast pill at the top right below the header, and the in-window menu under the
// menu button with its window-wide catcher. All three are drawn from the UI state
// alone; what their buttons do is the shell's.
#include "ui/view_frame.h"

namespace zavrin {

struct TextEngine;
struct UiState;

// The banner, when the UI state has one and a release is open; it slides in from
// 24 px to the right and fades in over 0.32 s after it was shown (at the frame's
// input.now). Records Card on its body, then BannerX and BannerApply.
void draw_banner(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame);

// The toast, when one is shown; records Undo on its button (the pill itself
// records nothing, so a press beside the button lands on what lies below).
void draw_toast(TextEngine& te, ViewFrame& frame, double width, const UiState& ui);

// The open menu: MenuCatch over the whole window, then one MenuItem per item
// (sub = the item's index, separators not counted).
void draw_menu(TextEngine& te, ViewFrame& frame, double width, double height, const UiState& ui);

}  // namespace zavrin
