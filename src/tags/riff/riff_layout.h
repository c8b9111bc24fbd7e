#pragma once
// One top-level chunk of a WAV (RIFF) or AIFF/AIFC (FORM) file, as the reader
// found it; the writer copies chunks it keeps by `offset` and `span`.
#include <cstdint>
#include <string>

namespace zavrin {

struct RiffChunk {
  std::string id;            // four characters, one Latin-1 character per byte
  std::uint64_t offset = 0;  // position of the 8-byte chunk header
  std::uint64_t size = 0;    // body size: stored size cut to what the file holds
  // 8 + size + the pad byte; the pad byte counts only when size is odd and the
  // file really holds it (so span == size + 8 for an odd size means it is missing).
  std::uint64_t span = 0;
};

}  // namespace zavrin
