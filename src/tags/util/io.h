#pragma once
// Byte reading shared by every song reader: bounded reads of an open file, endian
// readers over buffers that never read past them and say when the bytes came up
// short, and checked 64-bit offset arithmetic.
//
// Rule for readers: a length read from a file is never trusted before it is checked
// against the file size (or the buffer), and offsets are added with add_u64.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

// ---- the open song file ----

// A file open for reading together with the size taken from the open handle.
struct OpenSong {
  File file;
  std::uint64_t size = 0;
  FileInfo info;  // all that the open handle told when it was opened (size, time)
};

// Opens a file for reading (a FIFO or device never blocks the open) and takes its
// size; anything but a regular file is refused with a message.
Result<OpenSong, IoError> open_for_read(const std::filesystem::path& path);

// Up to `count` bytes at `offset`: the request is cut to `file_size` − `offset`
// (nothing at or past the end, without touching the file); the result is shorter
// than asked only at the end of the file. A failed read gives the OS error.
Result<std::vector<std::uint8_t>, IoError> read_at(const File& file, std::uint64_t file_size,
                                                    std::uint64_t offset, std::uint64_t count);

// read_at into a caller's scratch buffer that is kept between calls: the buffer only
// grows (so a reused one is neither zeroed nor faulted in again) and the result views
// its first bytes. The view is valid until the next use of `scratch`.
Result<std::span<const std::uint8_t>, IoError> read_at_reusing(const File& file, std::uint64_t file_size,
                                                                 std::uint64_t offset, std::uint64_t count,
                                                                 std::vector<std::uint8_t>& scratch);
// read_at straight into `out`, which has room for `count` bytes; gives the number of
// bytes read (fewer than asked only at the end of the file).
Result<std::size_t, IoError> read_at_into(const File& file, std::uint64_t file_size, std::uint64_t offset,
                                          std::uint64_t count, std::uint8_t* out);
// Releases a scratch buffer that grew beyond `keep` bytes.
void trim_scratch(std::vector<std::uint8_t>& scratch, std::size_t keep = 8u << 20);

// Bytes handed out by read_at in this process (for measuring how much a read touches).
std::uint64_t read_at_byte_count();

// An error of our own (no OS error number), carrying a message for the user.
IoError read_error(std::string message);

// ---- bytes that came up short ----
// A parse never reads past the bytes it has: what is not there counts as 0 or empty,
// the parse carries on, and its result says that the bytes came up short. A reader
// whose parses came up short but that otherwise succeeded fails with
// cut_short_message (tags/read.h); so does a save's plan.

// A value parsed from bytes that may have ended before it was whole.
template <class T>
struct Partial {
  T value;
  bool cut_short = false;
  bool operator==(const Partial&) const = default;
};

// What one read of a song (or one plan) gathers from its parts: their values, and
// whether any of them came up short.
class ShortReads {
 public:
  template <class T>
  T take(Partial<T> part) {
    any_ = any_ || part.cut_short;
    return std::move(part.value);
  }
  void add(bool cut_short) { any_ = any_ || cut_short; }
  bool any() const { return any_; }

 private:
  bool any_ = false;
};

// Numbers read out of a buffer by their index: one whose bytes do not all lie inside
// gives 0, and cut_short() tells afterwards whether any did not.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t u8(std::uint64_t index);
  std::uint16_t u16_be(std::uint64_t index);
  std::uint32_t u24_be(std::uint64_t index);
  std::uint32_t u32_be(std::uint64_t index);
  std::uint64_t u64_be(std::uint64_t index);
  std::uint32_t u32_le(std::uint64_t index);
  bool cut_short() const { return cut_short_; }

 private:
  bool have(std::uint64_t index, std::uint64_t count);
  std::span<const std::uint8_t> bytes_;
  bool cut_short_ = false;
};

// ---- endian readers over a buffer ----
// Unchecked forms: the caller has made sure the bytes are there.
inline std::uint16_t load_u16_be(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t load_u32_be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
inline std::uint64_t load_u64_be(const std::uint8_t* p) {
  return (std::uint64_t{load_u32_be(p)} << 32) | load_u32_be(p + 4);
}
inline std::uint16_t load_u16_le(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load_u32_le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
// The 28-bit value of four 7-bit bytes, most significant first (top bits ignored).
inline std::uint32_t load_syncsafe(const std::uint8_t* p) {
  return (std::uint32_t{p[0] & 0x7Fu} << 21) | (std::uint32_t{p[1] & 0x7Fu} << 14) |
         (std::uint32_t{p[2] & 0x7Fu} << 7) | std::uint32_t{p[3] & 0x7Fu};
}

// True when `count` bytes at `index` lie inside a buffer of `size` bytes (no wrap).
inline bool fits(std::uint64_t size, std::uint64_t index, std::uint64_t count) {
  return index <= size && count <= size - index;
}

// ---- checked 64-bit arithmetic ----
inline std::optional<std::uint64_t> add_u64(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<std::uint64_t> sub_u64(std::uint64_t a, std::uint64_t b) {
  if (b > a) return std::nullopt;
  return a - b;
}
// a + b, or UINT64_MAX when that would wrap.
inline std::uint64_t sat_add_u64(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

}  // namespace zavrin
