#include "platform/atomic_file.h"

#include <cerrno>
#include <string>

#include "platform/process.h"
#include "util/utf8.h"

namespace zavrin {

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
  std::string name = utf8::repaired(target.filename().string());
  std::string temp = "." + name + "." + std::to_string(current_process_id()) + ".tmp";
  return target.parent_path() / temp;
}

Status<IoError> write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) TRY(create_dirs(parent));
  const std::filesystem::path temp = atomic_temp_path(target);
  auto file = File::create_new(temp);
  if (!file && file.error().code == EEXIST) {
    // A temporary file left by an earlier failed write of this process id: replace it.
    // Removing it (rather than opening it) never writes through a link put there.
    TRY(remove_file(temp));
    file = File::create_new(temp);
  }
  File out = TRY(std::move(file));
  TRY(out.write_all(bytes));
  // Flushed before the rename, so a power cut never leaves an empty file under the name.
  TRY(out.sync());
  TRY(out.close());
  TRY(rename_replace(temp, target));
  // The rename itself reaches the disk with the folder's entries; a failure here does
  // not undo the replacement, so it is not reported as one.
  (void)sync_dir(parent.empty() ? std::filesystem::path(".") : parent);
  return Ok{};
}

}  // namespace zavrin
