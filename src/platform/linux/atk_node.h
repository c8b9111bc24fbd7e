#pragma once
// One accessible object on the desktop's accessibility toolkit: an AtkObject whose
// role, name, states and text come from an AccessNode record, and whose actions,
// focus and text edits become AccessRequests for the program. The bridge
// (access_bridge.cpp) owns the objects and keeps their records current.
#include <atk/atk.h>

#include <vector>

#include "platform/accessible.h"

namespace zavrin::atk_glue {

// What every object of one bridge shares: the requests readers made since the
// last pump, and where the window stands on the screen.
struct BridgeShared {
  std::vector<AccessRequest> requests;
  double origin_x = 0;
  double origin_y = 0;
};

// Which toolkit interfaces an object offers, besides being a component.
enum class NodeKind { Plain, Action, Entry, List, Window, Application };

// The record behind one object.
struct NodeBody {
  NodeKind kind = NodeKind::Plain;   // set when the object is made
  AccessNode info;                   // its children are not kept here …
  std::vector<AtkObject*> children;  // … but as the objects (owned by the bridge)
  BridgeShared* shared = nullptr;
  bool defunct = false;              // gone from the window; readers may still hold it
};

// The kind a record's role needs: entries take text, lists a selection, buttons an
// action (none while the record names none).
NodeKind kind_for(const AccessNode& node);

// A new object of `kind` over `body` (which it owns from now on); one reference.
AtkObject* new_node(NodeKind kind, NodeBody* body);

// The record of an object made by new_node; null for any other object.
NodeBody* body_of(AtkObject* object);

// The toolkit state for one of our state bits.
AtkStateType atk_state_of(std::uint32_t bit);

}  // namespace zavrin::atk_glue
