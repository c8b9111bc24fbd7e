#pragma once
// A clipboard's text made fit for a one-line text field (pasting); copying writes
// the clipboard (platform/clipboard.h) as it stands.
#include <optional>
#include <string>
#include <string_view>

#include "platform/clipboard.h"

namespace zavrin {

// The text of `clipboard` as a one-line field takes it: every line feed, carriage
// return and tab one space, invalid UTF-8 replaced by U+FFFD. None when the
// clipboard holds no text.
std::optional<std::string> clipboard_text_for_field(const Clipboard& clipboard);

// The line breaks and tabs of `text` as spaces (CR LF gives two).
std::string one_line(std::string_view text);

}  // namespace zavrin
