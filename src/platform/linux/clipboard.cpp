#include "platform/clipboard.h"

#include <SDL2/SDL.h>

#include <string>

namespace zavrin {

std::optional<std::string> read_clipboard_text() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (!text) return std::nullopt;
  std::string out(text);
  SDL_free(text);
  return out;
}

void write_clipboard_text(std::string_view text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  // SDL wants a zero-terminated text; a zero inside would cut it there, as the
  // system clipboard would.
  (void)SDL_SetClipboardText(std::string(text).c_str());
}

}  // namespace zavrin
