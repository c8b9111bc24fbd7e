// The accessibility bridge on Linux: ATK objects for the window's tree, handed to
// AT-SPI through atk-bridge. The bridge's D-Bus traffic runs on GLib's default main
// context, which pump() iterates from the program's event loop without blocking.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/accessible.h"
#include "platform/linux/atk_node.h"
#include "platform/linux/atk_text.h"

namespace zavrin {
namespace {

using atk_glue::body_of;
using atk_glue::NodeBody;

constexpr const char* product_name = "Zavrin";
// How long the check for a registry may take before the program goes on without one.
constexpr gint registry_check_ms = 40;

AtkObject* the_root = nullptr;
std::string the_version;

AtkObject* get_root() { return the_root; }
const gchar* toolkit_name() { return product_name; }
const gchar* toolkit_version_text() { return the_version.c_str(); }

// Where the session bus would be; false when there is none to ask (GIO would
// otherwise try to launch one through the X server).
bool session_bus_named() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// Whether the session bus has the accessibility bus's launcher on it.
bool registry_listening(std::string& why) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    why = std::string("the session bus does not answer: ") + (error ? error->message : "unknown");
    if (error) g_error_free(error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, registry_check_ms, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    why = std::string("the session bus did not say whether a registry runs: ") + (error ? error->message : "");
    if (error) g_error_free(error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  if (!owned) why = "no AT-SPI registry on the session bus";
  return owned != FALSE;
}

class AtkBridge final : public AccessBridge {
 public:
  AtkBridge() {
    auto* body = new NodeBody;
    body->info.name = product_name;
    body->shared = &shared_;
    app_ = atk_glue::new_node(atk_glue::NodeKind::Application, body);
    the_root = app_;
  }

  ~AtkBridge() override {
    atk_bridge_adaptor_cleanup();
    for (auto& [id, object] : objects_) drop(object);
    the_root = nullptr;
    g_object_unref(app_);
  }

  bool init() { return atk_bridge_adaptor_init(nullptr, nullptr) == 0; }

  void publish(const AccessNode& frame, const std::vector<AccessEvent>& events, double origin_x,
               double origin_y) override {
    shared_.origin_x = origin_x;
    shared_.origin_y = origin_y;
    std::map<std::uint64_t, AtkObject*> before = std::move(objects_);
    objects_.clear();
    std::map<std::uint64_t, AtkObject*> replaced;
    AtkObject* top = place(frame, before, replaced);
    NodeBody* app = body_of(app_);
    const bool new_frame = app->children.empty() || app->children.front() != top;
    app->children = {top};
    atk_object_set_parent(top, app_);
    if (new_frame) g_signal_emit_by_name(app_, "children-changed::add", 0, top);
    // What is left in `before` has gone; readers hear of it through the events.
    for (const AccessEvent& e : events) tell(e, before, replaced);
    for (auto& [id, object] : before) drop(object);
    for (auto& [id, object] : replaced) drop(object);
  }

  std::vector<AccessRequest> pump() override {
    // Bounded, so a flood of calls cannot hold the loop.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    return std::exchange(shared_.requests, {});
  }

  std::uint64_t pump_interval_ms() const override { return 10; }

 private:
  // The object for `node` (made, kept or replaced), its record and children current.
  // An object whose role changed is a new object: readers hear the old one go and
  // the new one come (the events say so).
  AtkObject* place(const AccessNode& node, std::map<std::uint64_t, AtkObject*>& before,
                   std::map<std::uint64_t, AtkObject*>& replaced) {
    AtkObject* object = nullptr;
    if (auto it = before.find(node.id); it != before.end()) {
      object = it->second;
      before.erase(it);
      const NodeBody* b = body_of(object);
      if (b->kind != atk_glue::kind_for(node) || b->info.role != node.role) {
        replaced[node.id] = object;
        object = nullptr;
      }
    }
    if (!object) {
      auto* body = new NodeBody;
      body->shared = &shared_;
      body->info = node;
      body->info.children.clear();
      object = atk_glue::new_node(atk_glue::kind_for(node), body);
    }
    NodeBody* body = body_of(object);
    body->info = node;
    body->info.children.clear();
    objects_[node.id] = object;
    std::vector<AtkObject*> kids;
    kids.reserve(node.children.size());
    for (const AccessNode& child : node.children) {
      AtkObject* c = place(child, before, replaced);
      if (atk_object_get_parent(c) != object) atk_object_set_parent(c, object);
      kids.push_back(c);
    }
    body->children = std::move(kids);
    return object;
  }

  using Objects = std::map<std::uint64_t, AtkObject*>;

  // The object an event names: a current one, or for a removal the one that went.
  AtkObject* find(std::uint64_t id, const Objects& gone, const Objects& replaced, bool removed) const {
    if (removed) {
      if (auto it = replaced.find(id); it != replaced.end()) return it->second;
      if (auto it = gone.find(id); it != gone.end()) return it->second;
    }
    if (auto it = objects_.find(id); it != objects_.end()) return it->second;
    if (auto it = gone.find(id); it != gone.end()) return it->second;
    return nullptr;
  }

  void tell(const AccessEvent& e, const Objects& gone, const Objects& replaced) {
    AtkObject* o = find(e.id, gone, replaced, false);
    if (!o) return;
    NodeBody* b = body_of(o);
    const std::string& text = b ? b->info.text : std::string();
    switch (e.kind) {
      case AccessEvent::Name: g_object_notify(G_OBJECT(o), "accessible-name"); break;
      case AccessEvent::Description: g_object_notify(G_OBJECT(o), "accessible-description"); break;
      case AccessEvent::State: {
        const AtkStateType state = atk_glue::atk_state_of(e.state);
        if (state != ATK_STATE_INVALID) atk_object_notify_state_change(o, state, e.on);
        // Readers follow the active window by the window's own signals.
        if (e.state == access_state::Active && b && b->kind == atk_glue::NodeKind::Window)
          g_signal_emit_by_name(o, e.on ? "activate" : "deactivate");
        break;
      }
      case AccessEvent::ChildAdded:
      case AccessEvent::ChildRemoved: {
        AtkObject* child = find(e.child, gone, replaced, e.kind == AccessEvent::ChildRemoved);
        if (!child) break;
        if (e.kind == AccessEvent::ChildRemoved) {
          if (NodeBody* cb = body_of(child)) cb->defunct = true;
          g_signal_emit_by_name(o, "children-changed::remove", static_cast<guint>(e.index), child);
        } else {
          g_signal_emit_by_name(o, "children-changed::add", static_cast<guint>(e.index), child);
        }
        break;
      }
      case AccessEvent::TextInserted:
      case AccessEvent::TextRemoved: {
        const gint at = static_cast<gint>(atk_glue::char_offset(text, e.offset));
        const gint length = static_cast<gint>(atk_glue::char_offset(e.text, e.text.size()));
        g_signal_emit_by_name(o, e.kind == AccessEvent::TextInserted ? "text-insert" : "text-remove", at, length,
                              e.text.c_str());
        break;
      }
      case AccessEvent::CaretMoved:
        g_signal_emit_by_name(o, "text-caret-moved", static_cast<gint>(atk_glue::char_offset(text, e.offset)));
        break;
      case AccessEvent::TextSelection: g_signal_emit_by_name(o, "text-selection-changed"); break;
      case AccessEvent::SelectionChanged: g_signal_emit_by_name(o, "selection-changed"); break;
      case AccessEvent::Shown: atk_object_notify_state_change(o, ATK_STATE_SHOWING, TRUE); break;
    }
  }

  static void drop(AtkObject* object) {
    if (NodeBody* b = body_of(object)) {
      b->defunct = true;
      b->children.clear();
    }
    g_object_unref(object);
  }

  atk_glue::BridgeShared shared_;
  AtkObject* app_ = nullptr;
  std::map<std::uint64_t, AtkObject*> objects_;
};

}  // namespace

std::unique_ptr<AccessBridge> start_access_bridge(const std::string& toolkit_version, std::string& why) {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::string(off) == "1") {
    why = "turned off by NO_AT_BRIDGE";
    return nullptr;
  }
  if (!session_bus_named()) {
    why = "no session bus";
    return nullptr;
  }
  if (!registry_listening(why)) return nullptr;
  the_version = toolkit_version;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = get_root;
  util->get_toolkit_name = toolkit_name;
  util->get_toolkit_version = toolkit_version_text;
  g_set_application_name(product_name);
  auto bridge = std::make_unique<AtkBridge>();
  if (!bridge->init()) {
    why = "the AT-SPI bridge did not start";
    return nullptr;
  }
  return bridge;
}

}  // namespace zavrin
