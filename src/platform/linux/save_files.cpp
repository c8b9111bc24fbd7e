#include "platform/save_files.h"

#include <unistd.h>

namespace zavrin {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace zavrin
