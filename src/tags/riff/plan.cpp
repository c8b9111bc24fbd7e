#include "tags/riff/plan.h"

#include <algorithm>

#include "tags/id3/write.h"
#include "tags/riff/chunks.h"
#include "tags/util/byte_writer.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

ByteOrder order_of(bool little_endian) { return little_endian ? ByteOrder::Little : ByteOrder::Big; }

struct InfoItem {
  std::string id;
  std::vector<std::uint8_t> value;
};

// The items of a LIST/INFO body that are not managed, in their order.
void kept_info_items(const std::vector<std::uint8_t>& body, std::vector<InfoItem>& out) {
  for (const InfoItemSpan& item : info_items(body)) {
    if (riff_info_field(latin1_to_utf8(std::string_view(item.id)))) continue;
    const auto from = body.begin() + static_cast<std::ptrdiff_t>(item.offset);
    out.push_back(InfoItem{item.id, {from, from + static_cast<std::ptrdiff_t>(item.length)}});
  }
}

// One INFO item with its id written byte for byte as it was read.
void append_info_item(std::vector<std::uint8_t>& info, const std::string& raw_id,
                      const std::vector<std::uint8_t>& value) {
  ByteWriter(info).text(raw_id).u32_le(value.size()).bytes(value).zeros(value.size() & 1);
}

std::vector<std::uint8_t> text_value(const std::string& text) {
  std::vector<std::uint8_t> v(text.begin(), text.end());
  v.push_back(0);
  return v;
}


// A kept chunk, copied with its header and pad byte; a missing pad byte is added. The
// last chunk of a file that was cut short keeps what is there under a header that
// says so: with its old header, the added pad byte (or whatever chunk follows it in
// the new file) would be read as one more byte of its body.
Status<std::string> append_kept_chunk(WritePlan& body, const RiffChunk& c, const File& file,
                                      std::uint64_t file_size, std::uint64_t chunks_limit, bool le) {
  if (add_u64(c.offset, 8 + c.size) == chunks_limit) {
    const auto head = TRY(read_at(file, file_size, c.offset, 8));
    if (head.size() == 8) {
      const std::uint64_t stored = le ? load_u32_le(head.data() + 4) : load_u32_be(head.data() + 4);
      if (stored != c.size) {
        ByteWriter header;
        header.bytes(std::span(head).first(4)).u32(c.size, order_of(le));
        body.push_back(WritePiece::of_bytes(header.take()));
        body.push_back(WritePiece::of_range(c.offset + 8, c.size));
        if (c.size & 1) body.push_back(WritePiece::of_bytes({0}));
        return Ok{};
      }
    }
  }
  body.push_back(WritePiece::of_range(c.offset, c.span));
  if ((c.size & 1) && c.span == c.size + 8) body.push_back(WritePiece::of_bytes({0}));
  return Ok{};
}

// Bytes after the last chunk that no chunk covers would not be written. The raw
// ID3v2 tags some taggers append (their frames go into the new tag chunk), then an
// ID3v1 block or a few zero bytes are no loss; anything else may be sound that an
// audio chunk whose size was never updated (a recorder that stopped) leaves outside
// it, whatever chunk-like bytes follow it. `limit` is where the chunks may reach: the
// file's end, or where the tags appended at the end start.
Status<std::string> check_tail(const std::vector<RiffChunk>& chunks, const File& file, std::uint64_t file_size,
                               std::uint64_t limit) {
  if (chunks.empty()) return Ok{};
  auto end = add_u64(chunks.back().offset, chunks.back().span);
  if (!end || *end >= limit) return Ok{};
  const auto raw = TRY(raw_id3v2_tags(file, file_size, *end, limit));
  const std::uint64_t rest = raw.empty() ? *end : sat_add_u64(raw.back().offset, raw.back().length);
  if (rest >= limit) return Ok{};
  const auto t = TRY(read_at(file, limit, rest, 8));
  const bool v1 = t.size() >= 3 && t[0] == 'T' && t[1] == 'A' && t[2] == 'G';
  const bool few_zeros =
      limit - rest < 8 && std::all_of(t.begin(), t.end(), [](std::uint8_t b) { return b == 0; });
  if (v1 || few_zeros) return Ok{};
  return err(std::string(audio_chunk_size_message));
}

}  // namespace

std::vector<std::uint8_t> riff_chunk(std::string_view id, const std::vector<std::uint8_t>& body,
                                     bool little_endian) {
  ByteWriter out;
  out.reserve(9 + body.size()).fourcc(id).u32(body.size(), order_of(little_endian)).bytes(body).zeros(body.size() & 1);
  return out.take();
}

