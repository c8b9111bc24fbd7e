#include "tags/flac/plan.h"

#include "tags/flac/vorbis.h"
#include "tags/util/byte_writer.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

bool is_cover_type(std::uint32_t t) { return t == 0 || t == 3; }

struct NewBlock {
  std::uint8_t type = 0;
  Bytes body;                 // a new block
  std::optional<ByteRange> kept;  // or the body of a kept block in the song file
  std::uint64_t length() const { return kept ? kept->length : body.size(); }
};

Bytes vorbis_comment_body(const std::string& vendor,
                          const std::vector<std::pair<std::string, std::string>>& comments) {
  ByteWriter out;
  out.u32_le(vendor.size()).text(vendor).u32_le(comments.size());
  for (const auto& [k, v] : comments) out.u32_le(k.size() + 1 + v.size()).text(k).u8('=').text(v);
  return out.take();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> kept_vorbis_comments(
    const std::vector<std::pair<std::string, std::string>>& comments) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& c : comments) {
    std::string upper = unicode_upper(c.first);
    if (vorbis_key_field(upper)) continue;
    if (upper == "COVERART" || upper == "COVERARTMIME" || upper == "METADATA_BLOCK_PICTURE") continue;
    kept.push_back(c);
  }
  return kept;
}

Bytes build_flac_picture_block(std::uint32_t picture_type, const std::string& mime,
                               const std::vector<std::uint8_t>& data) {
  const Bytes m = latin1_bytes(mime);
  ByteWriter out;
  out.reserve(32 + m.size() + data.size()).u32_be(picture_type).u32_be(m.size()).bytes(m);
  out.zeros(5 * 4);  // description length, width, height, depth, colours
  return out.u32_be(data.size()).bytes(data).take();
}

std::optional<CoverArt> flac_cover_after_save(const ParsedFile& song, const TagSet& wanted) {
  if (wanted.cover) return wanted.cover;
  const auto* layout = std::get_if<FileLayout::Flac>(&song.layout.variant);
  if (!layout) return std::nullopt;
  for (const auto& p : layout->pictures)
    if (!is_cover_type(p.picture_type)) return CoverArt{p.mime, p.data};
  return std::nullopt;
}

PlanResult plan_flac(const ParsedFile& song, const TagSet& t) {
  const auto* layout = std::get_if<FileLayout::Flac>(&song.layout.variant);
  if (!layout || song.audio.empty()) return err(std::string("this file is not laid out as a FLAC file"));

  auto comments = kept_vorbis_comments(layout->comments);
  auto add = [&](const char* key, const std::string& v) {
    if (!v.empty()) comments.emplace_back(key, v);
  };
  auto add_n = [&](const char* key, std::uint32_t n) {
    if (n != 0) comments.emplace_back(key, std::to_string(n));
  };
  add("TITLE", t.title);
  add("ARTIST", t.artist);
  add("ALBUMARTIST", t.albumArtist);
  add("ALBUM", t.album);
  add("DATE", t.year);
  add("GENRE", t.genre);
  add_n("TRACKNUMBER", t.trackNo);
  add_n("TRACKTOTAL", t.trackTotal);
  add_n("DISCNUMBER", t.discNo);
  add_n("DISCTOTAL", t.discTotal);
  add("COMPOSER", t.writers);
  add("PRODUCER", t.producers);
  add("ISRC", t.isrc);
  add("LABEL", t.label);
  add("COPYRIGHT", stored_copyright(t.copyright));
  add("BARCODE", t.upc);
  add("FEATURING", t.feat);
  if (t.explicit_) add("ITUNESADVISORY", "1");

  std::vector<NewBlock> blocks;
  for (const auto& b : layout->blocks) {
    if (b.block_type == 1 || b.block_type == 4 || b.block_type == 6) continue;
    blocks.push_back(NewBlock{b.block_type, {}, ByteRange{b.offset + 4, b.length}});
  }
  blocks.push_back(NewBlock{4, vorbis_comment_body(layout->vendor, comments), std::nullopt});
  if (blocks.back().length() > flac_max_block)
    return err(std::string("the tags are too big for a FLAC comment block (16 MB or more)"));
  // Pictures that are not covers stay exactly as stored (MIME type, description, sizes,
  // a link's URL). `pictures` holds one entry per PICTURE block, in block order.
  std::size_t picture = 0;
  for (const auto& b : layout->blocks) {
    if (b.block_type != 6) continue;
    const std::size_t i = picture++;
    if (i >= layout->pictures.size() || is_cover_type(layout->pictures[i].picture_type)) continue;
    blocks.push_back(NewBlock{6, {}, ByteRange{b.offset + 4, b.length}});
  }
  if (t.cover) {
    blocks.push_back(NewBlock{6, build_flac_picture_block(3, t.cover->mime, t.cover->data), std::nullopt});
    if (blocks.back().length() > flac_max_block)
      return err(std::string("the cover is too big for a FLAC file (16 MB or more); choose a smaller picture"));
  }
  blocks.push_back(NewBlock{1, Bytes(flac_padding, 0), std::nullopt});

  WritePlan plan;
  plan.push_back(WritePiece::of_bytes(ByteWriter().text("fLaC").take()));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto& b = blocks[i];
    const bool last = i + 1 == blocks.size();
    std::uint64_t len = b.length();
    if (len > flac_max_block) return err(std::string("a block of this FLAC file is too big to keep"));
    // The block header: the last-block bit and the type, then the body's 24-bit length.
    ByteWriter header;
    header.u8(static_cast<std::uint8_t>((b.type & 0x7F) | (last ? 0x80 : 0))).u24_be(len);
    if (b.kept) {
      plan.push_back(WritePiece::of_bytes(header.take()));
      plan.push_back(WritePiece::of_range(b.kept->offset, b.kept->length));
    } else {
      plan.push_back(WritePiece::of_bytes(header.bytes(b.body).take()));
    }
  }
  plan.push_back(WritePiece::of_range(song.audio[0].offset, song.audio[0].length));
  return plan;
}

}  // namespace zavrin
