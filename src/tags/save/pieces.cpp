/*
 * Streams a write plan into a new temporary file and sorts I/O errors into save outcomes.
 * write_pieces takes the pieces in order, writing byte pieces directly and handing ranges to
 * copy_range, which pulls them block by block through read_block. The first error ends the write
 * and reaches the caller, which can pass it to classify_io_error.
 */
#include "tags/save/pieces.h"

#include <cerrno>

#include "tags/util/io.h"

namespace zavrin {

std::optional<std::uint64_t> plan_length(const WritePlan& plan) {
  std::uint64_t total = 0;
  for (const auto& p : plan) {
    auto next = add_u64(total, p.size());
    if (!next) return std::nullopt;
    total = *next;
  }
  return total;
}

Result<std::size_t, IoError> read_block(const File& file, std::uint64_t file_size,
                                        std::uint64_t offset, std::size_t want,
                                        std::uint8_t* buffer) {
  if (offset >= file_size) return std::size_t{0};
  // The check above keeps this subtraction from wrapping: with file_size 100, offset 90 and want
  // 64, want becomes 10.
  if (want > file_size - offset) want = static_cast<std::size_t>(file_size - offset);
  return file.read_at(offset, buffer, want);
}

namespace {

Status<IoError> copy_range(const File& song, std::uint64_t song_size, File& out,
                           std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& buf) {
  std::uint64_t done = 0;
  while (done < length) {
    auto at = add_u64(offset, done);
    if (!at) return err(read_error("the original ended early"));
    // A range of 2.5 MiB asks for 1 MiB, 1 MiB and then 0.5 MiB; a short read just means another
    // round.
    std::uint64_t want = length - done < copy_block ? length - done : copy_block;
    const std::size_t n = TRY(read_block(song, song_size, *at, static_cast<std::size_t>(want), buf.data()));
    // Without this, a range reaching past the song's end would loop forever, since done would stop
    // growing.
    if (n == 0) return err(read_error("the original ended early"));
    TRY(out.write_all(buf.data(), n));
    done += n;
  }
  return Ok{};
}

}  // namespace

Result<std::uint64_t, IoError> write_pieces(const File& song, std::uint64_t song_size,
                                            const WritePlan& plan,
                                            const std::filesystem::path& temp_path,
                                            std::uint32_t mode) {
  File out = TRY(File::create_new(temp_path, 0600));
  std::uint64_t written = 0;
  std::vector<std::uint8_t> buf;
  for (const auto& piece : plan) {
    if (piece.kind == WritePiece::Kind::Bytes) {
      TRY(out.write_all(piece.bytes.data(), piece.bytes.size()));
    } else {
      // Allocated at the first range and reused for later ones.
      if (buf.empty()) buf.resize(copy_block);
      TRY(copy_range(song, song_size, out, piece.offset, piece.length, buf));
    }
    written += piece.size();
  }
  // The new file takes the song's permission bits before it replaces the song.
  TRY(out.set_mode(mode & 0777));
  TRY(out.sync());
  TRY(out.close());
  return written;
}

SaveOutcome classify_io_error(const IoError& error) {
  switch (error.code) {
    case EACCES:
    case EPERM:
    case EROFS:
      return SaveOutcome::FolderRefused;
    case ENOSPC:
    case EDQUOT:
      return SaveOutcome::DiskFull;
    // EFBIG also lands here, so SongSave::steps tests for it before calling.
    default:
      return SaveOutcome::Failed;
  }
}

SaveError save_error_new(std::string message, SaveOutcome outcome) { return SaveError{std::move(message), outcome}; }

}  // namespace zavrin
