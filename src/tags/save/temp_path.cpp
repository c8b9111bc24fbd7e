#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "diag/note.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/save_files.h"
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

void remove_stale_temps(const std::filesystem::path& song) {
  const std::string marker = "." + ascii_lower(tags_product_name) + "-";
  const std::uint32_t me = current_process_id();
  const std::uint32_t user = effective_user_id();
  std::error_code ec;
  std::filesystem::directory_iterator it(song.parent_path(), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(".") || !name.ends_with(".tmp")) continue;
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos) continue;
    if (at + marker.size() > name.size() - 4) continue;
    const char* digits = name.data() + at + marker.size();
    const char* digits_end = name.data() + name.size() - 4;
    std::uint32_t pid = 0;
    auto [end, fault] = std::from_chars(digits, digits_end, pid);
    if (fault != std::errc() || end != digits_end || pid == me) continue;
    // The exact name a save of this song by that process makes (no leading zeros,
    // the same shortening), so no other file is ever taken for one.
    const std::filesystem::path temp = temp_path_for(song, pid);
    if (temp.filename().string() != name) continue;
    auto info = stat_path(temp, false);
    if (!info.ok() || !info->regular || info->symlink || info->owner != user) continue;
    if (process_running(pid)) continue;
    remove_temp(temp);
  }
}

void remove_temp(const std::filesystem::path& temp) {
  auto removed = remove_file(temp);
  if (!removed && removed.error().code != ENOENT)
    note("save: couldn\u2019t remove " + temp.string() + ": " + removed.error().message);
}

}  // namespace zavrin
