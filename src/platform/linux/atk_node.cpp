/*
 * Implements the accessible objects as GObject types registered at run time, whose virtual
 * functions answer the toolkit from a NodeBody. Reads come straight from that record. Focus,
 * action and selection calls change nothing in place: they append an AccessRequest, stamped with
 * the record's id, to the queue in the BridgeShared the nodes point to. new_node picks the type
 * from the kind, attaches the body and sets the role, and from then on the functions reach the
 * record through body_of. An object owns its body, but it only borrows its child pointers and the
 * shared state.
 */
#include "platform/linux/atk_node.h"

#include "platform/linux/atk_text.h"

namespace zavrin::atk_glue {
namespace {

// The instance as GObject allocates it. The AtkObject has to stay the first field, because the
// casts between AtkObject* and ZvNode* rely on both having the same address.
struct ZvNode {
  AtkObject parent;
  // Deleted in finalize. GObject zero-fills a new instance, so this is null until new_node sets
  // it, which is one reason the functions check for a null body.
  NodeBody* body;
};

// The AtkObject class, set by class_init and used by finalize to chain up. Only the base type runs
// class_init. If a subtype ran it too, this would become our own base class and finalize would
// call itself without end.
gpointer parent_class = nullptr;

// Takes a plain pointer because AtkComponent*, AtkAction* and AtkSelection* are all the same
// instance under another type. The result is null for a foreign object, and a defunct node still
// gives its record.
NodeBody* body(gpointer p) { return body_of(ATK_OBJECT(p)); }

// AtkObject

const gchar* get_name(AtkObject* o) {
  NodeBody* b = body(o);
  // Points into the record's own string, so it holds only until the record changes or the object
  // dies. The caller must not free it.
  return b ? b->info.name.c_str() : nullptr;
}

const gchar* get_description(AtkObject* o) {
  NodeBody* b = body(o);
  return b ? b->info.description.c_str() : nullptr;
}

gint get_n_children(AtkObject* o) {
  NodeBody* b = body(o);
  // A defunct node reports no children, so a reader still holding it finds nothing below it.
  return b && !b->defunct ? static_cast<gint>(b->children.size()) : 0;
}

AtkObject* ref_child(AtkObject* o, gint i) {
  NodeBody* b = body(o);
  // The sign is tested before the cast, since -1 as a size_t would be a huge index.
  if (!b || b->defunct || i < 0 || static_cast<std::size_t>(i) >= b->children.size()) return nullptr;
  // The caller gets a reference of its own and must release it. The one behind the children list
  // is untouched.
  return ATK_OBJECT(g_object_ref(b->children[static_cast<std::size_t>(i)]));
}

// Finds the object by comparing pointers along the parent's child list, so the cost grows with the
// number of siblings. The result is -1 with no parent, with a parent that is not one of our nodes,
// or when the list does not hold this object.
gint get_index_in_parent(AtkObject* o) {
  AtkObject* parent = atk_object_get_parent(o);
  NodeBody* pb = parent ? body(parent) : nullptr;
  if (!pb) return -1;
  for (std::size_t i = 0; i < pb->children.size(); ++i)
    if (pb->children[i] == o) return static_cast<gint>(i);
  return -1;
}

AtkStateSet* ref_state_set(AtkObject* o) {
  AtkStateSet* set = atk_state_set_new();
  NodeBody* b = body(o);
  // DEFUNCT stands alone: the states in the record describe something that is no longer in the
  // window.
  if (!b || b->defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // Count is the number of state bits, not a mask. The mask is what atk_state_of expects: bit 3
  // tests 8 and passes 8, not 3.
  for (std::uint32_t bit = 0; bit < access_state::Count; ++bit) {
    if (b->info.states & (1u << bit)) atk_state_set_add_state(set, atk_state_of(1u << bit));
  }
  // Enabled gives two toolkit states: ENABLED from the loop above and SENSITIVE here.
  if (b->info.states & access_state::Enabled) atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  // A row scrolled out of sight is still there to be read, but not on screen.
  if (b->kind == NodeKind::Application || (b->info.width > 0 && b->info.height > 0))
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  if (b->info.role == AccessRole::Entry) atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
  return set;
}

// Appends one attribute and returns the list head, which the caller must keep because the first
// append turns a null list into a real one. Everything is allocated with GLib, since whoever
// receives the set frees the structs and both strings with GLib.
AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value) {
  auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  a->name = g_strdup(name);
  a->value = g_strdup(value);
  return g_slist_append(set, a);
}

// A live node tells readers how to speak it when it appears or changes.
AtkAttributeSet* get_attributes(AtkObject* o) {
  NodeBody* b = body(o);
  AtkAttributeSet* set = nullptr;
  // A null list is GLib's empty list, so this means no attributes rather than a failure.
  if (!b || b->info.live == AccessLive::Off) return set;
  const char* how = b->info.live == AccessLive::Polite ? "polite" : "assertive";
  set = add_attribute(set, "live", how);
  set = add_attribute(set, "container-live", how);
  // Atomic asks the reader to speak the whole node and not just the part that changed.
  set = add_attribute(set, "atomic", "true");
  set = add_attribute(set, "container-atomic", "true");
  return set;
}

// Runs when the last reference goes, which may be long after the node left the window if a reader
// held on to it. Chaining up lets AtkObject release what it keeps itself.
void finalize(GObject* g) {
  auto* n = reinterpret_cast<ZvNode*>(g);
  delete n->body;
  n->body = nullptr;
  G_OBJECT_CLASS(parent_class)->finalize(g);
}

// Runs once, for the base type. GObject copies a parent's class struct into each subtype, so the
// button, entry, list and window types get these functions without an init of their own.
void class_init(gpointer klass, gpointer) {
  parent_class = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = finalize;
  AtkObjectClass* c = ATK_OBJECT_CLASS(klass);
  c->get_name = get_name;
  c->get_description = get_description;
  c->get_n_children = get_n_children;
  c->ref_child = ref_child;
  c->get_index_in_parent = get_index_in_parent;
  c->ref_state_set = ref_state_set;
  c->get_attributes = get_attributes;
}

// Queues a request for the program. Callers leave the id at 0 and it is filled in here from the
// node's record. A request on a defunct node, or on one with no shared state, is dropped without a
// word.
void request(AtkObject* o, AccessRequest r) {
  NodeBody* b = body(o);
  if (!b || b->defunct || !b->shared) return;
  r.id = b->info.id;
  b->shared->requests.push_back(std::move(r));
}

// AtkComponent: the record's rectangle, on the screen or in the window.

void get_extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  NodeBody* b = body(c);
  double ox = 0, oy = 0;
  // The record's position is relative to the window, so the window's origin is added for screen
  // coordinates only. With x at 10 and the origin at 200, a reader gets 210 for the screen and 10
  // otherwise.
  if (b && b->shared && coords == ATK_XY_SCREEN) {
    ox = b->shared->origin_x;
    oy = b->shared->origin_y;
  }
  // Each out pointer may be null when the caller does not want that value. The origin is added
  // before the fraction is cut off, so 10 + 200.5 gives 210.
  if (x) *x = b ? static_cast<gint>(b->info.x + ox) : 0;
  if (y) *y = b ? static_cast<gint>(b->info.y + oy) : 0;
  if (w) *w = b ? static_cast<gint>(b->info.width) : 0;
  if (h) *h = b ? static_cast<gint>(b->info.height) : 0;
}

// TRUE means the node is one that takes focus, not that focus has moved: that waits until the
// program handles the request.
gboolean grab_focus(AtkComponent* c) {
  NodeBody* b = body(c);
  if (!b || !(b->info.states & access_state::Focusable)) return FALSE;
  request(ATK_OBJECT(c), AccessRequest{AccessRequest::Focus, 0, {}, 0, 0});
  return TRUE;
}

void component_init(gpointer iface, gpointer) {
  auto* i = static_cast<AtkComponentIface*>(iface);
  i->get_extents = get_extents;
  i->grab_focus = grab_focus;
}

// AtkAction: one default action, done as a click would do it.

gint get_n_actions(AtkAction* a) {
  // An object of the action type still reports no action while its record names none, so the count
  // can change during the object's life.
  NodeBody* b = body(a);
  return b && !b->info.action.empty() ? 1 : 0;
}

const gchar* action_name(AtkAction* a, gint i) {
  NodeBody* b = body(a);
  return b && i == 0 && !b->info.action.empty() ? b->info.action.c_str() : nullptr;
}

const gchar* action_description(AtkAction*, gint) { return ""; }

// Only queues the click, so the action has not happened yet when this returns. Index 0 is the only
// one accepted.
gboolean do_action(AtkAction* a, gint i) {
  NodeBody* b = body(a);
  if (!b || i != 0 || b->info.action.empty()) return FALSE;
  request(ATK_OBJECT(a), AccessRequest{AccessRequest::Activate, 0, {}, 0, 0});
  return TRUE;
}

void action_init(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->get_n_actions = get_n_actions;
  i->get_name = action_name;
  i->get_localized_name = action_name;
  i->get_description = action_description;
  i->do_action = do_action;
}

// AtkSelection: the selected children of a list; selecting one is a click on it.

std::vector<AtkObject*> selected_children(NodeBody* b) {
  std::vector<AtkObject*> out;
  if (!b) return out;
  for (AtkObject* c : b->children) {
    NodeBody* cb = body(c);
    if (cb && (cb->info.states & access_state::Selected)) out.push_back(c);
  }
  return out;
}

// The index counts all children here and in is_child_selected, but only the selected ones in
// ref_selection. With children 1 and 3 selected, ref_selection(1) returns child 3, while
// is_child_selected(1) asks about child 1.
gboolean add_selection(AtkSelection* s, gint i) {
  NodeBody* b = body(s);
  if (!b || i < 0 || static_cast<std::size_t>(i) >= b->children.size()) return FALSE;
  AtkObject* child = b->children[static_cast<std::size_t>(i)];
  NodeBody* cb = body(child);
  // Selecting is done by a click, so a child without an action cannot be selected this way.
  if (!cb || cb->info.action.empty()) return FALSE;
  // Sent through the child, so that the request carries the child's id and not the list's.
  request(child, AccessRequest{AccessRequest::Activate, 0, {}, 0, 0});
  return TRUE;
}

AtkObject* ref_selection(AtkSelection* s, gint i) {
  const auto chosen = selected_children(body(s));
  if (i < 0 || static_cast<std::size_t>(i) >= chosen.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(chosen[static_cast<std::size_t>(i)]));
}

gint get_selection_count(AtkSelection* s) { return static_cast<gint>(selected_children(body(s)).size()); }

gboolean is_child_selected(AtkSelection* s, gint i) {
  NodeBody* b = body(s);
  if (!b || i < 0 || static_cast<std::size_t>(i) >= b->children.size()) return FALSE;
  NodeBody* cb = body(b->children[static_cast<std::size_t>(i)]);
  return cb && (cb->info.states & access_state::Selected) ? TRUE : FALSE;
}

void selection_init(gpointer iface, gpointer) {
  auto* i = static_cast<AtkSelectionIface*>(iface);
  i->add_selection = add_selection;
  i->ref_selection = ref_selection;
  i->get_selection_count = get_selection_count;
  i->is_child_selected = is_child_selected;
}

// The window interface has no methods: it gives the frame its activate signals.
void window_init(gpointer, gpointer) {}

// Registers the base type on the first call and returns the same GType afterwards. A type name can
// be registered only once in a process, which the static guarantees.
GType base_type() {
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(AtkObjectClass);
    info.class_init = class_init;
    // Has to be the size of ZvNode: with the size of a bare AtkObject, the body pointer would lie
    // outside the allocation.
    info.instance_size = sizeof(ZvNode);
    const GType t = g_type_register_static(ATK_TYPE_OBJECT, "ZavrinAccessible", &info, GTypeFlags(0));
    const GInterfaceInfo component{component_init, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    return t;
  }();
  return type;
}

// A subtype of the base with some more interfaces.
GType sub_type(const char* name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> ifaces) {
  GTypeInfo info{};
  info.class_size = sizeof(AtkObjectClass);
  info.instance_size = sizeof(ZvNode);
  const GType t = g_type_register_static(base_type(), name, &info, GTypeFlags(0));
  for (const auto& [iface, init] : ifaces) {
    const GInterfaceInfo i{init, nullptr, nullptr};
    g_type_add_interface_static(t, iface, &i);
  }
  return t;
}

// The first call registers all four subtypes, whichever kind is asked for. Plain and Application
// need nothing beyond the base type.
GType type_of(NodeKind kind) {
  static const GType action = sub_type("ZavrinAccessibleButton", {{ATK_TYPE_ACTION, action_init}});
  static const GType entry = sub_type("ZavrinAccessibleEntry", {{ATK_TYPE_TEXT, text_iface_init},
                                                                {ATK_TYPE_EDITABLE_TEXT, editable_text_iface_init}});
  static const GType list = sub_type("ZavrinAccessibleList", {{ATK_TYPE_SELECTION, selection_init}});
  static const GType window = sub_type("ZavrinAccessibleWindow", {{ATK_TYPE_WINDOW, window_init}});
  switch (kind) {
    case NodeKind::Plain:
    case NodeKind::Application: return base_type();
    case NodeKind::Action: return action;
    case NodeKind::Entry: return entry;
    case NodeKind::List: return list;
    case NodeKind::Window: return window;
  }
  return base_type();
}

AtkRole atk_role_of(AccessRole role) {
  switch (role) {
    case AccessRole::Frame: return ATK_ROLE_FRAME;
    case AccessRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessRole::ToggleButton: return ATK_ROLE_TOGGLE_BUTTON;
    case AccessRole::Entry: return ATK_ROLE_ENTRY;
    case AccessRole::Label: return ATK_ROLE_LABEL;
    case AccessRole::Image: return ATK_ROLE_IMAGE;
    case AccessRole::List: return ATK_ROLE_LIST;
    case AccessRole::ListItem: return ATK_ROLE_LIST_ITEM;
    case AccessRole::Panel: return ATK_ROLE_PANEL;
    case AccessRole::Notification: return ATK_ROLE_NOTIFICATION;
    case AccessRole::Alert: return ATK_ROLE_ALERT;
    case AccessRole::Dialog: return ATK_ROLE_DIALOG;
    case AccessRole::Menu: return ATK_ROLE_MENU;
    case AccessRole::MenuItem: return ATK_ROLE_MENU_ITEM;
  }
  return ATK_ROLE_PANEL;
}

}  // namespace

