#pragma once
// The system clipboard's text, in UTF-8. Each call opens and closes the clipboard
// within itself. Tests put a clipboard of their own in place of the system's.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zavrin {

// The clipboard's text; none when it holds no text or cannot be read.
std::optional<std::string> read_clipboard_text();

// Puts `text` on the clipboard; a failure is silent.
void write_clipboard_text(std::string_view text);

// A clipboard in place of the system's; empty functions put the system's back.
struct ClipboardHooks {
  std::function<std::optional<std::string>()> read;
  std::function<void(std::string_view)> write;
};
void set_clipboard_for_tests(ClipboardHooks hooks);

}  // namespace zavrin
