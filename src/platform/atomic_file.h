#pragma once
// Replacing a whole small file so that no half-written file ever stands under its
// name: state.json, window.json and the diagnostics records all go through this.
#include <filesystem>
#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

// Writes ".{name}.{pid}.tmp" beside the target (a new file, mode 0600, never through
// a link), flushes it to disk and renames it over the target (then flushes the
// folder). Creates missing parent folders (0700). On failure the target is untouched
// and the temporary file may stay. A link standing at the target is replaced, not
// followed.
Status<IoError> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);
// The temporary name used for a target, in the same folder.
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

}  // namespace zavrin
