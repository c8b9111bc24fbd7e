#pragma once
// running.json and pending.json: compact JSON, keys in byte order, replaced whole
// through the atomic replacement (a new private file renamed over the old one, so a
// link planted under the name is replaced, never written through). Read without
// following a link, only as a regular file of at most kRecordLimit bytes, so a FIFO
// or a device there can neither stall nor flood the start. Failures read as absent.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace zavrin {

inline constexpr std::uint64_t kRecordLimit = 1u << 20;

// The value, or absent. When the file is there but cannot be read as a file (a
// link, not a regular file, too large, an I/O error), `problem` (when given) gets
// a short text saying so; a missing file or bad JSON leave it empty.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path, std::string* problem = nullptr);
void write_json_file(const std::filesystem::path& path, const nlohmann::json& value);
std::string compact_json(const nlohmann::json& value);

}  // namespace zavrin
