/*
 * Two caches spare small file reads. ReadWindow keeps its latest read in the caller's scratch
 * buffer and answers requests that lie wholly inside it. SongEnds fills a head and a tail buffer
 * that belong to the thread, and copy_from_song_ends answers from them as long as that object
 * lives.
 */
#include "tags/util/window.h"

#include <algorithm>
#include <cstring>

#include "tags/util/io.h"

namespace zavrin {

ReadWindow::ReadWindow(const File& file, std::uint64_t file_size, std::uint64_t end,
                       std::vector<std::uint8_t>& scratch, std::size_t window, std::size_t refill)
    : file_(file), limit_(std::min(file_size, end)), scratch_(scratch), window_(window), refill_(refill) {}

Result<std::span<const std::uint8_t>, IoError> ReadWindow::read(std::uint64_t offset, std::uint64_t count) {
  if (offset >= limit_) return std::span<const std::uint8_t>{};
  const std::uint64_t n = std::min(count, limit_ - offset);
  // The test subtracts instead of adding, so huge offsets cannot wrap, and n <= have_ must come
  // first to keep have_ - n from going below zero. With 4096 bytes from 1000, a request for 96 at
  // 5000 is a hit and one for 97 is not.
  if (offset >= start_ && n <= have_ && offset - start_ <= have_ - n)
    return std::span<const std::uint8_t>(scratch_.data() + (offset - start_), static_cast<std::size_t>(n));
  // The refill reuses scratch_, so the old range is given up first; after a failed read nothing
  // stale can be served.
  have_ = 0;
  const std::span<const std::uint8_t> got =
      TRY(read_at_reusing(file_, limit_, offset, std::max<std::uint64_t>(n, window_), scratch_));
  window_ = refill_;
  start_ = offset;
  have_ = got.size();
  // The read may bring fewer bytes than asked for, so the view is cut to what arrived.
  return got.first(static_cast<std::size_t>(std::min<std::uint64_t>(n, got.size())));
}

}  // namespace zavrin

namespace zavrin {

namespace {

// One region of the file and its bytes; the buffers only grow, so a thread reading
// song after song neither allocates nor faults them in again.
struct EndBytes {
  std::uint64_t start = 0;
  std::vector<std::uint8_t> bytes;
  std::size_t length = 0;
  bool holds(std::uint64_t offset, std::uint64_t count) const {
    return offset >= start && offset - start <= length && count <= length - (offset - start);
  }
};

struct ThreadEnds {
  const File* file = nullptr;  // none: nothing in place
  EndBytes head;
  EndBytes tail;
};

thread_local ThreadEnds t_ends;

bool fill(const File& file, EndBytes& end, std::uint64_t start, std::uint64_t count) {
  end.start = start;
  // The length stays 0 until the read succeeds, since the buffer may still hold an earlier song's
  // bytes.
  end.length = 0;
  if (count == 0) return true;
  if (end.bytes.size() < count) end.bytes.resize(static_cast<std::size_t>(count));
  auto got = file.read_at(start, end.bytes.data(), static_cast<std::size_t>(count));
  if (!got) return false;
  end.length = *got;
  return true;
}

}  // namespace

SongEnds::SongEnds(const File& file, std::uint64_t file_size, std::size_t head, std::size_t tail) {
  // in_place_ stays false here, so this object's destructor leaves the outer one's ends in place.
  if (t_ends.file) return;
  bool ok;
  if (file_size <= std::uint64_t{head} + tail) {
    ok = fill(file, t_ends.head, 0, file_size);
    // The tail may still describe an earlier song, and its bytes must not answer for this file.
    t_ends.tail.length = 0;
  } else {
    ok = fill(file, t_ends.head, 0, head) && fill(file, t_ends.tail, file_size - tail, tail);
  }
  if (!ok) return;
  // The file is named only after the fills succeeded. It is known by its address, so the File
  // object must stay where it is while the ends are in place.
  t_ends.file = &file;
  in_place_ = true;
}

void SongEnds::ask_ahead(const File& file, std::uint64_t file_size, std::size_t head, std::size_t tail) {
  if (file_size <= std::uint64_t{head} + tail) {
    file.read_soon(0, file_size);
    return;
  }
  file.read_soon(0, head);
  file.read_soon(file_size - tail, tail);
}

SongEnds::~SongEnds() {
  if (in_place_) t_ends.file = nullptr;
}

bool copy_from_song_ends(const File& file, std::uint64_t offset, std::uint64_t count, std::uint8_t* out) {
  if (t_ends.file != &file) return false;
  const EndBytes* end = t_ends.head.holds(offset, count) ? &t_ends.head
                        : t_ends.tail.holds(offset, count) ? &t_ends.tail
                                                           : nullptr;
  if (!end) return false;
  // With a count of 0 the pointers may be null, which memcpy does not allow even for no bytes.
  if (count > 0) std::memcpy(out, end->bytes.data() + (offset - end->start), static_cast<std::size_t>(count));
  return true;
}

}  // namespace zavrin
