/*
 * Reads and writes small JSON records as whole files. A read checks size, then UTF-8, then syntax,
 * and gives up at the first failure; a write turns the value into text and hands it on for
 * replacement.
 */
#include "diag/json_file.h"

#include <cerrno>

#include "platform/atomic_file.h"
#include "util/utf8.h"

namespace zavrin {

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path, std::string* problem) {
  auto text = read_whole_file(path, kRecordLimit, /*follow_links=*/false);
  if (!text) {
    if (problem && text.error().code != ENOENT) *problem = read_refusal_text(text.error(), kRecordLimit);
    return std::nullopt;
  }
  if (!utf8::is_valid(*text)) return std::nullopt;
  auto value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string compact_json(const nlohmann::json& value) {
  // Bytes that are not UTF-8 become U+FFFD here; the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_json_file(const std::filesystem::path& path, const nlohmann::json& value) {
  (void)write_file_atomic(path, compact_json(value));
}

}  // namespace zavrin
