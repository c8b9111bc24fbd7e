/*
 * Text is checked and, if need be, repaired as UTF-8 first; breaks and tabs are then blanked byte
 * by byte, which cannot hit part of a multi-byte character.
 */
#include "edit/clipboard.h"

#include "util/utf8.h"

namespace zavrin {

std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return out;
}

std::optional<std::string> clipboard_text_for_field(const Clipboard& clipboard) {
  std::optional<std::string> text = clipboard.read();
  if (!text) return std::nullopt;
  return one_line(utf8::is_valid(*text) ? *text : utf8::repaired(*text));
}

}  // namespace zavrin
