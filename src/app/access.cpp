/*
 * Links the app to the accessibility bridge in both directions. publish_access sends out a tree
 * built from the frame's labels together with its differences from the tree before, then keeps
 * that tree and those labels. serve_access drains the bridge's requests and hands each to
 * run_access_request, which turns an id back into a place and clicks, focuses or edits there.
 * Clicks are aimed with the kept labels, so they land where controls stood in the last published
 * frame.
 */
#include "app/access.h"

#include <cmath>

#include <fmt/format.h>

#include "access/changes.h"
#include "access/ids.h"
#include "access/tree.h"
#include "app/edit_key.h"
#include "app/fields.h"
#include "app/frame.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "diag/note.h"
#include "edit/field_ops.h"
#include "platform/instant.h"
#include "platform/window.h"
#include "util/build_settings.h"

namespace zavrin {
namespace {

// The name prompt's field has a place kind of its own, so it is matched before the place is asked
// for its field.
std::optional<FieldId> field_of(const Place& p) {
  if (p.kind == PlaceKind::FirstScreenName) return FieldId::FirstScreenName;
  return p.field();
}

// The pointer reaches into app.access_labels and holds only until publish_access next replaces
// that list; null means the last published frame had no such control.
const ControlLabel* label_of(const App& app, const Place& p) {
  for (const ControlLabel& l : app.access_labels)
    if (l.place == p) return &l;
  return nullptr;
}

// Without a window the middle button counts as not maximized and gives Maximize.
ChromeAction caption_action(const App& app, CaptionButton button) {
  switch (button) {
    case CaptionButton::Minimize: return ChromeAction::Minimize;
    case CaptionButton::Maximize:
      return app.window && app.window->is_maximized() ? ChromeAction::Restore : ChromeAction::Maximize;
    case CaptionButton::Close: return ChromeAction::Close;
    case CaptionButton::None: return ChromeAction::None;
  }
  return ChromeAction::None;
}

// The field `p` stands for, focused as a click into it focuses it; false for
// anything that is not a field.
bool focus_field(App& app, const Place& p) {
  const auto field = field_of(p);
  if (!field) return false;
  if (app.ui.focus != field) commit_focus(app, field);
  request_redraw(app);
  return true;
}

// A click in the middle of the control's box as the last frame drew it.
void click(App& app, const Place& p) {
  // A control absent from the last published frame is not clicked at all. A box from x 10 to x 30
  // is clicked at x 20.
  const ControlLabel* l = label_of(app, p);
  if (!l) return;
  click_place(app, p, (l->box.x0 + l->box.x1) / 2, (l->box.y0 + l->box.y1) / 2);
  request_redraw(app);
}

void edit_focused(App& app, const AccessRequest& r, const Place& p) {
  if (!focus_field(app, p)) return;
  const FieldId field = *app.ui.focus;
  EditField& edit = app.ui.edit;
  // Measured after focus_field, so the limits below apply to the text being edited now, not to
  // that of the field focused before.
  const std::size_t size = edit.text.size();
  switch (r.kind) {
    case AccessRequest::SetText:
      // With everything selected, the new text replaces the old; empty text is carried out as a
      // Backspace on that selection.
      select_all(edit);
      if (r.text.empty())
        (void)edit_key(app, field, "Backspace", {});
      else
        (void)edit_text(app, r.text);
      break;
    case AccessRequest::InsertText:
      // An offset past the end lands on the end: 12 in a text of 5 bytes becomes 5.
      move_caret(edit, std::min<std::size_t>(r.start, size), false);
      clamp_caret(edit);
      (void)edit_text(app, r.text);
      break;
    case AccessRequest::DeleteText:
      edit.anchor = std::min<std::size_t>(r.start, size);
      edit.caret = std::min<std::size_t>(r.end, size);
      clamp_caret(edit);
      // An empty range is skipped, since Backspace without a selection would delete a character
      // nobody asked to remove.
      if (edit.caret != edit.anchor) (void)edit_key(app, field, "Backspace", {});
      break;
    case AccessRequest::SetCaret:
      move_caret(edit, std::min<std::size_t>(r.start, size), false);
      clamp_caret(edit);
      break;
    case AccessRequest::SetTextSelection:
      edit.anchor = std::min<std::size_t>(r.start, size);
      edit.caret = std::min<std::size_t>(r.end, size);
      clamp_caret(edit);
      break;
    default: break;
  }
  request_redraw(app);
}

}  // namespace

void start_access(App& app) {
  const Instant started = monotonic_now();
  std::string why;
  app.access = start_access_bridge(build::version, why);
  const std::uint64_t ms = monotonic_now().millis_since(started);
  if (app.access)
    note(fmt::format("accessibility: the window is told to screen readers (connected in {} ms)", ms));
  else
    note(fmt::format("accessibility: not exposed, {} ({} ms)", why, ms));
}

void publish_access(App& app, const ViewFrame& frame) {
  if (!app.access) return;
  const ClientArea area = client_area(app);
  AccessInput input{app.ui, frame.labels, area.width, area.height, area.scale, chrome_state().window_active != 0};
  AccessNode tree = build_access_tree(input);
  // Needs the previous tree, so it runs before app.access_tree is overwritten below.
  const std::vector<AccessEvent> events = tree_changes(app.access_tree, tree);
  double x = 0, y = 0;
  if (app.window) {
    const PixelRect r = app.window->rect();
    x = r.x;
    y = r.y;
  }
  // Must come before the move, which leaves `tree` without its contents.
  app.access->publish(tree, events, x, y);
  app.access_tree = std::move(tree);
  app.access_labels = frame.labels;
}

ChromeAction serve_access(App& app) {
  if (!app.access) return ChromeAction::None;
  ChromeAction chrome = ChromeAction::None;
  for (const AccessRequest& r : app.access->pump()) {
    // Requests run in the order they came, and the last chrome action wins: Minimize followed by
    // Close in one batch returns Close.
    const ChromeAction a = run_access_request(app, r);
    if (a != ChromeAction::None) chrome = a;
  }
  return chrome;
}

ChromeAction run_access_request(App& app, const AccessRequest& r) {
  const std::optional<Place> place = place_of_access_id(r.id);
  if (!place) return ChromeAction::None;
  switch (r.kind) {
    case AccessRequest::Activate:
      // Caption buttons are not clicked here; their action travels back through serve_access to
      // the caller.
      if (place->kind == PlaceKind::Caption) return caption_action(app, place->caption_button());
      // The About sheet's own action is its close mark's.
      if (place->sheet_button() == SheetButton::Backdrop) {
        click(app, Place::of_sheet_button(SheetButton::Close));
      } else {
        click(app, *place);
      }
      break;
    case AccessRequest::Focus: (void)focus_field(app, *place); break;
    default: edit_focused(app, r, *place); break;
  }
  return ChromeAction::None;
}

}  // namespace zavrin
