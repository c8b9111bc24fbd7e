/*
 * Lays out, labels and draws the window's three caption buttons. Labelling and drawing both start
 * from caption_layout, so given the same width and scale their rectangles agree. The layout mixes
 * units: button edges are logical, icon measures are device pixels, and drawing divides the latter
 * by the scale just before recording a shape.
 */
#include "view/caption.h"

#include <algorithm>
#include <cmath>

#include "ui/palette.h"
#include "widgets/regions.h"

namespace zavrin {

namespace {
constexpr CaptionButton caption_buttons_left_to_right[3] = {CaptionButton::Minimize, CaptionButton::Maximize,
                                                            CaptionButton::Close};
}  // namespace

// Edges are rounded in device pixels and divided back to logical ones. At scale 1.25 the height is
// round(88.75) / 1.25 = 71.2.
CaptionLayout caption_layout(double width, double scale) {
  CaptionLayout c;
  // A scale below 1, infinite or NaN counts as 1, so the divisions by s below are sound.
  c.s = scale >= 1 && std::isfinite(scale) ? scale : 1.0;
  const double s = c.s;
  c.d = std::round(10 * s);
  // The line thickens at .75 steps and is at least one pixel: 1 at scale 1.5, 2 at 1.75.
  c.t = std::max(std::floor(s + 0.25), 1.0);
  c.h = std::round(71 * s) / s;
  c.icon_top = std::round((c.h / 2) * s - c.d / 2);
  c.o = std::round(2 * s);
  for (int k = 0; k < 3; ++k) {
    // Each button is 46 wide. right[k] rounds the same position as left[k + 1], so neighbours meet
    // without a gap or overlap.
    c.left[k] = std::round(s * (width - 138 + 46 * k)) / s;
    c.right[k] = std::round(s * (width - 92 + 46 * k)) / s;
    const double centre = width - 138 + 46 * k + 23;
    c.icon_left[k] = std::round(s * centre - c.d / 2);
  }
  return c;
}

void label_caption_buttons(ViewFrame& frame, double width, double scale, const CaptionLook& look) {
  const CaptionLayout c = caption_layout(width, scale);
  const char* names[3] = {"Minimize", look.maximized ? "Restore" : "Maximize", "Close"};
  for (int k = 0; k < 3; ++k)
    add_label(frame, Place::of_caption(caption_buttons_left_to_right[k]), Rect{c.left[k], 0, c.right[k], c.h}, names[k]);
}

void draw_caption_buttons(Scene& scene, double width, double scale, const CaptionLook& look) {
  const CaptionLayout c = caption_layout(width, scale);
  const double s = c.s, d = c.d, t = c.t, o = c.o, T = c.icon_top;
  const Color idle = look.window_active ? palette::secondary : palette::faint;
  // Device pixels to logical units, for the icon coordinates.
  auto dev = [s](double v) { return v / s; };

  for (int k = 0; k < 3; ++k) {
    const CaptionButton id = caption_buttons_left_to_right[k];
    const bool is_pressed = look.pressed == id;
    // A pressed button doesn't count as hovered, so it gets the pressed look alone.
    const bool is_hovered = !is_pressed && look.hovered == id;
    Color icon = idle;
    if (is_pressed || is_hovered) {
      Color bg;
      if (id == CaptionButton::Close) {
        bg = is_pressed ? palette::close_pressed : palette::close_hot;
        icon = palette::white;
      } else {
        // The pressed ground is fainter than the hovered one, 10 against 20 of 255.
        bg = hex_color(0xFFFFFF, (is_pressed ? 10.0f : 20.0f) / 255.0f);
        icon = palette::secondary;
      }
      fill_rect(scene, bg, Rect{c.left[k], 0, c.right[k], c.h});
    }
    const double L = c.icon_left[k];
    if (id == CaptionButton::Minimize) {
      const double y = T + std::floor(d / 2);
      fill_rect(scene, icon, Rect{dev(L), dev(y), dev(L + d), dev(y + t)});
    } else if (id == CaptionButton::Maximize) {
      const StrokeStyle style = StrokeStyle::miter(t / s);
      auto square = [&](double x0, double y0, double x1, double y1) {
        const Rect r{dev(x0), dev(y0), dev(x1), dev(y1)};
        const double radius = std::min(1.5, std::min(r.width(), r.height()) / 2);
        stroke_shape(scene, style, icon, RoundedRect::uniform(r, radius));
      };
      if (!look.maximized) {
        // Inset by half the line width so that the stroke's outer edge falls on the whole pixels L
        // and L + d.
        square(L + t / 2, T + t / 2, L + d - t / 2, T + d - t / 2);
      } else {
        // The front window sits at the lower left, o pixels short of the icon's top and right.
        square(L + t / 2, T + o + t / 2, L + d - o - t / 2, T + d - t / 2);
        const double a = 1.5 * s;
        // Just the part of the back window that shows: up from the front one's top edge, round two
        // corners, and down and back to its right edge at L + d − o. The curves span 1.5 logical
        // pixels, like the radius used by square.
        const Path back{
            PathElement::move_to(dev(L + o + t / 2), dev(T + o)),
            PathElement::line_to(dev(L + o + t / 2), dev(T + t / 2 + a)),
            PathElement::quad_to({dev(L + o + t / 2), dev(T + t / 2)},
                                 {dev(L + o + t / 2 + a), dev(T + t / 2)}),
            PathElement::line_to(dev(L + d - t / 2 - a), dev(T + t / 2)),
            PathElement::quad_to({dev(L + d - t / 2), dev(T + t / 2)},
                                 {dev(L + d - t / 2), dev(T + t / 2 + a)}),
            PathElement::line_to(dev(L + d - t / 2), dev(T + d - o - t / 2)),
            PathElement::line_to(dev(L + d - o), dev(T + d - o - t / 2)),
        };
        stroke_path(scene, style, Affine::identity(), icon, back);
      }
    } else {
      const Path cross{PathElement::move_to(dev(L), dev(T)), PathElement::line_to(dev(L + d), dev(T + d)),
                       PathElement::move_to(dev(L + d), dev(T)), PathElement::line_to(dev(L), dev(T + d))};
      stroke_path(scene, StrokeStyle::round(t / s), Affine::identity(), icon, cross);
    }
  }
}

}  // namespace zavrin
