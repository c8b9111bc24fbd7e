#include "memory/name_memory.h"

#include <array>
#include <unordered_set>

#include "product/product.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

using nlohmann::json;

constexpr std::array<const char*, 6> past_keys = {"artists", "writers", "producers", "feat", "labels", "genres"};
// The "past" lists whose names are people.
constexpr std::array<const char*, 4> people_keys = {"artists", "writers", "producers", "feat"};
// Deeper documents are not ours; writing them back would recurse without bound.
constexpr int max_depth = 256;

std::vector<std::string> strings_of(const json* value) {
  std::vector<std::string> out;
  if (!value || !value->is_array()) return out;
  for (const json& item : *value) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

json& past_object(NameMemory& memory) {
  json& past = memory.doc["past"];
  if (!past.is_object()) past = json::object();
  return past;
}

bool is_people_key(std::string_view key) {
  for (const char* k : people_keys) {
    if (key == k) return true;
  }
  return false;
}

json defaults() { return default_memory_doc(); }

// The key two names share when they are equal ignoring case: the full Unicode
// lower-casing, with the common all-ASCII name lowered byte by byte (the same result,
// without a trip through ICU), so that thousands of names load at once.
std::string name_key(std::string_view name) {
  bool ascii = true;
  for (unsigned char c : name) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) return unicode_lower(name);
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A list read from the file keeps at most `limit` elements (as they stand, so kinds
// of value that are not names still survive a rewrite).
void trim_array(json& list, std::size_t limit) {
  if (list.is_array() && list.size() > limit) list.erase(list.begin() + static_cast<std::ptrdiff_t>(limit), list.end());
}

}  // namespace

nlohmann::json default_memory_doc() {
  json past = json::object();
  for (const char* key : past_keys) past[key] = json::array();
  return json{{"me", ""}, {"people", json::array()}, {"past", std::move(past)}};
}

bool same_name(std::string_view a, std::string_view b) { return name_key(a) == name_key(b); }

NameMemory parse_memory(std::optional<std::string_view> bytes) {
  NameMemory memory{defaults()};
  if (bytes) {
    bool too_deep = false;
    json::parser_callback_t watch = [&too_deep](int depth, json::parse_event_t, json&) {
      if (depth > max_depth) too_deep = true;
      return !too_deep;
    };
    json file = json::parse(bytes->begin(), bytes->end(), watch, /*allow_exceptions=*/false);
    if (!too_deep && file.is_object()) {
      for (auto& [key, value] : file.items()) {
        if (key == "past") {
          if (!value.is_object()) continue;
          for (auto& [list, names] : value.items()) memory.doc["past"][list] = std::move(names);
        } else {
          memory.doc[key] = std::move(value);
        }
      }
    }
  }
  // Lists longer than their limit (a file written by hand, or by something else)
  // are cut on load, so nothing later works through more names than the memory keeps.
  json& past = memory.doc["past"];
  for (const char* key : past_keys) trim_array(past[key], past_list_limit);
  std::vector<std::string> people;
  for (const char* key : people_keys) {
    for (std::string& name : past_names(memory, key)) people.push_back(std::move(name));
  }
  add_people(memory, people);
  return memory;
}

NameMemory load_memory(const std::filesystem::path& app_data) {
  auto bytes = read_whole_file(app_data / "state.json");
  if (!bytes) return parse_memory(std::nullopt);
  return parse_memory(std::string_view(*bytes));
}

std::string memory_bytes(const NameMemory& memory) {
  // Keys come out in byte order (the object is a sorted map); bad UTF-8 becomes U+FFFD.
  return memory.doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

Status<IoError> save_memory(const NameMemory& memory, const std::filesystem::path& app_data) {
  return write_file_atomic(app_data / "state.json", memory_bytes(memory));
}

std::string memory_me(const NameMemory& memory) {
  const json* me = member(memory.doc, "me");
  return me && me->is_string() ? me->get<std::string>() : std::string();
}

void set_memory_me(NameMemory& memory, std::string_view name) {
  if (!memory.doc.is_object()) memory.doc = defaults();
  memory.doc["me"] = std::string(name);
}

std::vector<std::string> people_names(const NameMemory& memory) { return strings_of(member(memory.doc, "people")); }

std::vector<std::string> past_names(const NameMemory& memory, std::string_view key) {
  const json* past = member(memory.doc, "past");
  return strings_of(past ? member(*past, key) : nullptr);
}

void add_people(NameMemory& memory, const std::vector<std::string>& names) {
  // One pass with a set of keys: every name is lowered once, however long the list.
  std::vector<std::string> people;
  std::unordered_set<std::string> known;
  auto add = [&](std::string name) {
    if (name.empty()) return;
    if (known.insert(name_key(name)).second) people.push_back(std::move(name));
  };
  for (std::string& p : people_names(memory)) add(std::move(p));
  for (const std::string& name : names) add(name);
  // The newest names are the last ones; the oldest give way beyond the limit.
  if (people.size() > people_list_limit) {
    people.erase(people.begin(), people.end() - static_cast<std::ptrdiff_t>(people_list_limit));
  }
  if (!memory.doc.is_object()) memory.doc = defaults();
  memory.doc["people"] = std::move(people);
}

void remember_names(NameMemory& memory, std::string_view key, const std::vector<std::string>& texts) {
  std::vector<std::string> list = past_names(memory, key);
  std::vector<std::string> typed;
  for (const std::string& text : texts) {
    std::size_t start = 0;
    while (true) {
      std::size_t comma = text.find(',', start);
      std::string item = trim_owned(std::string_view(text).substr(
          start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!item.empty()) typed.push_back(std::move(item));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  for (auto it = typed.rbegin(); it != typed.rend(); ++it) {
    for (auto old = list.begin(); old != list.end(); ++old) {
      if (same_name(*old, *it)) {
        list.erase(old);
        break;
      }
    }
    list.insert(list.begin(), *it);
  }
  if (list.size() > past_list_limit) list.resize(past_list_limit);
  if (!memory.doc.is_object()) memory.doc = defaults();
  past_object(memory)[std::string(key)] = list;
  if (is_people_key(key)) add_people(memory, list);
}

std::vector<std::string> remove_name_ci(std::vector<std::string> names, std::string_view name) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (std::string& n : names) {
    if (!same_name(n, name)) out.push_back(std::move(n));
  }
  return out;
}

void forget_name(NameMemory& memory, std::string_view name) {
  if (!memory.doc.is_object()) memory.doc = defaults();
  memory.doc["people"] = remove_name_ci(people_names(memory), name);
  for (const char* key : people_keys) {
    std::vector<std::string> kept = remove_name_ci(past_names(memory, key), name);
    past_object(memory)[key] = kept;
  }
  if (same_name(memory_me(memory), name)) memory.doc["me"] = "";
}

}  // namespace zavrin
