// Reading one ID3v2 tag out of a file, optionally without the bytes of its pictures
// (a 300 KB cover is most of a tag, and the intake keeps one cover per release).
#include <algorithm>
#include <array>
#include <cstring>

#include "tags/id3/read.h"
#include "tags/util/io.h"
#include "tags/util/window.h"

namespace zavrin {

namespace {

// Raw bytes are parsed into owned frames right away, so one buffer per thread is
// reused from song to song.
thread_local std::vector<std::uint8_t> tag_scratch;
thread_local std::vector<std::uint8_t> compact_scratch;

// How much of an APIC body is read when its picture is not wanted: encoding, MIME,
// type and a description normally fit many times over.
constexpr std::uint64_t picture_prefix = 2048;

bool valid_id_char(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void put_size(std::uint8_t* at, std::uint64_t size, bool syncsafe) {
  for (int k = 0; k < 4; ++k) {
    const int shift = (3 - k) * (syncsafe ? 7 : 8);
    at[k] = static_cast<std::uint8_t>((size >> shift) & (syncsafe ? 0x7Fu : 0xFFu));
  }
}

// True when the first bytes of an APIC body already hold a non-empty picture: then
// the rest adds nothing a tag reader looks at but picture bytes.
bool prefix_shows_picture(std::span<const std::uint8_t> prefix) {
  const std::vector<Id3Frame> probe{Id3Frame{"APIC", std::vector<std::uint8_t>(prefix.begin(), prefix.end())}};
  const auto pictures = apic_pictures(probe);
  return !pictures.empty() && !pictures.front().data.empty();
}

struct Trim {
  ~Trim() {
    trim_scratch(tag_scratch);
    trim_scratch(compact_scratch);
  }
};

}  // namespace

Result<std::vector<Id3Frame>, IoError> read_id3v2_frames_at(const File& file, std::uint64_t file_size,
                                                            std::uint64_t offset, std::uint64_t length,
                                                            bool picture_bytes) {
  Trim trim;
  if (picture_bytes) {
    const auto tag = TRY(read_at_reusing(file, file_size, offset, length, tag_scratch));
    if (tag.size() < 10) return std::vector<Id3Frame>{};
    const std::uint64_t tag_size = id3v2_tag_size(tag.first(10));
    if (tag_size == 0) return std::vector<Id3Frame>{};
    return parse_id3v2_frames(tag.first(static_cast<std::size_t>(std::min<std::uint64_t>(tag_size, tag.size()))));
  }

  ReadWindow window(file, file_size, sat_add_u64(offset, length), tag_scratch);
  const auto first = TRY(window.read(offset, 10));
  if (first.size() < 10) return std::vector<Id3Frame>{};
  std::array<std::uint8_t, 10> head;
  std::copy(first.begin(), first.end(), head.begin());
  const std::uint64_t tag_size = id3v2_tag_size(head);
  if (tag_size == 0) return std::vector<Id3Frame>{};
  // What the whole read would hold: the tag cut to `length` and to the file.
  const std::uint64_t take = std::min({tag_size, length, file_size - offset});
  const std::uint8_t version = head[3];
  const std::uint8_t flags = head[5];
  // Tag-wide unsynchronisation, an extended header and version 2.2 frames are rare:
  // those tags are read whole.
  if (version == 2 || (flags & 0x80) || (flags & 0x40)) {
    return parse_id3v2_frames(TRY(read_at_reusing(file, file_size, offset, take, tag_scratch)));
  }

  // A copy of the tag in which every plain APIC frame is cut short, parsed as usual.
  std::vector<std::uint8_t>& out = compact_scratch;
  out.assign(head.begin(), head.end());
  const std::uint64_t area_at = offset + 10;
  const std::uint64_t n = std::min<std::uint64_t>(10 + std::uint64_t{load_syncsafe(head.data() + 6)}, take) - 10;
  std::uint64_t pos = 0;
  while (fits(n, pos, 10)) {
    const auto header = TRY(window.read(area_at + pos, 10));
    if (header.size() < 10) break;
    std::array<std::uint8_t, 10> h;
    std::copy(header.begin(), header.end(), h.begin());
    if (h[0] == 0) break;  // padding
    if (!std::all_of(h.begin(), h.begin() + 4, valid_id_char)) break;
    std::uint64_t size = load_u32_be(h.data() + 4);
    if (version == 4) {
      std::optional<IoError> failed;
      size = id3v24_frame_size(h.data(), pos, n, [&](std::uint64_t at, std::uint64_t count) {
        auto got = window.read(area_at + at, count);
        if (got.ok()) return got.value();
        failed = got.error();
        return std::span<const std::uint8_t>{};
      });
      if (failed) return err(std::move(*failed));
    }
    if (!fits(n, pos + 10, size)) break;
    // Only a frame without format flags has its picture bytes as stored.
    if (std::memcmp(h.data(), "APIC", 4) == 0 && h[9] == 0 && size > picture_prefix) {
      const auto prefix = TRY(window.read(area_at + pos + 10, picture_prefix));
      if (prefix.size() == picture_prefix && prefix_shows_picture(prefix)) {
        put_size(h.data() + 4, picture_prefix, version == 4);
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), prefix.begin(), prefix.end());
        pos += 10 + size;
        continue;
      }
    }
    const auto frame = TRY(window.read(area_at + pos, 10 + size));
    out.insert(out.end(), frame.begin(), frame.end());
    pos += 10 + size;
  }
  put_size(out.data() + 6, out.size() - 10, true);
  return parse_id3v2_frames(out);
}

}  // namespace zavrin
