#include <string>

#include "tags/save/song.h"
#include "tags/util/text.h"
#include "util/utf8.h"

namespace zavrin {

namespace {
// Longest file name most Linux file systems take, in bytes.
constexpr std::size_t max_name_bytes = 255;

// The longest prefix of `s` within `n` bytes that ends on a character boundary.
std::string cut_utf8(const std::string& s, std::size_t n) {
  if (s.size() <= n) return s;
  return s.substr(0, utf8::floor_boundary(s, n));
}
}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& song, std::uint32_t pid) {
  std::string name = lossy_utf8(song.filename().string());
  std::string suffix = "." + ascii_lower(tags_product_name) + "-" + std::to_string(pid) + ".tmp";
  std::size_t room = max_name_bytes - 1 - suffix.size();
  return song.parent_path() / ("." + cut_utf8(name, room) + suffix);
}

}  // namespace zavrin
