#pragma once
// Copy and paste for the text fields, over the platform's clipboard.
#include <optional>
#include <string>
#include <string_view>

namespace zavrin {

// Puts `s` on the system clipboard; a failure is silent.
void set_clipboard_text(std::string_view s);

// The clipboard's text as a one-line field takes it: every line feed, carriage
// return and tab one space, invalid UTF-8 replaced by U+FFFD. None when the
// clipboard holds no text.
std::optional<std::string> clipboard_text_for_field();

// The line breaks and tabs of `text` as spaces (CR LF gives two).
std::string one_line(std::string_view text);

}  // namespace zavrin
