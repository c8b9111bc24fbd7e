/*
 * Draws the one open modal sheet. draw_sheet first works out the height of the sheet's block,
 * because the block is centred in the window, then paints backdrop and panel, records the sheet's
 * own label and hands the top edge to the function that draws that sheet. Crash and SaveChanges
 * have wrapped texts of varying height, so they are measured before they are drawn and the results
 * are passed on. The height sums and the drawing offsets are written separately and must be
 * changed together.
 */
#include "view/sheets.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "widgets/focus_ring.h"
#include "widgets/regions.h"
#include "util/build_settings.h"
#include "product/product.h"
#include "render/scene.h"
#include "text/engine.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/paint.h"

namespace zavrin {
namespace {

constexpr double sheet_width = 400;
// The sheet's 400 px less 16 on each side. Texts have to be measured and drawn at this same width,
// or their line breaks and the block's height would disagree.
constexpr double inner_width = 368;
// Fixed, because nothing on this sheet wraps. It has to cover the offsets in draw_about, where the
// link boxes end lowest, at 282, leaving 50 px below them.
constexpr double about_height = 332;

const Color backdrop = hex_color(0x141414, 217.0f / 255.0f);
const Color logo_face = hex_color(0xC2BDAB);
const Color logo_dot = hex_color(0x1F1C1C, 128.0f / 255.0f);

// The no-break space keeps the last two words on one line. The same text is measured, drawn and
// given to the label.
const char* const crash_body = "Send us the report? It holds the error, never your music or\u00a0tags.";

// The About sheet's line under the name.
std::string about_version_line() {
  return fmt::format("Version {} \u00b7 {}", about_version(build::version), build::copyright);
}

std::string crash_heading() { return fmt::format("{} quit unexpectedly.", product_name); }

bool under_pointer(const UiState& ui, SheetButton button) { return ui.hovered.sheet_button() == button; }

// The Crash block's height and the two wrapped heights it is made of.
struct CrashMetrics {
  double heading = 0;  // h1
  double body = 0;     // h2
  double height = 0;
};

// The question's block: 26 above the heading, 26 from it to the dotted rule, 28 from
// the rule to three buttons 48 high and 56 apart, 26 below them.
double save_changes_height(double heading) { return 26 + std::max(heading, 38.0) + 26 + 28 + (2 * 56 + 48) + 26; }

CrashMetrics crash_metrics(TextEngine& te) {
  CrashMetrics m;
  m.heading = wrapped_text_height(te, crash_heading(), inner_width, 40, 38);
  m.body = wrapped_text_height(te, crash_body, inner_width, 20, 24);
  // The sum of the steps in draw_crash: 52 is the 26 above the heading and the 26 below the
  // buttons, 16 separates heading and body, 26 + 2 + 26 is the dotted rule with its margins, and
  // 96 + 8 is two buttons with their gap. A heading of 38 and a body of 48 give 312.
  m.height = std::max(m.heading, 38.0) + 52 + 16 + m.body + 26 + 2 + 26 + 96 + 8;
  return m;
}

// The logo: four pills with a dot each on a rounded square, laid out in units of
// 12/103 px from the square's top-left corner.
void draw_logo(Scene& scene, double left, double top) {
  fill_shape(scene, logo_face, RoundedRect::uniform(Rect{left, top, left + 96, top + 96}, 21.553398058252426));
  // The square's 96 px are 824 units, so a pill of 540 by 150 units is about 63 by 17.5 px.
  constexpr double unit = 12.0 / 103.0;
  struct Pill {
    double px, py;
    std::uint32_t rgb;
  };
  // The tops 112, 262, 412 and 562 are 150 apart, the height of a pill, so the pills touch without
  // overlapping. The array is not in top-to-bottom order.
  constexpr Pill pills[] = {{110, 112, 0xD75329}, {110, 412, 0xA77C37}, {110, 562, 0x3571E2}, {174, 262, 0x376D42}};
  for (const Pill& p : pills) {
    const double x = left + p.px * unit, y = top + p.py * unit;
    fill_shape(scene, hex_color(p.rgb), RoundedRect::uniform(Rect{x, y, x + 540 * unit, y + 150 * unit}, 75 * unit));
    fill_circle(scene, logo_dot, Circle{x + 82 * unit, y + 75 * unit, 17 * unit});
  }
}

void draw_about(TextEngine& te, Scene& scene, const UiState& ui, double x0, double x1, double t,
                ViewFrame& frame) {
  std::vector<HitRegion>& regions = frame.regions;
  const double cx = x0 + sheet_width / 2;
  const Rect close{x1 - 44, t + 16, x1 - 16, t + 44};
  draw_close_icon(scene, close, under_pointer(ui, SheetButton::Close) ? 1 : 0,
                  {palette::panel, palette::control, palette::control_hot, palette::secondary});
  draw_focus_ring(frame, ui, Place::of_sheet_button(SheetButton::Close), RoundedRect::uniform(close, 14));
  add_region(regions, close, Place::of_sheet_button(SheetButton::Close));
  add_label(frame, Place::of_sheet_button(SheetButton::Close), close, "Close");

  draw_logo(scene, cx - 48, t + 56);
  centred_band_text(te, scene, product_name, cx, t + 168, 38, 40, -0.6f, false, palette::text);
  centred_band_text(te, scene, about_version_line(), cx, t + 212, 19, 16, 0, false, palette::secondary);

  // The first link keeps a view into this string, so it is trimmed before the links are built and
  // must outlive the loop that draws them.
  std::string site = website_url();
  while (site.starts_with("https://")) site.erase(0, 8);
  struct Link {
    std::string_view text;
    SheetButton button;
    double width;
  } links[] = {{site, SheetButton::Site, 0}, {"Support", SheetButton::Support, 0},
               {"Licenses", SheetButton::Licenses, 0}};
  // Starts with the two gaps of 24 px between three links; a fourth link needs 24 more. Widths of
  // 100, 60 and 70 make 278, so the row starts 139 left of the centre.
  double total = 48;
  for (Link& l : links) total += l.width = text_layout(te, l.text, 16, 0, false)->width;
  const double y = t + 257;
  double x = cx - total / 2;
  for (const Link& l : links) {
    const bool hot = under_pointer(ui, l.button);
    band_text(te, scene, l.text, x, y, 19, 16, 0, false, hot ? palette::text : palette::secondary);
    fill_path(scene, FillRule::NonZero, palette::text_at(hot ? 179 : 77), rect_path(Rect{x, y + 19, x + l.width, y + 20}));
    // Larger than the text, to be easier to hit. The 4 px on each side leave 16 of the 24 px gap
    // free between neighbouring links.
    const Rect link{x - 4, y - 6, x + l.width + 4, y + 25};
    draw_focus_ring(frame, ui, Place::of_sheet_button(l.button), RoundedRect::uniform(link, 6));
    add_region(regions, link, Place::of_sheet_button(l.button));
    add_label(frame, Place::of_sheet_button(l.button), link, std::string(l.text));
    x += l.width + 24;
  }
}

// A sheet's button: the first of a sheet's stack is its primary one.
struct StackedButton {
  const char* label;
  SheetButton button;
  // Sets only the colours; the place in the stack comes from the order of the array.
  bool primary;
};

// The dotted rule at y, and under it the buttons stacked 56 apart from y + 28.
void draw_rule_and_buttons(TextEngine& te, Scene& scene, const UiState& ui, double x0, double x1, double y,
                           std::span<const StackedButton> buttons, ViewFrame& frame) {
  std::vector<HitRegion>& regions = frame.regions;
  const double cx = x0 + sheet_width / 2;
  // Dots of radius 1 centred on y + 1 make the rule 2 px high with y as its top. On a sheet 400
  // wide there are 37, the first 17 px from the left edge.
  for (double x = x0 + 17; x <= x1 - 16; x += 10) fill_circle(scene, palette::text_at(46), Circle{x, y + 1, 1});
  double yb = y + 28;
  for (const StackedButton& b : buttons) {
    const Rect r{x0 + 16, yb, x1 - 16, yb + 48};
    const bool hot = under_pointer(ui, b.button);
    const Color fill = b.primary ? (hot ? palette::text_bright : palette::text) : (hot ? palette::control_hot : palette::control);
    fill_shape(scene, fill, capped_round(r, 24));
    centred_band_text(te, scene, b.label, cx, yb + 12, 24, 20, 0, false, b.primary ? palette::background : palette::text);
    draw_focus_ring(frame, ui, Place::of_sheet_button(b.button), capped_round(r, 24));
    add_region(regions, r, Place::of_sheet_button(b.button));
    add_label(frame, Place::of_sheet_button(b.button), r, b.label);
    yb += 56;
  }
}

void draw_crash(TextEngine& te, Scene& scene, const UiState& ui, double x0, double x1, double t,
                const CrashMetrics& m, ViewFrame& frame) {
  draw_wrapped_text(te, scene, crash_heading(), x0 + 16, t + 26, inner_width, 40, 38, palette::text);
  // At least one line of 38 is reserved for the heading, as in crash_metrics. The body starts
  // where that sum assumes it, and the rule follows 26 px below the body.
  const double y2 = t + 26 + std::max(m.heading, 38.0) + 16;
  draw_wrapped_text(te, scene, crash_body, x0 + 16, y2, inner_width, 20, 24, palette::secondary);
  const StackedButton buttons[] = {
      {"Send report", SheetButton::SendReport, true},
      {"Don\u2019t send", SheetButton::DontSend, false},
  };
  draw_rule_and_buttons(te, scene, ui, x0, x1, y2 + m.body + 26, buttons, frame);
}

// "Save the changes to {title}?" with Save, Don’t save and Cancel. No close mark:
// Cancel (or Escape) is the way back.
void draw_save_changes(TextEngine& te, Scene& scene, const UiState& ui, double x0, double x1, double t,
                       const std::string& heading, double heading_height, ViewFrame& frame) {
  draw_wrapped_text(te, scene, heading, x0 + 16, t + 26, inner_width, 40, 38, palette::text);
  const StackedButton buttons[] = {
      {"Save", SheetButton::Save, true},
      {"Don\u2019t save", SheetButton::DontSave, false},
      {"Cancel", SheetButton::Cancel, false},
  };
  // With a heading 76 high the rule is at t + 128, the buttons start at t + 156 and the last ends
  // at t + 316. The 26 px below it make 342, the result of save_changes_height.
  draw_rule_and_buttons(te, scene, ui, x0, x1, t + 26 + std::max(heading_height, 38.0) + 26, buttons, frame);
}

}  // namespace

std::string about_version(std::string_view version) {
  if (version.ends_with(".0")) {
    const std::string_view rest = version.substr(0, version.size() - 2);
    if (std::count(rest.begin(), rest.end(), '.') == 1) return std::string(rest);
  }
  return std::string(version);
}

std::string save_changes_heading(const UiState& ui) {
  // Having no release at all gives the same fallback as an empty title.
  const std::string title = ui.release && !ui.release->title.empty() ? ui.release->title : std::string("Untitled");
  return fmt::format("Save the changes to {}?", title);
}

void draw_sheet(TextEngine& te, ViewFrame& frame, double width, double height, const UiState& ui) {
  if (ui.sheet != SheetKind::About && ui.sheet != SheetKind::Crash && ui.sheet != SheetKind::SaveChanges) return;
  Scene& scene = frame.scene;
  std::vector<HitRegion>& regions = frame.regions;
  fill_rect(scene, backdrop, Rect{0, 0, width, height});
  // Covers the panel too, and the panel records no region of its own, so its empty parts belong to
  // Backdrop. The buttons' regions follow later, on top of this one.
  add_region(regions, Rect{0, 0, width, height}, Place::of_sheet_button(SheetButton::Backdrop));

  // Each sheet is one block on one panel.
  CrashMetrics crash;
  std::string question;
  double question_height = 0;
  // About keeps this height; the two other sheets replace it with a measured one.
  double block = about_height;
  if (ui.sheet == SheetKind::Crash) {
    crash = crash_metrics(te);
    block = crash.height;
  } else if (ui.sheet == SheetKind::SaveChanges) {
    question = save_changes_heading(ui);
    question_height = wrapped_text_height(te, question, inner_width, 40, 38);
    block = save_changes_height(question_height);
  }
  // Rounding puts the panel's left and top edges on whole logical pixels: a width of 1001 gives
  // 300.5 and so 301. In a window narrower than the sheet x0 is negative and both sides are cut.
  const double x0 = std::round((width - sheet_width) / 2), x1 = x0 + sheet_width;
  const double top = std::round((height - block) / 2);
  fill_shape(scene, palette::panel, capped_round(Rect{x0, top, x1, top + block}, 24));
  // The sheet itself is told first: a reader hears its title and body, then its buttons.
  const Rect panel{x0, top, x1, top + block};
  // The sheet's label shares its place with the backdrop's region.
  const Place sheet = Place::of_sheet_button(SheetButton::Backdrop);
  if (ui.sheet == SheetKind::About) {
    add_label(frame, sheet, panel, std::string(product_name), {}, about_version_line(), ControlLabel::Closable);
    draw_about(te, scene, ui, x0, x1, top, frame);
  } else if (ui.sheet == SheetKind::Crash) {
    add_label(frame, sheet, panel, crash_heading(), {}, std::string(crash_body), ControlLabel::Urgent);
    draw_crash(te, scene, ui, x0, x1, top, crash, frame);
  } else {
    add_label(frame, sheet, panel, question);
    draw_save_changes(te, scene, ui, x0, x1, top, question, question_height, frame);
  }
}

}  // namespace zavrin
