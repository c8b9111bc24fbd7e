// Splitting one ID3v2 tag into frames, with every frame-level addition undone.
#include <zlib.h>

#include <cctype>
#include <cstring>

#include "tags/id3/read.h"
#include "tags/util/io.h"

namespace zavrin {

namespace {

bool valid_id_char(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Inflates a zlib stream into at most `limit` bytes. None when the data is not a
// zlib stream or would inflate to more than `limit` (such a frame is dropped rather
// than read: a few kilobytes can claim gigabytes).
std::optional<std::vector<std::uint8_t>> inflate_capped(std::span<const std::uint8_t> in,
                                                        std::uint64_t limit) {
  if (limit > id3_inflate_limit) return std::nullopt;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  // Grow as the data really inflates, never beyond the limit (+1 to see an overrun).
  const std::uint64_t cap = limit + 1;
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, std::max<std::size_t>(in.size() * 4, 4096))));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
  std::size_t produced = 0;
  int rc = Z_OK;
  while (true) {
    if (produced == out.size()) {
      if (out.size() >= cap) break;
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, out.size() * 2)));
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT32_MAX));
    const uInt before = zs.avail_out;
    rc = inflate(&zs, Z_NO_FLUSH);
    produced += before - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) break;  // Z_BUF_ERROR with input used up: a cut stream
    if (zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;  // input ended before the stream did
      break;
    }
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || produced > limit) return std::nullopt;
  out.resize(produced);
  return out;
}

const char* translate_v22_id(std::string_view id) {
  static const char* const table[][2] = {
      {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TAL", "TALB"}, {"TYE", "TYER"},
      {"TCO", "TCON"}, {"TRK", "TRCK"}, {"TPA", "TPOS"}, {"TCM", "TCOM"}, {"PIC", "APIC"},
      {"TXX", "TXXX"}, {"TPB", "TPUB"}, {"TCR", "TCOP"}, {"TRC", "TSRC"}, {"COM", "COMM"},
      {"ULT", "USLT"}};
  for (const auto& row : table)
    if (id == row[0]) return row[1];
  return nullptr;
}

// A version 2.2 PIC body (encoding, 3-character format, type, description, data)
// as an APIC body (encoding, MIME text and zero, type, description, data).
std::vector<std::uint8_t> pic_to_apic(std::span<const std::uint8_t> pic) {
  std::vector<std::uint8_t> out;
  if (!pic.empty()) out.push_back(pic[0]);
  bool png = pic.size() >= 4 && std::toupper(pic[1]) == 'P' && std::toupper(pic[2]) == 'N' &&
             std::toupper(pic[3]) == 'G';
  const char* mime = png ? "image/png" : "image/jpeg";
  out.insert(out.end(), mime, mime + std::strlen(mime));
  out.push_back(0);
  if (pic.size() > 4) out.insert(out.end(), pic.begin() + 4, pic.end());
  return out;
}

}  // namespace

std::uint64_t id3v2_tag_size(std::span<const std::uint8_t> h) {
  if (h.size() < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return 0;
  if (h[3] < 2 || h[3] > 4) return 0;
  std::uint64_t size = 10 + std::uint64_t{load_syncsafe(h.data() + 6)};
  if (h[3] == 4 && (h[5] & 0x10)) size += 10;
  return size;
}

std::vector<Id3Frame> parse_id3v2_frames(std::span<const std::uint8_t> tag) {
  std::vector<Id3Frame> frames;
  if (tag.size() < 10) return frames;
  const std::uint8_t version = tag[3];
  const std::uint8_t flags = tag[5];
  const std::uint64_t end = std::min<std::uint64_t>(10 + std::uint64_t{load_syncsafe(tag.data() + 6)}, tag.size());
  if (end <= 10) return frames;
  // The frame area as given, or its copy with unsynchronisation undone.
  std::vector<std::uint8_t> undone;
  std::span<const std::uint8_t> area = tag.subspan(10, static_cast<std::size_t>(end - 10));
  // Version 2.4 unsynchronises frame by frame (its frame sizes count the stuffed
  // bytes); there the tag's flag says that every frame is unsynchronised.
  if (version != 4 && (flags & 0x80)) {
    undone = undo_unsynchronisation(area);
    area = undone;
  }
  const bool every_frame_unsynchronised = version == 4 && (flags & 0x80);

  std::uint64_t pos = 0;
  if ((flags & 0x40) && area.size() > 3) {
    if (version == 4) pos = load_syncsafe(area.data());
    else if (version == 3) pos = 4 + std::uint64_t{load_u32_be(area.data())};
  }
  const std::uint64_t header_len = version == 2 ? 6 : 10;
  const std::uint64_t n = area.size();
  while (fits(n, pos, header_len)) {
    const std::uint8_t* h = area.data() + pos;
    if (h[0] == 0) break;  // padding
    const std::size_t id_len = version == 2 ? 3 : 4;
    bool id_ok = true;
    for (std::size_t k = 0; k < id_len; ++k) id_ok = id_ok && valid_id_char(h[k]);
    if (!id_ok) break;
    std::uint64_t size;
    std::uint8_t format = 0;
    if (version == 2) {
      size = (std::uint64_t{h[3]} << 16) | (std::uint64_t{h[4]} << 8) | h[5];
    } else {
      size = version == 4 ? load_syncsafe(h + 4) : load_u32_be(h + 4);
      format = h[9];
    }
    if (!fits(n, pos + header_len, size)) break;
    std::string id(reinterpret_cast<const char*>(h), id_len);
    std::span<const std::uint8_t> raw = area.subspan(static_cast<std::size_t>(pos + header_len),
                                                     static_cast<std::size_t>(size));
    pos += header_len + size;

    std::vector<std::uint8_t> body;
    if (version == 3) {
      if (format & 0x40) continue;  // encrypted
      if (format & 0x80) {
        if (raw.size() < 4) continue;
        const std::uint64_t declared = load_u32_be(raw.data());
        // The group byte, when there is one, sits between the size and the zlib data.
        std::size_t skip = (format & 0x20) ? 5 : 4;
        if (raw.size() < skip) continue;
        auto inflated = inflate_capped(raw.subspan(skip), declared);
        if (!inflated) continue;
        body = std::move(*inflated);
      } else {
        body.assign(raw.begin(), raw.end());
        if ((format & 0x20) && !body.empty()) body.erase(body.begin());
      }
    } else if (version == 4) {
      std::span<const std::uint8_t> rest = raw;
      if (format & 0x40) rest = rest.empty() ? rest : rest.subspan(1);
      if (format & 0x04) continue;  // encrypted
      std::optional<std::uint64_t> declared;
      if (format & 0x01) {
        if (rest.size() >= 4) declared = load_syncsafe(rest.data());
        rest = rest.size() >= 4 ? rest.subspan(4) : rest.subspan(rest.size());
      }
      std::vector<std::uint8_t> plain = (format & 0x02) || every_frame_unsynchronised
                                            ? undo_unsynchronisation(rest)
                                                        : std::vector<std::uint8_t>(rest.begin(), rest.end());
      if (format & 0x08) {
        auto inflated = inflate_capped(plain, declared.value_or(id3_inflate_limit));
        if (!inflated) continue;
        body = std::move(*inflated);
      } else {
        body = std::move(plain);
      }
    } else {
      const char* id23 = translate_v22_id(id);
      if (!id23) continue;
      id = id23;
      body = id == "APIC" ? pic_to_apic(raw) : std::vector<std::uint8_t>(raw.begin(), raw.end());
    }
    frames.push_back(Id3Frame{std::move(id), std::move(body)});
  }
  return frames;
}

}  // namespace zavrin
