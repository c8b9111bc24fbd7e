#pragma once
// The window as screen readers see it: a tree of plain records (role, name, states,
// text, actions, a stable id per control) handed to the desktop's accessibility bus,
// and what a screen reader asks of the program in return (press this, focus that,
// put this text in). The program describes its tree after every frame; the bridge
// keeps one object per id, so a reader's position survives a redraw. No toolkit type
// appears in this header; everything is called on the UI thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zavrin {

enum class AccessRole : std::uint8_t {
  Frame,
  PushButton,
  ToggleButton,
  Entry,
  Label,
  Image,
  List,
  ListItem,
  Panel,
  Notification,  // a toast or the banner: spoken politely when it appears
  Alert,         // a sheet that must be heard at once (the crash report's)
  Dialog,
  Menu,
  MenuItem,
};

// State bits of an AccessNode.
namespace access_state {
inline constexpr std::uint32_t Enabled = 1u << 0;
inline constexpr std::uint32_t Focusable = 1u << 1;
inline constexpr std::uint32_t Focused = 1u << 2;
inline constexpr std::uint32_t Selectable = 1u << 3;
inline constexpr std::uint32_t Selected = 1u << 4;
inline constexpr std::uint32_t Editable = 1u << 5;
inline constexpr std::uint32_t Checked = 1u << 6;
inline constexpr std::uint32_t Expandable = 1u << 7;
inline constexpr std::uint32_t Expanded = 1u << 8;
inline constexpr std::uint32_t Modal = 1u << 9;
inline constexpr std::uint32_t Active = 1u << 10;
inline constexpr std::uint32_t MultiSelectable = 1u << 11;
inline constexpr std::uint32_t Count = 12;  // the number of bits above
}  // namespace access_state

// How urgently a reader speaks a node that appears: not at all (a plain control),
// after what it is saying, or at once.
enum class AccessLive : std::uint8_t { Off, Polite, Assertive };

// One accessible object. Text offsets are byte offsets into `text` (UTF-8).
struct AccessNode {
  std::uint64_t id = 0;  // the same control keeps its id from frame to frame
  AccessRole role = AccessRole::Panel;
  std::string name;
  std::string description;
  std::string text;             // an entry's text
  std::uint64_t caret = 0;      // with text: the caret …
  std::uint64_t anchor = 0;     // … and the other end of the selection
  std::uint32_t states = 0;
  std::string action;           // the default action's name; empty: none
  AccessLive live = AccessLive::Off;
  double x = 0, y = 0, width = 0, height = 0;  // window pixels
  std::vector<AccessNode> children;
  bool operator==(const AccessNode&) const = default;
};

// What changed between two trees, as readers are told it.
struct AccessEvent {
  enum Kind : std::uint8_t {
    Name,            // `id`'s name changed
    Description,
    State,           // `id`'s state bit `state` became `on`
    ChildAdded,      // `child` became child `index` of `id`
    ChildRemoved,    // `child` (child `index` of `id` before) went
    TextInserted,    // `length` bytes at `offset` of `id`'s text came in …
    TextRemoved,     // … or went (offsets in the old text)
    CaretMoved,      // `id`'s caret is at `offset`
    TextSelection,   // `id`'s selected text changed
    SelectionChanged,  // the selected children of `id` changed
    Shown,           // `id` appeared and speaks (a live node)
  };
  Kind kind = Name;
  std::uint64_t id = 0;
  std::uint64_t child = 0;
  std::uint32_t state = 0;
  bool on = false;
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string text;  // inserted or removed text
  bool operator==(const AccessEvent&) const = default;
};

// What a screen reader asked for; the program does it as if a person had.
struct AccessRequest {
  enum Kind : std::uint8_t {
    Activate,    // the default action of `id`
    Focus,       // move the focus to `id`
    SetText,     // replace `id`'s whole text by `text`
    InsertText,  // insert `text` at byte `start`
    DeleteText,  // delete bytes `start` … `end`
    SetCaret,    // caret to byte `start`
    SetTextSelection,  // select bytes `start` … `end`
  };
  Kind kind = Activate;
  std::uint64_t id = 0;
  std::string text;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The program's side of the desktop's accessibility bus.
class AccessBridge {
 public:
  virtual ~AccessBridge() = default;
  // The window's tree now, and what changed since the last one (the events are
  // told after the tree is in place). `origin_x`/`origin_y`: the window's place on
  // the screen, in the same pixels as the nodes.
  virtual void publish(const AccessNode& frame, const std::vector<AccessEvent>& events, double origin_x,
                       double origin_y) = 0;
  // Answers what readers asked since the last call, without blocking; returns
  // the requests that the program must carry out.
  virtual std::vector<AccessRequest> pump() = 0;
  // How long the loop may sleep before pump() must run again, in milliseconds.
  virtual std::uint64_t pump_interval_ms() const = 0;
};

// Connects to the session's accessibility bus. None (with `why` set) when nobody
// listens: no session bus, or no registry on it. Never blocks on a missing bus.
// `toolkit_version`: the program's version, told to readers with the toolkit name.
std::unique_ptr<AccessBridge> start_access_bridge(const std::string& toolkit_version, std::string& why);

}  // namespace zavrin
