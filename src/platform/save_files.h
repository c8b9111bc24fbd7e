#pragma once
// What saving songs needs of the system beyond platform/files.h.
#include <cstdint>
#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"  // current_process_id, which names a save's temporary files
#include "platform/result.h"

namespace zavrin {

// Whether the process `pid` still runs (for this check, a process of another user
// runs too). Ids that name no single process (0, or past the largest id) count as
// running, so nothing is taken from them.
bool process_running(std::uint32_t pid);

// The effective user id of this process.
std::uint32_t effective_user_id();

// Whether the effective user may write the file at `path`: the system's own check
// (owner, group, access lists, immutable files). Root may write every file. A
// read-only file system does not count against it: there, creating the new file fails.
Result<bool, IoError> user_may_write(const std::filesystem::path& path);

// Writes past the file-size limit (ulimit -f) then fail with EFBIG, like writes past
// a file system's largest file, instead of ending the process by SIGXFSZ.
void ignore_file_size_signal();

}  // namespace zavrin
