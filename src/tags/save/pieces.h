#pragma once
// A write plan: the bytes of a new song file as a list of pieces, each new bytes or
// a range of the song file being saved, so audio is copied without being held in
// memory. write_pieces streams a plan into a newly created temporary file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tags/save/job.h"

namespace zavrin {

struct WritePiece {
  enum class Kind : std::uint8_t { Bytes, Range };
  Kind kind = Kind::Bytes;
  std::vector<std::uint8_t> bytes;  // Kind::Bytes
  std::uint64_t offset = 0;         // Kind::Range: where in the song file
  std::uint64_t length = 0;         // Kind::Range: how many bytes

  static WritePiece of_bytes(std::vector<std::uint8_t> b) {
    WritePiece p;
    p.kind = Kind::Bytes;
    p.bytes = std::move(b);
    return p;
  }
  static WritePiece of_range(std::uint64_t offset, std::uint64_t length) {
    WritePiece p;
    p.kind = Kind::Range;
    p.offset = offset;
    p.length = length;
    return p;
  }
  std::uint64_t size() const { return kind == Kind::Bytes ? bytes.size() : length; }
};

using WritePlan = std::vector<WritePiece>;
// A plan, or the message of why the song cannot be written.
using PlanResult = Result<WritePlan>;

// Reads up to `want` bytes at `offset` into `buffer`, cut to `file_size` − `offset`
// (nothing at or past the end). Returns the count read; fewer only at the file's end.
Result<std::size_t, IoError> read_block(const File& file, std::uint64_t file_size,
                                        std::uint64_t offset, std::size_t want,
                                        std::uint8_t* buffer);

// Total length of the file a plan writes, or none when it would pass 2^64 − 1.
std::optional<std::uint64_t> plan_length(const WritePlan& plan);

// Ranges are copied in blocks of at most this many bytes.
inline constexpr std::uint64_t copy_block = 1u << 20;

// Creates `temp_path` as a new file (never replacing or following anything), writes
// the pieces in order (ranges read from `song` in 1 MiB blocks), gives the file the
// permission bits `mode`, flushes it to disk and closes it. Returns the bytes written.
// On failure the file is closed and left for the caller to remove.
Result<std::uint64_t, IoError> write_pieces(const File& song, std::uint64_t song_size,
                                            const WritePlan& plan,
                                            const std::filesystem::path& temp_path,
                                            std::uint32_t mode = 0600);

// What a failed write of the temporary file means: FolderRefused for access denied or
// a read-only file system, DiskFull for a full disk (or quota), Failed for everything
// else.
SaveOutcome classify_io_error(const IoError& error);

SaveError save_error_new(std::string message, SaveOutcome outcome);

}  // namespace zavrin
