#include "tags/flac/plan.h"

#include <algorithm>

#include "tags/flac/blocks.h"
#include "tags/flac/vorbis.h"
#include "tags/id3/read.h"
#include "tags/id3/write.h"
#include "tags/util/byte_writer.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

constexpr std::uint8_t kPadding = 1;
constexpr std::uint8_t kVorbisComment = 4;
constexpr std::uint8_t kPicture = 6;

struct NewBlock {
  std::uint8_t type = 0;
  Bytes body;                 // a new block
  std::optional<ByteRange> kept;  // or the body of a kept block in the song file
  std::uint64_t length() const { return kept ? kept->length : body.size(); }
};

// The fields whose wanted value differs from the one the song reads with now. A
// track or disc number and its total share comments ("TRACKNUMBER=3/12"), so a
// change of one is a change of both.
class Changes {
 public:
  Changes(const ParsedFile& song, const TagSet& wanted) : keys_(changed_fields(wanted, normalize_tags(song.tags))) {
    pair_up("trackNo", "trackTotal");
    pair_up("discNo", "discTotal");
  }
  bool has(std::string_view key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

 private:
  void pair_up(const char* a, const char* b) {
    if (has(a) && !has(b)) keys_.emplace_back(b);
    if (has(b) && !has(a)) keys_.emplace_back(a);
  }
  std::vector<std::string> keys_;
};

// The field a stored comment belongs to: its key, "cover" for the comments that
// carry pictures in the old ways, none for every other comment (which always stays).
std::optional<std::string_view> field_of(const VorbisComment& comment) {
  if (comment.name.empty()) return std::nullopt;
  const std::string upper = vorbis_name_upper(comment.name);
  if (auto key = vorbis_key_field(upper)) return key;
  if (upper == "COVERART" || upper == "COVERARTMIME" || upper == "METADATA_BLOCK_PICTURE") return "cover";
  return std::nullopt;
}

// A field's value as the text of its comment; empty when the field is empty.
std::string comment_text(std::string_view key, const std::string& v) {
  return key == "copyright" ? stored_copyright(v) : v;
}
std::string comment_text(std::string_view, std::uint32_t n) { return n == 0 ? std::string() : std::to_string(n); }
std::string comment_text(std::string_view, bool on) { return on ? "1" : ""; }
std::string comment_text(std::string_view, const std::optional<CoverArt>&) { return {}; }

bool holds_value(const std::string& v) { return !v.empty(); }
bool holds_value(std::uint32_t n) { return n != 0; }
bool holds_value(bool on) { return on; }
bool holds_value(const std::optional<CoverArt>&) { return false; }  // pictures are placed apart

// What the save makes of the ID3v2 tag in front of "fLaC" and of the pictures. The
// reader takes the cover from that tag before any PICTURE block, so when the cover
// changes and the tag shows it, the tag is written anew: the tag an MP3 gets for the
// wanted tags, with the frames it does not manage kept. Otherwise it stays byte for
// byte. The PICTURE block that shows the cover gives way to the new cover in its
// place (or to none) when it is a front cover or an "other" picture; every other
// picture stays as stored, a back cover or a band logo too, even when it shows for
// want of a front cover.
struct Placement {
  bool cover_changes = false;
  std::optional<std::size_t> cover_block;  // the picture that shows the cover now
  std::optional<Bytes> new_id3;            // the ID3 tag written anew
  TagSet id3_tags;                         // what the ID3 tag in the new file says
};

// The picture that gives way to a new cover: the one the reader shows, when it is a
// front cover (type 3) or an "other" picture (type 0).
std::optional<std::size_t> cover_picture(const std::vector<FlacPicture>& pictures) {
  const std::optional<std::size_t> shown = flac_cover_index(pictures);
  if (shown && (pictures[*shown].picture_type == 0 || pictures[*shown].picture_type == 3)) return shown;
  return std::nullopt;
}

Result<Placement> place(const FlacLayout& layout, const Changes& changes, const TagSet& wanted) {
  Placement p;
  p.cover_changes = changes.has("cover");
  p.cover_block = cover_picture(layout.pictures);
  if (layout.id3_frames.empty()) return p;
  p.id3_tags = tags_from_id3_frames(layout.id3_frames);
  if (p.cover_changes && p.id3_tags.cover) {
    p.new_id3 = TRY(build_id3v2_tag(wanted, layout.id3_frames));
    p.id3_tags = tags_from_id3_frames(parse_id3v2_frames(*p.new_id3));
  }
  return p;
}

// The comments of the new block, each as its bytes: the stored ones that stay, in
// their order, then one for each field that changes and has a value, in the order of
// the fields. A field that changes to empty while the ID3 tag in front still names a
// value gets an empty comment (explicit: "0"), which the reader lets win over the tag.
std::vector<std::string> new_comments(const FlacLayout& layout, const Changes& changes, const TagSet& wanted,
                                      const TagSet& id3_tags) {
  std::vector<std::string> out;
  for (const VorbisComment& c : layout.comments) {
    const auto field = field_of(c);
    if (!field || !changes.has(*field)) out.push_back(c.stored);
  }
  for_each_tag_field(wanted, id3_tags, [&](const char* key, const auto& value, const auto& in_id3) {
    if (!changes.has(key)) return;
    const std::string_view name = vorbis_name_of_key(key);
    if (name.empty()) return;
    std::string text = comment_text(key, value);
    if (text.empty()) {
      if (!holds_value(in_id3)) return;
      if (std::string_view(key) == "explicit") text = "0";
    }
    out.push_back(std::string(name) + "=" + text);
  });
  return out;
}

Bytes vorbis_comment_body(const std::string& vendor, const std::vector<std::string>& comments) {
  ByteWriter out;
  out.u32_le(vendor.size()).text(vendor).u32_le(comments.size());
  for (const auto& c : comments) out.u32_le(c.size()).text(c);
  return out.take();
}

}  // namespace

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
  // The picture that showed the cover is gone (and an ID3 tag in front that showed it
  // holds none now); the reader takes the next one.
  const std::optional<std::size_t> gone = cover_picture(layout->pictures);
  const std::optional<std::size_t> next = flac_cover_index(layout->pictures, gone);
  if (!next) return std::nullopt;
  return CoverArt{layout->pictures[*next].mime, layout->pictures[*next].data};
}

