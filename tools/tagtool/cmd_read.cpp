// zavrin-tagtool read FILE...: one JSON line per file, the reader's result or its error.
#include <cstdio>

#include "json_tags.h"
#include "registry.h"
#include "tags/read.h"
#include "tags/util/io.h"

namespace {

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: zavrin-tagtool read FILE...\n");
    return 2;
  }
  using nlohmann::json;
  for (const auto& path : args) {
    json line;
    auto format = zavrin::format_of_path(path);
    auto song = zavrin::open_for_read(path);
    if (!song) {
      line = json{{"path", path}, {"error", song.error().message}};
    } else {
      // A file without a song extension gets the "doesn't read this kind" refusal.
      auto parsed = zavrin::read_tags(song->file, song->size, format ? *format : std::string_view());
      line = parsed ? zavrin::tagtool::parsed_to_json(path, *parsed)
                    : json{{"path", path}, {"error", parsed.error().message}};
    }
    std::printf("%s\n", zavrin::tagtool::dump(line).c_str());
  }
  return 0;
}

zavrin::tagtool::Register reg("read", run);

}  // namespace
