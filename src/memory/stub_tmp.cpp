/*
 * Answers the name-memory calls without remembering anything: loading and parsing give a fresh
 * NameMemory, the changing calls leave theirs alone, and the reading calls return empty text or
 * lists.
 */
#include "memory/name_memory.h"
namespace zavrin {
NameMemory load_memory(const std::filesystem::path&) { return {}; }
NameMemory parse_memory(std::optional<std::string_view>) { return {}; }
std::string memory_bytes(const NameMemory&) { return "{}"; }
// Reports success though nothing is written to disk.
Status<IoError> save_memory(const NameMemory&, const std::filesystem::path&) { return Ok{}; }
std::string memory_me(const NameMemory&) { return {}; }
void set_memory_me(NameMemory&, std::string_view) {}
std::vector<std::string> people_names(const NameMemory&) { return {}; }
std::vector<std::string> past_names(const NameMemory&, std::string_view) { return {}; }
void add_people(NameMemory&, const std::vector<std::string>&) {}
void remember_names(NameMemory&, std::string_view, const std::vector<std::string>&) {}
std::vector<std::string> remove_name_ci(std::vector<std::string> n, std::string_view) { return n; }
void forget_name(NameMemory&, std::string_view) {}
// Compares byte for byte, so "Ann" and "ann" count as different here.
bool same_name(std::string_view a, std::string_view b) { return a == b; }
}
