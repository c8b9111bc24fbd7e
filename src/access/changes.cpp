/*
 * Compares two accessible trees node by node and lists the events that lead from the first to the
 * second. tree_changes starts at the roots; node_changes reports a pair's own differences, then
 * its children's, calling itself for a child found on both sides and arrived for one that is new.
 * Events go into two lists, one for focus alone and one for the rest, which are joined at the end.
 */
#include "access/changes.h"

#include <algorithm>
#include <map>

#include "util/utf8.h"

namespace zavrin {
namespace {

using Events = std::vector<AccessEvent>;

AccessEvent event(AccessEvent::Kind kind, std::uint64_t id) {
  AccessEvent e;
  e.kind = kind;
  e.id = id;
  return e;
}

// The text edit that turns `a` into `b`: what went and what came at the first
// difference, cut on character boundaries.
void text_changes(const AccessNode& a, const AccessNode& b, Events& out) {
  if (a.text == b.text) return;
  const std::string &x = a.text, &y = b.text;
  // Bytes shared at the front, stepped back if the texts part inside a character: é (C3 A9)
  // against è (C3 A8) gives 1, then 0.
  std::size_t p = 0;
  while (p < x.size() && p < y.size() && x[p] == y[p]) ++p;
  while (p > 0 && !(utf8::is_boundary(x, p) && utf8::is_boundary(y, p))) --p;
  // Bytes shared at the end, kept out of the first p so that no byte counts twice. From "cat" to
  // "cart", p is 2 and s is 1: "r" is inserted at offset 2 and nothing is removed.
  std::size_t s = 0;
  while (s < x.size() - p && s < y.size() - p && x[x.size() - 1 - s] == y[y.size() - 1 - s]) ++s;
  while (s > 0 && !(utf8::is_boundary(x, x.size() - s) && utf8::is_boundary(y, y.size() - s))) --s;
  if (x.size() - s > p) {
    AccessEvent e = event(AccessEvent::TextRemoved, b.id);
    e.offset = p;
    e.text = x.substr(p, x.size() - s - p);
    e.length = e.text.size();
    out.push_back(std::move(e));
  }
  if (y.size() - s > p) {
    AccessEvent e = event(AccessEvent::TextInserted, b.id);
    e.offset = p;
    e.text = y.substr(p, y.size() - s - p);
    e.length = e.text.size();
    out.push_back(std::move(e));
  }
}

std::vector<std::uint64_t> selected_ids(const AccessNode& n) {
  std::vector<std::uint64_t> ids;
  for (const AccessNode& c : n.children)
    if (c.states & access_state::Selected) ids.push_back(c.id);
  return ids;
}

void state_changes(const AccessNode& a, const AccessNode& b, Events& out, Events& focus) {
  const std::uint32_t flipped = a.states ^ b.states;
  for (std::uint32_t bit = 0; bit < access_state::Count; ++bit) {
    const std::uint32_t mask = 1u << bit;
    if (!(flipped & mask)) continue;
    AccessEvent e = event(AccessEvent::State, b.id);
    e.state = mask;
    e.on = (b.states & mask) != 0;
    (mask == access_state::Focused ? focus : out).push_back(e);
  }
}

// A node that came with its subtree: its live parts speak, its focus arrives.
void arrived(const AccessNode& n, Events& out, Events& focus) {
  if (n.live != AccessLive::Off) out.push_back(event(AccessEvent::Shown, n.id));
  if (n.states & access_state::Focused) {
    AccessEvent e = event(AccessEvent::State, n.id);
    e.state = access_state::Focused;
    e.on = true;
    focus.push_back(e);
  }
  // node_changes sends ChildAdded for the top of a new subtree only; the nodes below are walked
  // just for live parts and focus.
  for (const AccessNode& c : n.children) arrived(c, out, focus);
}

void node_changes(const AccessNode& a, const AccessNode& b, Events& out, Events& focus) {
  if (a.name != b.name) {
    out.push_back(event(AccessEvent::Name, b.id));
    if (b.live != AccessLive::Off) out.push_back(event(AccessEvent::Shown, b.id));
  }
  if (a.description != b.description) out.push_back(event(AccessEvent::Description, b.id));
  state_changes(a, b, out, focus);
  text_changes(a, b, out);
  // An edit counts as a caret move even when the offset stays the same, as when the text after the
  // caret changes.
  if (a.caret != b.caret || a.text != b.text) {
    AccessEvent e = event(AccessEvent::CaretMoved, b.id);
    e.offset = b.caret;
    out.push_back(e);
  }
  const bool had = a.caret != a.anchor, has = b.caret != b.anchor;
  // minmax ignores direction: caret 2 with anchor 5 turned into caret 5 with anchor 2 covers the
  // same range and is no selection change. A selection that collapses is still told, through
  // `had`.
  if ((had || has) && (std::minmax(a.caret, a.anchor) != std::minmax(b.caret, b.anchor) || a.text != b.text))
    out.push_back(event(AccessEvent::TextSelection, b.id));

  // A child is the same object while its id and its role stay.
  std::map<std::uint64_t, const AccessNode*> old_children;
  for (const AccessNode& c : a.children) old_children[c.id] = &c;
  std::map<std::uint64_t, AccessRole> new_roles;
  for (const AccessNode& c : b.children) new_roles[c.id] = c.role;
  // Removals from the end, so each index names the child as it stood then.
  for (std::size_t i = a.children.size(); i-- > 0;) {
    const AccessNode& c = a.children[i];
    // A child whose role changed counts as gone here and as new in the loop below. One that only
    // moved among its siblings gets neither event.
    if (const auto it = new_roles.find(c.id); it != new_roles.end() && it->second == c.role) continue;
    AccessEvent e = event(AccessEvent::ChildRemoved, b.id);
    e.child = c.id;
    e.index = i;
    out.push_back(e);
    // A removed child has no partner for state_changes to compare, so the loss of its focus is
    // told here.
    if (c.states & access_state::Focused) {
      AccessEvent f = event(AccessEvent::State, c.id);
      f.state = access_state::Focused;
      focus.insert(focus.begin(), f);
    }
  }
  for (std::size_t i = 0; i < b.children.size(); ++i) {
    const AccessNode& c = b.children[i];
    const auto old = old_children.find(c.id);
    if (old == old_children.end() || old->second->role != c.role) {
      AccessEvent e = event(AccessEvent::ChildAdded, b.id);
      e.child = c.id;
      e.index = i;
      out.push_back(e);
      arrived(c, out, focus);
    } else {
      node_changes(*old->second, c, out, focus);
    }
  }
  // The ids are compared in child order, so selected rows that swap places count as a change too.
  if (b.role == AccessRole::List && selected_ids(a) != selected_ids(b))
    out.push_back(event(AccessEvent::SelectionChanged, b.id));
}

}  // namespace

std::vector<AccessEvent> tree_changes(const AccessNode& before, const AccessNode& after) {
  Events out, focus;
  if (before.id != after.id) {
    arrived(after, out, focus);
  } else {
    node_changes(before, after, out, focus);
  }
  // The focus that leaves is told before the focus that arrives.
  std::stable_partition(focus.begin(), focus.end(), [](const AccessEvent& e) { return !e.on; });
  // An object that arrives with the focus has had its ChildAdded by now.
  out.insert(out.end(), focus.begin(), focus.end());
  return out;
}

}  // namespace zavrin
