#pragma once
// The names remembered from one release to the next: "me", every known person
// ("people") and the recently used names per kind of field ("past"), stored whole as
// state.json in the app-data folder. Keys and values that are not used here are kept
// as read and written back unchanged.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

// The "past" lists, one a kind of field. Each is stored under its own key in state.json
// ("artists", "writers", "producers", "feat", "labels", "genres"); those keys are the
// file's, kept as they are, and only name_memory.cpp spells them.
enum class PastList : std::uint8_t { Artists, Writers, Producers, Feat, Labels, Genres };
// Every list, in the order "people" takes the names of the people lists on load.
inline constexpr std::array<PastList, 6> past_lists = {PastList::Artists, PastList::Writers, PastList::Producers,
                                                       PastList::Feat,    PastList::Labels,  PastList::Genres};
// Whether a list holds people (all but the labels and the genres).
bool is_people_list(PastList list);

// The document with nothing remembered: "me" empty, "people" empty, six empty "past" lists.
nlohmann::json default_memory_doc();

struct NameMemory {
  nlohmann::json doc = default_memory_doc();
};

// The most names one "past" list keeps.
inline constexpr std::size_t past_list_limit = 40;
// The most names "people" keeps: the newest, in the order first seen. Without a
// limit the list, read whole at start-up and searched for every suggestion, only
// ever grows.
inline constexpr std::size_t people_list_limit = 1000;

// Reads state.json from the folder; missing or unreadable counts as absent.
NameMemory load_memory(const std::filesystem::path& app_data);
// The document from the file's bytes (none: the defaults). The six "past" lists are
// cut to 40 and "people" to its limit, duplicates (ignoring case) dropped, in time
// linear in the number of names.
NameMemory parse_memory(std::optional<std::string_view> bytes);
// The bytes of state.json: compact, keys in byte order, UTF-8 (bad sequences replaced).
std::string memory_bytes(const NameMemory& memory);
// Writes state.json through write_file_atomic.
Status<IoError> save_memory(const NameMemory& memory, const std::filesystem::path& app_data);

std::string memory_me(const NameMemory& memory);
void set_memory_me(NameMemory& memory, std::string_view name);
std::vector<std::string> people_names(const NameMemory& memory);
std::vector<std::string> past_names(const NameMemory& memory, PastList list);

// Appends the names not yet known (ignoring case) to "people"; a name the list
// already holds twice is kept once; beyond the limit the oldest names go.
void add_people(NameMemory& memory, const std::vector<std::string>& names);
// Records the names of comma-list texts as the newest of a "past" list (at most 40).
void remember_names(NameMemory& memory, PastList list, const std::vector<std::string>& texts);
// The list without every name equal to `name` ignoring case.
std::vector<std::string> remove_name_ci(std::vector<std::string> names, std::string_view name);
// Takes a name out of "people", the four people lists and "me". The caller saves.
void forget_name(NameMemory& memory, std::string_view name);

// Names compared ignoring case (full Unicode lower-casing of both sides).
bool same_name(std::string_view a, std::string_view b);

}  // namespace zavrin
