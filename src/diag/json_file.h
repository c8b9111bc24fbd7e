#pragma once
// running.json and pending.json: compact JSON, keys in byte order, replaced whole
// by truncating and writing. Failures read as absent and are otherwise ignored.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zavrin {

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);
void write_json_file(const std::filesystem::path& path, const nlohmann::json& value);
std::string compact_json(const nlohmann::json& value);

}  // namespace zavrin
