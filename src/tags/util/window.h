#pragma once
// Small reads close to each other served from one larger read: metadata walks ask
// for a few bytes at a time (block and frame headers), and every read_at is a
// system call.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

class ReadWindow {
 public:
  // Reads go through `scratch` (kept by the caller between songs) and never ask the
  // file for bytes at or past `end` (a reader's own limit, e.g. the end of a tag).
  // The first read takes `window` bytes, later ones (after a jump past a large
  // block, say) a smaller `refill`.
  ReadWindow(const File& file, std::uint64_t file_size, std::uint64_t end, std::vector<std::uint8_t>& scratch,
             std::size_t window = 4096, std::size_t refill = 4096);

  // The bytes read_at(file, file_size, offset, count) would give, cut at `end` as
  // well. The view is valid until the next call.
  Result<std::span<const std::uint8_t>, IoError> read(std::uint64_t offset, std::uint64_t count);

 private:
  const File& file_;
  std::uint64_t limit_;  // min(file size, end)
  std::vector<std::uint8_t>& scratch_;
  std::size_t window_;
  std::size_t refill_;
  std::uint64_t start_ = 0;
  std::size_t have_ = 0;
};

}  // namespace zavrin

namespace zavrin {

// The first and the last bytes of one open song, read up front in one read each (one
// in all when they meet). On a cold disk every read of another region of a file waits
// for the disk, and a reader walks a song's headers with many small reads near its two
// ends; while a SongEnds is in place, reads of its file on this thread that fall
// wholly inside either end are served from memory (read_at and its forms in io.h).
// Reads elsewhere, or across an end's edge, go to the file as before.
class SongEnds {
 public:
  // Most headers sit at the head (ID3v2 frames, FLAC blocks, RIFF chunk headers, the
  // start of a moov); at the tail only short trailers (ID3v1, a last chunk or atom
  // header). On a cold disk every byte more read costs time as well.
  static constexpr std::size_t default_head = 8 * 1024;
  static constexpr std::size_t default_tail = 4 * 1024;

  // Asks the disk for the two ends of `file` without waiting, so that a SongEnds made
  // later finds them in memory (the intake asks for the next song's while it reads one).
  static void ask_ahead(const File& file, std::uint64_t file_size, std::size_t head = default_head,
                        std::size_t tail = default_tail);

  // A failed read leaves nothing in place (the readers then meet the error on their
  // own reads); so does a second SongEnds on a thread that has one.
  SongEnds(const File& file, std::uint64_t file_size, std::size_t head = default_head,
           std::size_t tail = default_tail);
  ~SongEnds();
  SongEnds(const SongEnds&) = delete;
  SongEnds& operator=(const SongEnds&) = delete;

  bool in_place() const { return in_place_; }

 private:
  bool in_place_ = false;
};

// Copies `count` bytes at `offset` of `file` into `out` when the SongEnds in place on
// this thread holds them all; false otherwise.
bool copy_from_song_ends(const File& file, std::uint64_t offset, std::uint64_t count, std::uint8_t* out);

}  // namespace zavrin
