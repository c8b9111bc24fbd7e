#pragma once
// The system clipboard's text, in UTF-8. Each call opens and closes the clipboard
// within itself. Code that uses a clipboard is handed a Clipboard value, so a test
// hands it a clipboard of its own instead of the system's.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zavrin {

// The system clipboard's text; none when it holds no text or cannot be read.
std::optional<std::string> read_clipboard_text();

// Puts `text` on the system clipboard; a failure is silent.
void write_clipboard_text(std::string_view text);

// A clipboard: reading its text (none: no text) and putting a text on it.
struct Clipboard {
  std::function<std::optional<std::string>()> read;
  std::function<void(std::string_view)> write;
};

// The system clipboard as a Clipboard.
inline Clipboard system_clipboard() { return Clipboard{read_clipboard_text, write_clipboard_text}; }

}  // namespace zavrin