NodeKind kind_for(const AccessNode& node) {
  // By the role alone, so a control whose action comes and goes (the save button
  // while it saves) keeps its object.
  switch (node.role) {
    case AccessRole::Frame: return NodeKind::Window;
    case AccessRole::Entry: return NodeKind::Entry;
    case AccessRole::List: return NodeKind::List;
    case AccessRole::PushButton:
    case AccessRole::ToggleButton:
    case AccessRole::ListItem:
    case AccessRole::MenuItem:
    case AccessRole::Dialog:
    case AccessRole::Panel: return NodeKind::Action;
    case AccessRole::Label:
    case AccessRole::Image:
    case AccessRole::Notification:
    case AccessRole::Alert:
    case AccessRole::Menu: return NodeKind::Plain;
  }
  return NodeKind::Plain;
}

// The body must come from new, since finalize deletes it, and its role must already be filled in.
// The role is read once here, so a later change to the record's role does not reach the toolkit
// through this function.
AtkObject* new_node(NodeKind kind, NodeBody* b) {
  auto* o = static_cast<AtkObject*>(g_object_new(type_of(kind), nullptr));
  b->kind = kind;
  reinterpret_cast<ZvNode*>(o)->body = b;
  // The application node takes its role from its kind, and the role in its record is ignored.
  atk_object_set_role(o, kind == NodeKind::Application ? ATK_ROLE_APPLICATION : atk_role_of(b->info.role));
  return o;
}

