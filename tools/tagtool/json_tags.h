#pragma once
// TagSet and read results as JSON for zavrin-tagtool. The shapes are stable: tests in
// other languages compare them with independent tools.
#include <nlohmann/json.hpp>
#include <string>

#include "tags/intake.h"
#include "tags/read.h"
#include "tags/tagset.h"

namespace zavrin::tagtool {

// Every TagSet key; numbers as numbers, "explicit" as a boolean, "cover" null or
// {"mime", "size" (bytes), "sha256"}.
nlohmann::json tags_to_json(const TagSet& tags);

// {"path","format","duration","audio":[[offset,length],...],"tags":{...}}
nlohmann::json parsed_to_json(const std::string& path, const ParsedFile& parsed);

// The whole intake result, tracks in order.
nlohmann::json intake_to_json(const IntakeResult& result);

// Reads a TagSet from JSON of the tags_to_json shape (absent keys stay empty; a
// "cover" may be {"mime","file"} naming a picture file or {"mime","base64"}).
// Returns an error text on a wrong type.
std::string tags_from_json(const nlohmann::json& j, TagSet& out);

// Compact, bad UTF-8 replaced rather than thrown.
std::string dump(const nlohmann::json& j);

}  // namespace zavrin::tagtool
