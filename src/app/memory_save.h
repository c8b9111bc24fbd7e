#pragma once
// Writing the name memory from the shell: a write that fails is noted and the
// shell carries on, since the names stay remembered in memory for this run.
#include <filesystem>

#include "memory/name_memory.h"

namespace zavrin {

void save_memory_or_note(const NameMemory& memory, const std::filesystem::path& app_data);

}  // namespace zavrin
