#include "memory/name_memory.h"

#include <array>
#include <unordered_map>

#include "product/product.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

using nlohmann::json;

// The key of a list in the "past" object of state.json.
const char* past_key(PastList list) {
  switch (list) {
    case PastList::Artists: return "artists";
    case PastList::Writers: return "writers";
    case PastList::Producers: return "producers";
    case PastList::Feat: return "feat";
    case PastList::Labels: return "labels";
    case PastList::Genres: return "genres";
  }
  return "";  // not reached: every list is named above
}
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

json defaults() { return default_memory_doc(); }

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The key two names share when they are equal ignoring case: the full Unicode
// lower-casing, with the common all-ASCII name lowered byte by byte (the same result,
// without a trip through ICU), so that thousands of names load at once.
std::string name_key(std::string_view name) {
  if (!is_ascii(name)) return unicode_lower(name);
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A 64-bit hash (FNV-1a) of name_key(name), made without building the key for an
// ASCII name.
std::uint64_t key_hash(std::string_view name) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  if (is_ascii(name)) {
    for (unsigned char c : name) mix(c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c);
  } else {
    for (unsigned char c : unicode_lower(name)) mix(c);
  }
  return h;
}

// True when a JSON text nests arrays and objects deeper than `limit`. Such a
// document is not ours, and taking it apart or writing it back would recurse
// without bound; looking first is far cheaper than watching every parse event.
bool nests_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A list read from the file keeps at most `limit` elements (as they stand, so kinds
// of value that are not names still survive a rewrite).
void trim_array(json& list, std::size_t limit) {
  if (list.is_array() && list.size() > limit) list.erase(list.begin() + static_cast<std::ptrdiff_t>(limit), list.end());
}

}  // namespace

nlohmann::json default_memory_doc() {
  json past = json::object();
  for (PastList list : past_lists) past[past_key(list)] = json::array();
  return json{{"me", ""}, {"people", json::array()}, {"past", std::move(past)}};
}

bool same_name(std::string_view a, std::string_view b) { return name_key(a) == name_key(b); }

NameMemory parse_memory(std::optional<std::string_view> bytes) {
  NameMemory memory{defaults()};
  if (bytes && !nests_deeper_than(*bytes, max_depth)) {
    json file = json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    if (file.is_object()) {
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
  for (PastList list : past_lists) trim_array(past[past_key(list)], past_list_limit);
  std::vector<std::string> people;
  for (PastList list : past_lists) {
    if (!is_people_list(list)) continue;
    for (std::string& name : past_names(memory, list)) people.push_back(std::move(name));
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

bool is_people_list(PastList list) { return list != PastList::Labels && list != PastList::Genres; }

std::vector<std::string> past_names(const NameMemory& memory, PastList list) {
  const json* past = member(memory.doc, "past");
  return strings_of(past ? member(*past, past_key(list)) : nullptr);
}

void add_people(NameMemory& memory, const std::vector<std::string>& names) {
  if (!memory.doc.is_object()) memory.doc = defaults();
  const json old = std::move(memory.doc["people"]);
  // One pass: each name is hashed once and looked up in a table of the names taken
  // so far, so a long list costs what reading it costs. A name whose hash meets an
  // earlier one is compared with that one itself; a different name that merely
  // shares the hash is still taken.
  std::vector<const std::string*> taken;
  std::unordered_map<std::uint64_t, std::size_t> first_of;
  taken.reserve((old.is_array() ? old.size() : 0) + names.size());
  first_of.reserve(taken.capacity());
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    auto [at, fresh] = first_of.try_emplace(key_hash(name), taken.size());
    if (!fresh && same_name(*taken[at->second], name)) return;
    taken.push_back(&name);
  };
  if (old.is_array()) {
    for (const json& p : old) {
      if (p.is_string()) add(p.get_ref<const std::string&>());
    }
  }
  for (const std::string& name : names) add(name);
  // The newest names are the last ones; the oldest give way beyond the limit.
  const std::size_t from = taken.size() > people_list_limit ? taken.size() - people_list_limit : 0;
  json people = json::array();
  for (std::size_t i = from; i < taken.size(); ++i) people.push_back(*taken[i]);
  memory.doc["people"] = std::move(people);
}

void remember_names(NameMemory& memory, PastList which, const std::vector<std::string>& texts) {
  std::vector<std::string> list = past_names(memory, which);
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
  past_object(memory)[past_key(which)] = list;
  if (is_people_list(which)) add_people(memory, list);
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
  for (PastList list : past_lists) {
    if (!is_people_list(list)) continue;
    std::vector<std::string> kept = remove_name_ci(past_names(memory, list), name);
    past_object(memory)[past_key(list)] = kept;
  }
  if (same_name(memory_me(memory), name)) memory.doc["me"] = "";
}

}  // namespace zavrin