// The type check also accepts the subtypes, as they derive from the base. Defunct nodes pass too,
// so callers that care must test the flag themselves.
NodeBody* body_of(AtkObject* object) {
  if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, base_type())) return nullptr;
  return reinterpret_cast<ZvNode*>(object)->body;
}

// Expects a mask with exactly one bit set. A combination of bits matches no case and gives
// INVALID.
AtkStateType atk_state_of(std::uint32_t bit) {
  using namespace access_state;
  switch (bit) {
    case Enabled: return ATK_STATE_ENABLED;
    case Focusable: return ATK_STATE_FOCUSABLE;
    case Focused: return ATK_STATE_FOCUSED;
    case Selectable: return ATK_STATE_SELECTABLE;
    case Selected: return ATK_STATE_SELECTED;
    case Editable: return ATK_STATE_EDITABLE;
    case Checked: return ATK_STATE_CHECKED;
    case Expandable: return ATK_STATE_EXPANDABLE;
    case Expanded: return ATK_STATE_EXPANDED;
    case Modal: return ATK_STATE_MODAL;
    case Active: return ATK_STATE_ACTIVE;
    case MultiSelectable: return ATK_STATE_MULTISELECTABLE;
    default: return ATK_STATE_INVALID;
  }
}

}  // namespace zavrin::atk_glue