void info_subchunk(std::vector<std::uint8_t>& info, std::string_view id,
                   const std::vector<std::uint8_t>& value) {
  const Bytes idb = ByteWriter().fourcc(id).take();
  append_info_item(info, std::string(idb.begin(), idb.end()), value);
}

PlanResult plan_riff_aiff(const ParsedFile& song, const TagSet& wanted, const File& file,
                          std::uint64_t file_size) {
  const auto* layout = std::get_if<FileLayout::Riff>(&song.layout.variant);
  if (!layout) return err(std::string("this file is not laid out as a WAV or AIFF file"));
  const bool wav = song.format == "wav";
  const bool le = wav;

  // The chunks end at the file's end or at the tags appended to it, which stay its end.
  const std::uint64_t chunks_limit = layout->trailer_at.value_or(file_size);
  TRY(check_tail(layout->chunks, file, file_size, chunks_limit));

  const auto tag_chunk = riff_chunk(wav ? "id3 " : "ID3 ", TRY(build_id3v2_tag(wanted, layout->frames)), le);

  std::vector<InfoItem> kept_items;
  if (wav) {
    for (const auto& c : layout->chunks) {
      if (c.id != "LIST") continue;
      // Only INFO lists are read whole; other lists are copied as ranges.
      const auto head = TRY(read_at(file, file_size, c.offset + 8, 4));
      if (head.size() < 4 || std::string_view(reinterpret_cast<const char*>(head.data()), 4) != "INFO")
        continue;
      kept_info_items(TRY(read_at(file, file_size, c.offset + 8, c.size)), kept_items);
    }
  }

  WritePlan body;
  bool tags_placed = false;
  for (const auto& c : layout->chunks) {
    const std::string& id = c.id;
    if (id == "id3 " || id == "ID3 ") continue;
    if (!wav && (id == "NAME" || id == "AUTH")) {
      const std::string& text = id == "NAME" ? wanted.title : wanted.artist;
      // Only Latin-1 fits these chunks; other characters become "?", never a stray byte.
      if (!text.empty()) body.push_back(WritePiece::of_bytes(riff_chunk(id, latin1_or_question(text), le)));
      continue;
    }
    if (wav && id == "LIST") {
      const auto head = TRY(read_at(file, file_size, c.offset + 8, 4));
      if (head.size() == 4 && std::string_view(reinterpret_cast<const char*>(head.data()), 4) == "INFO")
        continue;
    }
    if (wav && id == "data" && !tags_placed) {
      std::vector<std::uint8_t> info;
      for (const auto& item : kept_items) append_info_item(info, item.id, item.value);
      auto add_text = [&](const char* iid, const std::string& v) {
        if (!v.empty()) info_subchunk(info, iid, text_value(v));
      };
      add_text("INAM", wanted.title);
      add_text("IART", wanted.artist);
      add_text("IPRD", wanted.album);
      add_text("ICRD", wanted.year);
      add_text("IGNR", wanted.genre);
      if (wanted.trackNo != 0) add_text("ITRK", std::to_string(wanted.trackNo));
      add_text("ICOP", stored_copyright(wanted.copyright));
      if (!info.empty()) {
        ByteWriter list;
        list.reserve(4 + info.size()).text("INFO").bytes(info);
        body.push_back(WritePiece::of_bytes(riff_chunk("LIST", list.view(), true)));
      }
      body.push_back(WritePiece::of_bytes(tag_chunk));
      tags_placed = true;
    }
    TRY(append_kept_chunk(body, c, file, file_size, chunks_limit, le));
    if (!wav && id == "SSND" && !tags_placed) {
      body.push_back(WritePiece::of_bytes(tag_chunk));
      tags_placed = true;
    }
  }
  if (!tags_placed) return err(std::string("no audio in this file"));

  auto body_len = plan_length(body);
  if (!body_len || *body_len > 0xFFFFFFFFull - 4) return err(std::string(too_big_for_riff));
  ByteWriter header;
  header.text(wav ? "RIFF" : "FORM").u32(*body_len + 4, order_of(le)).fourcc(layout->form_type);

  WritePlan plan;
  plan.reserve(body.size() + 2);
  plan.push_back(WritePiece::of_bytes(header.take()));
  for (auto& p : body) plan.push_back(std::move(p));
  if (layout->trailer_at) plan.push_back(WritePiece::of_range(*layout->trailer_at, file_size - *layout->trailer_at));
  return plan;
}

}  // namespace zavrin
