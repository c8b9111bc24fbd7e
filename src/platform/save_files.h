#pragma once
// What saving songs needs of the system beyond platform/files.h.
#include <cstdint>

namespace zavrin {

// This process's id (it names the temporary files of a save).
std::uint32_t current_process_id();

}  // namespace zavrin
