/*
 * Packs the message with the caller's file and line and raises it as a FatalError.
 */
#include "diag/fatal.h"

#include "platform/fatal_error.h"

namespace zavrin {

void fatal(std::string_view message, std::source_location where) {
  raise_fatal_error(FatalError{std::string(message), where.file_name(), static_cast<unsigned>(where.line())});
}

}  // namespace zavrin
