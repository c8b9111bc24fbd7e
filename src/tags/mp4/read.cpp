#include "tags/read.h"
#include "tags/util/io.h"

namespace zavrin {

Result<ParsedFile, IoError> read_m4a(const File&, std::uint64_t) { return err(read_error("this reader is not built yet")); }

}  // namespace zavrin
