// Splitting one ID3v2 tag into frames, with every frame-level addition undone (an
// encrypted frame, which cannot be undone, is kept as stored), and the frames that
// chapters embed split likewise.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

#include "tags/id3/read.h"
#include "tags/util/byte_writer.h"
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

// Version 2.2 ids and the version 2.3 ids of the same frames: the frames of the 2.2
// standard, and the ones iTunes added to it.
constexpr std::pair<std::string_view, std::string_view> v22_ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"EQU", "EQUA"}, {"ETC", "ETCO"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"},
    {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"},
    {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"},
    {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"},
    {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"},
    {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"},
    {"WPB", "WPUB"}, {"WXX", "WXXX"},
    // iTunes
    {"TCP", "TCMP"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"}, {"TSP", "TSOP"}, {"TST", "TSOT"},
    {"GP1", "GRP1"}, {"MVN", "MVNM"}, {"MVI", "MVIN"}};

// None for a 2.2 frame without a 2.3 counterpart (CRM, the encrypted meta frame, and
// ids no standard knows): such frames are left out.
std::optional<std::string_view> translate_v22_id(std::string_view id) {
  for (const auto& [v22, v23] : v22_ids)
    if (id == v22) return v23;
  return std::nullopt;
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

// A version 2.2 LNK body names the linked frame by its 3-character id, LINK by its
// 4-character one. None when that id has no 2.3 counterpart.
std::optional<std::vector<std::uint8_t>> lnk_to_link(std::span<const std::uint8_t> lnk) {
  if (lnk.size() < 3) return std::nullopt;
  const auto linked = translate_v22_id(std::string_view(reinterpret_cast<const char*>(lnk.data()), 3));
  if (!linked) return std::nullopt;
  std::vector<std::uint8_t> out(linked->begin(), linked->end());
  out.insert(out.end(), lnk.begin() + 3, lnk.end());
  return out;
}

// How deep CHAP and CTOC frames are looked into (a table of contents holding
// chapters holding frames is as deep as real files go); deeper ones are kept whole.
constexpr int max_embedding = 4;

// Where the embedded frames of a CHAP or CTOC body start; none when the body ends
// before them. CHAP: element id and its zero, four 32-bit times and offsets. CTOC:
// element id and its zero, flags, entry count, that many ids with their zeros.
std::optional<std::size_t> embedded_frames_at(std::string_view id, std::span<const std::uint8_t> body) {
  auto after_text = [&](std::size_t from) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < body.size(); ++i)
      if (body[i] == 0) return i + 1;
    return std::nullopt;
  };
  auto at = after_text(0);
  if (!at) return std::nullopt;
  if (id == "CHAP") {
    if (body.size() - *at < 16) return std::nullopt;
    return *at + 16;
  }
  if (body.size() - *at < 2) return std::nullopt;
  const std::size_t entries = body[*at + 1];
  std::size_t pos = *at + 2;
  for (std::size_t k = 0; k < entries; ++k) {
    auto next = after_text(pos);
    if (!next) return std::nullopt;
    pos = *next;
  }
  return pos;
}

// The version 2.4 parts that come before an encrypted frame's data (group byte,
// method byte, data-length indicator), in the order and with the flags of a 2.3
// frame. None for a compressed frame without its data length, which 2.3 cannot
// describe (and the format does not allow).
std::optional<Id3Frame> encrypted_v24_as_v23(std::string id, std::uint8_t status, std::uint8_t format,
                                              std::span<const std::uint8_t> raw, bool unsynchronised) {
  std::vector<std::uint8_t> undone =
      unsynchronised ? undo_unsynchronisation(raw) : std::vector<std::uint8_t>(raw.begin(), raw.end());
  std::span<const std::uint8_t> rest(undone);
  const bool grouped = format & 0x40, compressed = format & 0x08, has_length = format & 0x01;
  const std::size_t head = (grouped ? 1 : 0) + 1 + (has_length ? 4 : 0);
  if (rest.size() < head || (compressed && !has_length)) return std::nullopt;
  const std::uint8_t group = grouped ? rest[0] : 0;
  const std::uint8_t method = rest[grouped ? 1 : 0];
  const std::uint32_t length = has_length ? load_syncsafe(rest.data() + head - 4) : 0;
  rest = rest.subspan(head);
  Id3Frame f;
  f.id = std::move(id);
  // Status: tag alter, file alter and read-only preservation sit one bit higher in 2.3.
  f.flags[0] = static_cast<std::uint8_t>((status & 0x70) << 1);
  f.flags[1] = static_cast<std::uint8_t>(0x40 | (compressed ? 0x80 : 0) | (grouped ? 0x20 : 0));
  ByteWriter body(f.body);
  if (compressed) body.u32_be(length);
  body.u8(method);
  if (grouped) body.u8(group);
  body.bytes(rest);
  return f;
}

bool zeros(std::span<const std::uint8_t> b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t c) { return c == 0; });
}

std::vector<Id3Frame> split_frames(std::span<const std::uint8_t> area, std::uint8_t version,
                                   bool every_frame_unsynchronised, int depth);

// One frame's body with its additions undone: none when the frame is left out.
// `raw` is what follows its header.
std::optional<Id3Frame> read_frame(std::string id, const std::uint8_t* h, std::span<const std::uint8_t> raw,
                                   std::uint8_t version, bool every_frame_unsynchronised, int depth) {
  std::vector<std::uint8_t> body;
  const std::uint8_t format = version == 2 ? 0 : h[9];
  if (version == 3) {
    if (format & 0x40) {  // encrypted: kept as stored, flags and all
      Id3Frame f{std::move(id), std::vector<std::uint8_t>(raw.begin(), raw.end()), {}, {h[8], format}};
      return f;
    }
    if (format & 0x80) {
      if (raw.size() < 4) return std::nullopt;
      const std::uint64_t declared = load_u32_be(raw.data());
      // The group byte, when there is one, sits between the size and the zlib data.
      std::size_t skip = (format & 0x20) ? 5 : 4;
      if (raw.size() < skip) return std::nullopt;
      auto inflated = inflate_capped(raw.subspan(skip), declared);
      if (!inflated) return std::nullopt;
      body = std::move(*inflated);
    } else {
      body.assign(raw.begin(), raw.end());
      if ((format & 0x20) && !body.empty()) body.erase(body.begin());
    }
  } else if (version == 4) {
    const bool unsynchronised = (format & 0x02) || every_frame_unsynchronised;
    if (format & 0x04) return encrypted_v24_as_v23(std::move(id), h[8], format, raw, unsynchronised);
    std::span<const std::uint8_t> rest = raw;
    if (format & 0x40) rest = rest.empty() ? rest : rest.subspan(1);
    std::optional<std::uint64_t> declared;
    if (format & 0x01) {
      if (rest.size() >= 4) declared = load_syncsafe(rest.data());
      rest = rest.size() >= 4 ? rest.subspan(4) : rest.subspan(rest.size());
    }
    std::vector<std::uint8_t> plain =
        unsynchronised ? undo_unsynchronisation(rest) : std::vector<std::uint8_t>(rest.begin(), rest.end());
    if (format & 0x08) {
      auto inflated = inflate_capped(plain, declared.value_or(id3_inflate_limit));
      if (!inflated) return std::nullopt;
      body = std::move(*inflated);
    } else {
      body = std::move(plain);
    }
  } else {
    const auto id23 = translate_v22_id(id);
    if (!id23) return std::nullopt;
    id = std::string(*id23);
    if (id == "APIC") {
      body = pic_to_apic(raw);
    } else if (id == "LINK") {
      auto link = lnk_to_link(raw);
      if (!link) return std::nullopt;
      body = std::move(*link);
    } else {
      body.assign(raw.begin(), raw.end());
    }
  }
  Id3Frame f{std::move(id), std::move(body), {}, {}};
  if ((f.id == "CHAP" || f.id == "CTOC") && depth < max_embedding) {
    if (const auto at = embedded_frames_at(f.id, f.body)) {
      // The frame's own unsynchronisation is undone already, for what it embeds too.
      f.embedded = split_frames(std::span<const std::uint8_t>(f.body).subspan(*at), version, false, depth + 1);
      f.body.resize(*at);
    }
  }
  return f;
}

// The frames of a frame area (a tag's, or what a CHAP or CTOC embeds), in order.
std::vector<Id3Frame> split_frames(std::span<const std::uint8_t> area, std::uint8_t version,
                                   bool every_frame_unsynchronised, int depth) {
  std::vector<Id3Frame> frames;
  std::uint64_t pos = 0;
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
    if (version == 2) {
      size = (std::uint64_t{h[3]} << 16) | (std::uint64_t{h[4]} << 8) | h[5];
    } else if (version == 4) {
      size = id3v24_frame_size(h, pos, n, [&](std::uint64_t at, std::uint64_t count) {
        return area.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
      });
    } else {
      size = load_u32_be(h + 4);
    }
    if (!fits(n, pos + header_len, size)) break;
    std::string id(reinterpret_cast<const char*>(h), id_len);
    std::span<const std::uint8_t> raw = area.subspan(static_cast<std::size_t>(pos + header_len),
                                                     static_cast<std::size_t>(size));
    pos += header_len + size;
    if (auto f = read_frame(std::move(id), h, raw, version, every_frame_unsynchronised, depth))
      frames.push_back(std::move(*f));
  }
  return frames;
}

}  // namespace

std::uint64_t id3v2_tag_size(std::span<const std::uint8_t> h) {
  if (h.size() < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return 0;
  if (h[3] < 2 || h[3] > 4) return 0;
  std::uint64_t size = 10 + std::uint64_t{load_syncsafe(h.data() + 6)};
  if (h[3] == 4 && (h[5] & 0x10)) size += 10;
  return size;
}

bool id3_frame_lines_up(std::uint64_t area_size, std::uint64_t end, std::span<const std::uint8_t> next,
                        bool syncsafe) {
  if (end == area_size) return true;
  if (end > area_size || next.empty()) return false;
  // Padding: zero bytes (all that is left when fewer than a header's worth).
  if (next[0] == 0) return zeros(next);
  if (next.size() < 10 || !std::all_of(next.begin(), next.begin() + 4, valid_id_char)) return false;
  const std::uint64_t size = syncsafe ? load_syncsafe(next.data() + 4) : load_u32_be(next.data() + 4);
  return fits(area_size, end + 10, size);
}

std::vector<Id3Frame> parse_id3v2_frames(std::span<const std::uint8_t> tag) {
  if (tag.size() < 10) return {};
  const std::uint8_t version = tag[3];
  const std::uint8_t flags = tag[5];
  const std::uint64_t end = std::min<std::uint64_t>(10 + std::uint64_t{load_syncsafe(tag.data() + 6)}, tag.size());
  if (end <= 10) return {};
  // The frame area as given, or its copy with unsynchronisation undone.
  std::vector<std::uint8_t> undone;
  std::span<const std::uint8_t> area = tag.subspan(10, static_cast<std::size_t>(end - 10));
  // Version 2.4 unsynchronises frame by frame (its frame sizes count the stuffed
  // bytes); there the tag's flag says that every frame is unsynchronised.
  if (version != 4 && (flags & 0x80)) {
    undone = undo_unsynchronisation(area);
    area = undone;
  }
  std::uint64_t pos = 0;
  if ((flags & 0x40) && area.size() > 3) {
    if (version == 4) pos = load_syncsafe(area.data());
    else if (version == 3) pos = 4 + std::uint64_t{load_u32_be(area.data())};
  }
  if (pos >= area.size()) return {};
  return split_frames(area.subspan(static_cast<std::size_t>(pos)), version, version == 4 && (flags & 0x80), 0);
}

}  // namespace zavrin
