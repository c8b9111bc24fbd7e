// Feeds each input to read_tags as a song file of one format (ZAVRIN_FUZZ_FORMAT).
// The reader only takes an open file, so every input is written to one scratch file
// that is emptied and rewritten each time.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tags/read.h"
#include "tags/tagset.h"

namespace {

zavrin::File& scratch() {
  static zavrin::File file = [] {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    for (unsigned n = 0;; ++n) {
      auto path = dir / ("zavrin-fuzz-" + std::string(ZAVRIN_FUZZ_FORMAT) + "-" +
                         std::to_string(std::rand()) + "-" + std::to_string(n));
      auto f = zavrin::File::create_new(path);
      if (!f) continue;
      std::filesystem::remove(path, ec);  // the open descriptor keeps it alive
      return std::move(*f);
    }
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zavrin::File& f = scratch();
  if (!f.truncate_all().ok() || !f.write_all(data, size).ok()) std::abort();
  auto parsed = zavrin::read_tags(f, size, ZAVRIN_FUZZ_FORMAT);
  if (parsed) {
    // What was read must be usable by the rest of the program.
    zavrin::TagSet n = zavrin::normalize_tags(parsed->tags);
    (void)zavrin::changed_fields(n, parsed->tags);
    for (const auto& r : parsed->audio)
      if (r.offset > size || r.length > size - r.offset) std::abort();  // audio outside the file
  }
  return 0;
}
