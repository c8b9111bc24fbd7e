/*
 * Turns one track into its list row, once as pixels and once as words. The drawing first settles
 * two states, pending (title missing or a fix waiting) and muted (pending, or a failed save), and
 * these with the selection and the reveal progress choose the edges, colours and fill. Content
 * then goes on top, with the duration placed before the title because its left edge limits the
 * title's room. The spoken text shares the title and duration helpers with the drawing, so a
 * change to either shows in both.
 */
#include "view/track_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "text/engine.h"
#include "ui/editor_metrics.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/ease.h"
#include "view/paint.h"

namespace zavrin {

namespace {

constexpr std::uint32_t track_colours[9] = {0xD75329, 0x8467BD, 0xA77C37, 0x3571E2, 0xE3BC45,
                                            0x376D42, 0xC2BDAB, 0xD5848A, 0x188489};

// A Many selection is searched linearly; a kind other than One or Many holds no track.
bool holds(const Selection& s, std::uint32_t id) {
  if (s.kind == Selection::One) return s.id == id;
  if (s.kind == Selection::Many) return std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end();
  return false;
}

Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}

}  // namespace

Color track_color(std::uint64_t color_slot) { return hex_color(track_colours[color_slot % 9]); }

std::string duration_text(double seconds) {
  std::uint64_t s = 0;
  if (seconds > 0) {  // NaN and negatives stay 0
    const double r = std::round(seconds);
    // The bound as a double is 2^64, and casting a value that large or infinite would be
    // undefined, so it saturates first.
    s = r >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(r);
  }
  // Minutes do not roll over into hours: 59.6 rounds to 60 and gives "1:00", 3600 gives "60:00".
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

double reveal_progress(const Track& track, bool muted, Instant now) {
  // The muted test comes first, so a row with a failed save stays grey even inside the half second
  // after its fix was shown.
  if (muted || !track.fix_shown_at) return 1;
  return entry_ease_after(now.seconds_since(*track.fix_shown_at), 0.5);
}

std::string track_row_title(const Track& track) {
  // A waiting fix keeps the plain title without featured artists; a failed save alone does not
  // count as pending and keeps them.
  const bool pending = track.title_missing || track.fix.has_value();
  if (track.title_missing) return track.file_name;
  if (!pending && !track.feat.empty()) return fmt::format("{} (feat. {})", track.title, track.feat);
  return track.title;
}

std::string track_row_words(const Track& track, std::uint32_t number) {
  const bool pending = track.title_missing || track.fix.has_value();
  std::string words = number != 0 ? fmt::format("{}. ", number) : std::string();
  // The duration is spoken even after a failed save, where the drawn row replaces it: "3. Song,
  // 3:05, not saved, explicit".
  words += track_row_title(track) + ", " + duration_text(track.duration);
  if (!track.save_error.empty()) words += ", not saved";
  if (pending) words += ", fix pending";
  if (!pending && track.explicit_) words += ", explicit";
  return words;
}

Rect draw_track_row(TextEngine& te, Scene& scene, const UiState& ui, const Track& track,
                    std::uint32_t number, double y, double x_left, double x_right, bool hovered,
                    Instant now) {
  const bool selected = holds(ui.selection, track.id);
  // Narrower than selected: a track in a Many selection gets the shifted pill but no ">" mark,
  // even if it is the only id there.
  const bool single = ui.selection.kind == Selection::One && ui.selection.id == track.id;
  const bool pending = track.title_missing || track.fix.has_value();
  const bool muted = pending || !track.save_error.empty();

  const EditorMetrics& metrics = editor_metrics;
  // A selected pill starts 48 in from the left and reaches the column's right edge; the others are
  // inset equally on both sides.
  const double x0 = selected ? x_left + 48 : x_left + metrics.column_inset;
  const double x1 = selected ? x_right : x_right - metrics.column_inset;
  const Rect pill{x0, y, x1, y + metrics.row_pitch};
  const RoundedRect shape = capped_round(pill, 32);
  const Color colour = track_color(track.color_slot);
  const double v = reveal_progress(track, muted, now);

  Color title_c, number_c, duration_c, mark_c;
  if (muted) {
    title_c = palette::secondary;
    number_c = duration_c = palette::faint;
    mark_c = with_alpha(palette::secondary, 0.6f);
  } else {
    // The ink darkens as the colour arrives: at v = 0 it is about (0.90, 0.89, 0.85), readable on
    // grey, and at v = 1 about (0.12, 0.11, 0.11), readable on the track colour.
    const Color ink{static_cast<float>(0.9019608 - 0.7803922 * v), static_cast<float>(0.8862746 - 0.7764707 * v),
                    static_cast<float>(0.8549020 - 0.7450981 * v), 1};
    title_c = ink;
    number_c = with_alpha(ink, 0.55f);
    duration_c = with_alpha(ink, 0.6f);
    mark_c = with_alpha(ink, 0.6f);
  }

  if (muted) {
    fill_shape(scene, hovered ? palette::control_hot : palette::control, shape);
  } else if (v < 1) {
    fill_shape(scene, palette::control, shape);
    // The sweep is a plain rectangle, so the layer cuts it to the pill's rounded corners; it must
    // be popped before the text is drawn.
    push_layer(scene, 1, shape);
    fill_rect(scene, colour, Rect{x0, y, x0 + (x1 - x0) * v, y + metrics.row_pitch});
    pop_layer(scene);
  } else {
    Color fill = colour;
    // Brightened by 7 percent with each channel capped at 1; hovering changes nothing while the
    // sweep runs.
    if (hovered) {
      fill.r = std::min(fill.r * 1.07f, 1.0f);
      fill.g = std::min(fill.g * 1.07f, 1.0f);
      fill.b = std::min(fill.b * 1.07f, 1.0f);
    }
    fill_shape(scene, fill, shape);
  }

  if (number != 0) band_text(te, scene, std::to_string(number), x0 + 24, y + 22.5, 19, 16, 0, false, number_c);

  const std::string duration = track.save_error.empty() ? duration_text(track.duration) : "Not saved";
  // The single selected row moves the duration 24 further left to clear the ">" mark, which spans
  // x1 - 30.5 to x1 - 24.
  const double duration_end = single ? x1 - 48 : x1 - 24;
  const double dx = right_band_text(te, scene, duration, duration_end, y + 22.5, 19, 16, 0, true, duration_c);

  if (single) {
    const Path mark{PathElement::move_to(x1 - 30.5, y + 25.5), PathElement::line_to(x1 - 24, y + 32),
                    PathElement::line_to(x1 - 30.5, y + 38.5)};
    stroke_path(scene, StrokeStyle::round(1.75), Affine::identity(), mark_c, mark);
  }

  const std::string title = track_row_title(track);
  const bool badge = !pending && track.explicit_;
  // The badge needs 30: a gap of 10 and a box of 20. With x0 = 0 and dx = 400 the room is 400 - 16
  // - 56 - 30 = 298, so a full title ends at 354 and the badge at 384, still 16 short of the
  // duration.
  const double room = dx - 16 - (x0 + 56) - (badge ? 30 : 0);
  const std::string shown = ellipsize(te, title, 26, -0.39f, room);
  const LayoutRef drawn = band_text(te, scene, shown, x0 + 56, y + 17, 30, 26, -0.39f, false, title_c);

  if (badge) {
    // Measured from the shortened title as drawn, so the badge follows the visible text.
    const double m = x0 + 56 + drawn->width + 10;
    const Rect box{m, y + 22, m + 20, y + 42};
    // One layer fades the box and its letter together.
    push_layer_rect(scene, 0.65f, box);
    fill_shape(scene, palette::on_name, capped_round(box, 4));
    centred_band_text(te, scene, "E", m + 10, y + 25, 14, 14, 0, false, colour);
    pop_layer(scene);
  }
  return pill;
}

}  // namespace zavrin
