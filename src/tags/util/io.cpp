/*
 * Reads byte ranges of an open song and decodes numbers from the buffers. open_for_read supplies
 * the handle and the size that callers pass back with each read; read_at and read_at_reusing
 * prepare a buffer and leave the reading to read_at_into, which first tries copy_from_song_ends
 * and then the file. ByteReader works on bytes already in memory and remembers whether a number
 * didn't fit.
 */
#include "tags/util/io.h"

#include <atomic>
#include <limits>

#include "tags/util/window.h"

namespace zavrin {

namespace {
// Shared by all threads; relaxed order is enough because the count guards no other data.
std::atomic<std::uint64_t> bytes_handed_out{0};
}  // namespace

Result<OpenSong, IoError> open_for_read(const std::filesystem::path& path) {
  File file = TRY(File::open_read(path));
  // Asked of the open handle, not the path, so type and size belong to the file that was opened
  // even if the path is replaced meanwhile.
  FileInfo info = TRY(file.info());
  // A FIFO, device or socket would block or never end: only regular files are songs.
  if (!info.regular) return err(read_error("this isn’t a regular file"));
  const std::uint64_t size = info.size;
  return OpenSong{std::move(file), size, std::move(info)};
}

Result<std::vector<std::uint8_t>, IoError> read_at(const File& file, std::uint64_t file_size,
                                                    std::uint64_t offset, std::uint64_t count) {
  if (offset >= file_size) return std::vector<std::uint8_t>{};
  // The check above keeps the subtraction from wrapping. With a size of 100, offset 90 and count
  // 50 give 10 bytes.
  std::uint64_t n = std::min(count, file_size - offset);
  if (n == 0) return std::vector<std::uint8_t>{};
  // Keeps the cast to size_t below from dropping high bits where size_t is narrower than 64 bits.
  if (n > std::numeric_limits<std::size_t>::max() / 2) return err(read_error("this file is too large to read"));
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(n));
  // Shrinks to what was read, so a file that became shorter since its size was taken leaves no
  // zeros at the end that look like data.
  buf.resize(TRY(read_at_into(file, file_size, offset, n, buf.data())));
  return buf;
}

Result<std::span<const std::uint8_t>, IoError> read_at_reusing(const File& file, std::uint64_t file_size,
                                                                 std::uint64_t offset, std::uint64_t count,
                                                                 std::vector<std::uint8_t>& scratch) {
  if (offset >= file_size) return std::span<const std::uint8_t>{};
  std::uint64_t n = std::min(count, file_size - offset);
  if (n == 0) return std::span<const std::uint8_t>{};
  if (n > std::numeric_limits<std::size_t>::max() / 2) return err(read_error("this file is too large to read"));
  if (scratch.size() < n) scratch.resize(static_cast<std::size_t>(n));
  const std::size_t got = TRY(read_at_into(file, file_size, offset, n, scratch.data()));
  // Limited to `got` because the buffer may still hold bytes of an earlier, longer read after
  // them.
  return std::span<const std::uint8_t>(scratch.data(), got);
}

Result<std::size_t, IoError> read_at_into(const File& file, std::uint64_t file_size, std::uint64_t offset,
                                          std::uint64_t count, std::uint8_t* out) {
  if (offset >= file_size) return std::size_t{0};
  const std::uint64_t n = std::min(count, file_size - offset);
  if (n > std::numeric_limits<std::size_t>::max() / 2) return err(read_error("this file is too large to read"));
  // On true, `out` counts as holding all n bytes and the file isn't read.
  if (copy_from_song_ends(file, offset, n, out)) {
    bytes_handed_out.fetch_add(n, std::memory_order_relaxed);
    return static_cast<std::size_t>(n);
  }
  std::size_t got = 0;
  while (got < n) {
    // One read may give fewer bytes than asked, so the loop continues from where it stopped. A
    // failure returns at once, and the bytes read before it aren't counted.
    const std::size_t r = TRY(file.read_at(offset + got, out + got, static_cast<std::size_t>(n) - got));
    // The file ended before `file_size` said it would; the caller gets the shorter count, not an
    // error.
    if (r == 0) break;
    got += r;
  }
  bytes_handed_out.fetch_add(got, std::memory_order_relaxed);
  return got;
}

void trim_scratch(std::vector<std::uint8_t>& scratch, std::size_t keep) {
  // Swapping with an empty vector gives the memory back, which clear() would not. Views from
  // read_at_reusing are invalid afterwards.
  if (scratch.size() > keep) std::vector<std::uint8_t>().swap(scratch);
}

std::uint64_t read_at_byte_count() { return bytes_handed_out.load(std::memory_order_relaxed); }

IoError read_error(std::string message) { return IoError{0, std::move(message)}; }

bool ByteReader::have(std::uint64_t index, std::uint64_t count) {
  if (fits(bytes_.size(), index, count)) return true;
  // Never reset, so one check of cut_short() after a whole parse covers each number read.
  cut_short_ = true;
  return false;
}

std::uint8_t ByteReader::u8(std::uint64_t i) { return have(i, 1) ? bytes_[i] : 0; }
std::uint16_t ByteReader::u16_be(std::uint64_t i) { return have(i, 2) ? load_u16_be(bytes_.data() + i) : 0; }
std::uint32_t ByteReader::u24_be(std::uint64_t i) {
  if (!have(i, 3)) return 0;
  return (std::uint32_t{bytes_[i]} << 16) | (std::uint32_t{bytes_[i + 1]} << 8) | bytes_[i + 2];
}
// A number partly outside gives 0, not its available bytes: index 6 of an 8-byte buffer has two
// bytes left, so this returns 0 and marks the reader cut short.
std::uint32_t ByteReader::u32_be(std::uint64_t i) { return have(i, 4) ? load_u32_be(bytes_.data() + i) : 0; }
std::uint64_t ByteReader::u64_be(std::uint64_t i) { return have(i, 8) ? load_u64_be(bytes_.data() + i) : 0; }
std::uint32_t ByteReader::u32_le(std::uint64_t i) { return have(i, 4) ? load_u32_le(bytes_.data() + i) : 0; }

}  // namespace zavrin
