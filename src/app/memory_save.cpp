/*
 * Saves the name memory and turns a failure into a note, returning nothing to callers.
 */
#include "app/memory_save.h"

#include "diag/note.h"

namespace zavrin {

void save_memory_or_note(const NameMemory& memory, const std::filesystem::path& app_data) {
  if (auto saved = save_memory(memory, app_data); !saved) note("memory: state.json: " + saved.error().message);
}

}  // namespace zavrin
