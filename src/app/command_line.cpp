/*
 * Answers the version and help arguments on standard output and turns the outcome into an exit
 * code, leaving other arguments to the caller.
 */
#include "app/command_line.h"

#include <fmt/format.h>

#include <cstdio>

#include "util/build_settings.h"
#include "product/product.h"

namespace zavrin {

std::string version_text() { return fmt::format("{} {}", product_name, build::version); }

std::string help_text() {
  return fmt::format(
      "Usage: {0} [SONG or FOLDER]...\n"
      "Gets the tags of a music release ready before the songs go to a store.\n"
      "\n"
      "  SONG, FOLDER  songs (WAV, AIFF, FLAC, MP3, M4A) or folders of songs for the\n"
      "                {1} window that is already open; a first start opens its\n"
      "                window empty\n"
      "  --help        show this help and exit\n"
      "  --version     show the version and exit\n"
      "\n"
      "A path named --help or --version is given as ./--help or ./--version.\n",
      product_name_lower(), product_name);
}

// Only the first argument is looked at: "song.wav --help" gives nullopt, and the caller carries
// on.
std::optional<int> answer_info_arguments(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  std::string text;
  if (args[0] == "--version") {
    text = version_text() + "\n";
  } else if (args[0] == "--help") {
    text = help_text();
  } else {
    return std::nullopt;
  }
  std::fputs(text.c_str(), stdout);
  // Output is buffered, so a failed write may show only at the flush; it then gives exit code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace zavrin
