/*
 * Turns the flat list of control labels into a tree of accessible nodes under one frame.
 * build_access_tree takes the labels in order; node_of gives each its id, scaled box and focus,
 * shape its role, states and action, and container_of names the block it belongs in. Blocks hang
 * directly from the frame, so the tree is at most three levels deep. A block's label has to come
 * before those of its contents for them to be placed inside it.
 */
#include "access/tree.h"

#include <cmath>
#include <set>

#include "access/focus.h"
#include "access/ids.h"

namespace zavrin {
namespace {

using namespace access_state;

// The block a control sits in: its container's place, or none for the frame.
Place container_of(const Place& p) {
  using K = PlaceKind;
  switch (p.kind) {
    case K::Track: return Place::of(K::List);
    case K::MenuItem: return Place::of(K::MenuCatch);
    case K::Undo: return Place::of(K::Toast);
    case K::BannerApply:
    case K::BannerX: return Place::of(K::Banner);
    case K::ReleaseHeaderText:
    case K::AddCover: return Place::of(K::ReleaseHeader);
    case K::SheetButton:
      // The backdrop stands for the sheet itself and hangs from the frame; the sheet's other
      // buttons go inside it.
      return p.sheet_button() == SheetButton::Backdrop ? Place{} : Place::of_sheet_button(SheetButton::Backdrop);
    case K::FirstScreenName:
    case K::Continue:
    case K::ChooseFiles:
    case K::NewRelease:
    case K::ReleaseHeader:
    case K::AddTracks:
    case K::OrderOk:
    case K::SaveButton:
    case K::List:
    case K::Field:
    case K::Chip:
    case K::ChipX:
    case K::TitleSuggestion:
    case K::Explicit:
    case K::MoreDetails:
    case K::CoverArea:
    case K::Card:
    case K::Menu:
    case K::MenuCatch:
    case K::Toast:
    case K::Banner:
    case K::Caption:
    case K::None: return Place{};
  }
  return Place{};
}

// Role, states and action of a control by what it stands for.
void shape(AccessNode& n, const ControlLabel& l, const UiState& ui) {
  using K = PlaceKind;
  const bool off = l.flags & ControlLabel::Off;
  const bool selected = l.flags & ControlLabel::Selected;
  const bool open = l.flags & ControlLabel::Open;
  auto button = [&] {
    n.role = AccessRole::PushButton;
    // A control that is off can still take the focus, but loses Enabled and its action.
    n.states = off ? Focusable : Enabled | Focusable;
    if (!off) n.action = "press";
  };
  switch (l.place.kind) {
    case K::FirstScreenName:
    case K::Field: {
      n.role = AccessRole::Entry;
      n.states = Enabled | Focusable | Editable;
      n.text = l.value;
      // ui.edit describes the focused field only, so any other field reports its caret at the end
      // with nothing selected.
      n.caret = n.anchor = n.text.size();
      if (focused_place(ui) == l.place) {
        // The clamp keeps the offset inside this label's text: caret 5 in "abc" becomes 3.
        n.caret = std::min<std::uint64_t>(ui.edit.caret, n.text.size());
        n.anchor = std::min<std::uint64_t>(ui.edit.anchor, n.text.size());
      }
      break;
    }
    case K::Track:
      n.role = AccessRole::ListItem;
      n.states = Enabled | Focusable | Selectable | (selected ? Selected : 0);
      n.action = "select";
      break;
    case K::MenuItem:
      n.role = AccessRole::MenuItem;
      n.states = Enabled | Focusable | Selectable | (selected ? Selected : 0);
      n.action = "press";
      break;
    case K::Explicit:
      // button() assigns role and states outright, so it has to run before the toggle role and
      // Checked are set.
      button();
      n.role = AccessRole::ToggleButton;
      if (l.flags & ControlLabel::On) n.states |= Checked;
      break;
    case K::Menu:
    case K::MoreDetails:
      button();
      n.states |= Expandable | (open ? Expanded : 0);
      break;
    case K::List:
      n.role = AccessRole::List;
      n.states = Enabled | MultiSelectable;
      break;
    case K::MenuCatch:
      n.role = AccessRole::Menu;
      n.states = Enabled | Focusable | Expanded;
      break;
    case K::Toast:
    case K::Banner:
      n.role = AccessRole::Notification;
      n.states = Enabled;
      n.live = AccessLive::Polite;
      break;
    case K::ReleaseHeader:
      n.role = AccessRole::Panel;
      n.states = Enabled | Selectable | (selected ? Selected : 0);
      n.action = "press";
      break;
    case K::ReleaseHeaderText:
      n.role = l.place.sub == 3 ? AccessRole::Image : AccessRole::Label;
      n.states = Enabled;
      break;
    case K::SheetButton:
      if (l.place.sheet_button() != SheetButton::Backdrop) {
        button();
        break;
      }
      // This is the sheet itself. An urgent one becomes an alert that is spoken assertively and
      // offers no action; any other is a dialog, with "Close" only if it is closable.
      n.states = Enabled | Focusable | Modal;
      if (l.flags & ControlLabel::Urgent) {
        n.role = AccessRole::Alert;
        n.live = AccessLive::Assertive;
      } else {
        n.role = AccessRole::Dialog;
        if (l.flags & ControlLabel::Closable) n.action = "Close";  // as its close mark does
      }
      break;
    case K::Continue:
    case K::ChooseFiles:
    case K::NewRelease:
    case K::AddCover:
    case K::AddTracks:
    case K::OrderOk:
    case K::SaveButton:
    case K::Undo:
    case K::Chip:
    case K::ChipX:
    case K::TitleSuggestion:
    case K::CoverArea:
    case K::Card:
    case K::BannerX:
    case K::BannerApply:
    case K::Caption:
    case K::None: button(); break;
  }
}

AccessNode node_of(const ControlLabel& l, const AccessInput& in) {
  AccessNode n;
  n.id = access_id(l.place);
  n.name = l.name;
  n.description = l.description;
  // A scale that is zero, negative, infinite or NaN falls back to 1, so no box collapses or
  // becomes NaN because of it.
  const double s = in.scale > 0 && std::isfinite(in.scale) ? in.scale : 1.0;
  n.x = std::round(l.box.x0 * s);
  n.y = std::round(l.box.y0 * s);
  // The size is rounded by itself rather than from rounded edges, so it doesn't vary with
  // position: 11 wide at scale 1.25 is 13.75, giving 14 anywhere.
  n.width = std::round((l.box.x1 - l.box.x0) * s);
  n.height = std::round((l.box.y1 - l.box.y0) * s);
  shape(n, l, in.ui);
  // Has to follow shape, which assigns the states and would wipe this bit.
  if (access_id(focused_place(in.ui)) == n.id) n.states |= Focused;
  return n;
}

// The node with `id` among the frame's children (containers sit there only).
AccessNode* child_with(AccessNode& frame, std::uint64_t id) {
  // The pointer returned goes stale once the frame's children grow, so it is looked up afresh for
  // each label.
  for (AccessNode& c : frame.children)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

AccessNode build_access_tree(const AccessInput& in) {
  AccessNode frame;
  frame.id = frame_access_id;
  frame.role = AccessRole::Frame;
  frame.name = "Zavrin";
  frame.states = Enabled | (in.window_active ? Active : 0);
  const double s = in.scale > 0 && std::isfinite(in.scale) ? in.scale : 1.0;
  frame.width = std::round(in.width * s);
  frame.height = std::round(in.height * s);
  std::set<std::uint64_t> seen;
  for (const ControlLabel& l : in.labels) {
    // A place is one object; a second record of it (never expected) is left out.
    if (!seen.insert(access_id(l.place)).second) continue;
    const Place holder = container_of(l.place);
    // With no block found, the control goes straight under the frame instead of being dropped: an
    // Undo whose Toast has not been added yet becomes the frame's own child.
    AccessNode* parent = holder.is_none() ? nullptr : child_with(frame, access_id(holder));
    (parent ? *parent : frame).children.push_back(node_of(l, in));
  }
  return frame;
}

}  // namespace zavrin
