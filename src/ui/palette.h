/*
 * Defines the interface's colours as compile-time constants, each a hex value with an optional
 * alpha from 0 to 1.
 */
#pragma once
// The interface palette (straight alpha; n/255 alphas are exact fractions).
#include "render/scene.h"

namespace zavrin::palette {

inline constexpr Color background = hex_color(0x141414);
inline constexpr Color panel = hex_color(0x1E1E1E);
// The hot shades are slightly lighter than their base: 0x1E to 0x23 per channel here, 0x27 to 0x2F
// for control.
inline constexpr Color panel_hot = hex_color(0x232323);
inline constexpr Color control = hex_color(0x272727);
inline constexpr Color control_hot = hex_color(0x2F2F2F);
inline constexpr Color close_disc_hot = hex_color(0x363636);
inline constexpr Color menu_panel = hex_color(0x2B2B2B);
// focus_ring and text_at repeat this hex value instead of using the constant, so a new text colour
// has to be entered there too.
inline constexpr Color text = hex_color(0xE6E2DA);
inline constexpr Color text_bright = hex_color(0xF2EFE8);
inline constexpr Color text_pressed = hex_color(0xD8D4CC);
inline constexpr Color secondary = hex_color(0xA39F98);
inline constexpr Color faint = hex_color(0x6B6862);
inline constexpr Color busy_dot = hex_color(0x3D63FF);
inline constexpr Color note_dot = hex_color(0xE3BC45);
inline constexpr Color name_filled = hex_color(0xD75329);
inline constexpr Color on_name = hex_color(0x1F1C1C);
inline constexpr Color selection = hex_color(0x3F638B);
inline constexpr Color close_hot = hex_color(0xC42B1C);
// The same colour as close_hot at about 0.9 alpha, so a little of what lies beneath shows through.
inline constexpr Color close_pressed = hex_color(0xC42B1C, 230.0f / 255.0f);
inline constexpr Color white = hex_color(0xFFFFFF);
inline constexpr Color focus_ring = hex_color(0xE6E2DA, 0.6f);  // the keyboard's ring round a control

// The primary text colour at an alpha of n/255.
constexpr Color text_at(float n255) { return hex_color(0xE6E2DA, n255 / 255.0f); }

}  // namespace zavrin::palette