PlanResult plan_flac(const ParsedFile& song, const TagSet& t) {
  const auto* layout = std::get_if<FileLayout::Flac>(&song.layout.variant);
  if (!layout || song.audio.empty()) return err(std::string("this file is not laid out as a FLAC file"));

  const Changes changes(song, t);
  const Placement placed = TRY(place(*layout, changes, t));

  std::vector<NewBlock> blocks;
  for (const auto& b : layout->blocks) {
    if (b.block_type == kPadding || b.block_type == kVorbisComment || b.block_type == kPicture) continue;
    blocks.push_back(NewBlock{b.block_type, {}, ByteRange{b.offset + 4, b.length}});
  }
  blocks.push_back(NewBlock{kVorbisComment,
                            vorbis_comment_body(layout->vendor, new_comments(*layout, changes, t, placed.id3_tags)),
                            std::nullopt});
  if (blocks.back().length() > flac_max_block)
    return err(std::string("the tags are too big for a FLAC comment block (16 MB or more)"));
  auto new_cover = [&]() -> Result<NewBlock> {
    NewBlock b{kPicture, build_flac_picture_block(3, t.cover->mime, t.cover->data), std::nullopt};
    if (b.length() > flac_max_block)
      return err(std::string("the cover is too big for a FLAC file (16 MB or more); choose a smaller picture"));
    return b;
  };
  // Pictures stay exactly as stored (MIME type, description, sizes, a link's URL), in
  // their order; `pictures` holds one entry per PICTURE block, in block order.
  std::size_t picture = 0;
  bool cover_placed = false;
  for (const auto& b : layout->blocks) {
    if (b.block_type != kPicture) continue;
    const std::size_t i = picture++;
    if (placed.cover_changes && placed.cover_block == i) {
      if (t.cover) blocks.push_back(TRY(new_cover()));
      cover_placed = true;
      continue;
    }
    blocks.push_back(NewBlock{kPicture, {}, ByteRange{b.offset + 4, b.length}});
  }
  if (placed.cover_changes && !cover_placed && t.cover) blocks.push_back(TRY(new_cover()));
  blocks.push_back(NewBlock{kPadding, Bytes(flac_padding, 0), std::nullopt});

  WritePlan plan;
  // The ID3 tag in front (not standard, but common) with its frames.
  if (placed.new_id3) {
    plan.push_back(WritePiece::of_bytes(*placed.new_id3));
  } else if (layout->id3_length > 0) {
    plan.push_back(WritePiece::of_range(0, layout->id3_length));
  }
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
