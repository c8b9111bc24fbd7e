#pragma once
// The SHA-256 of a song's audio bytes: the ranges hashed in order as one stream,
// read in blocks so no song is ever held whole.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tags/read.h"

namespace zavrin {

struct AudioDigest {
  std::string sha256;      // 64 lower-case hexadecimal characters
  std::uint64_t bytes = 0;  // how many bytes were hashed
  bool operator==(const AudioDigest&) const = default;
};

// Fails with "short read" when a range ends before its length is hashed.
Result<AudioDigest, IoError> hash_audio_ranges(const File& file, std::uint64_t file_size,
                                               const std::vector<ByteRange>& ranges);

}  // namespace zavrin
