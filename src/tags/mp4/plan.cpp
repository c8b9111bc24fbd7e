#include "tags/mp4/plan.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "tags/mp4/atoms.h"
#include "tags/util/byte_writer.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

using Span = std::span<const std::uint8_t>;

Span bytes_of(std::string_view s) { return Span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

Bytes data_atom(std::uint32_t type_indicator, Span value) {
  // Version 0 with the 3-byte type indicator, then the locale 0.
  const Bytes head = ByteWriter().u32_be(type_indicator & 0xFFFFFF).u32_be(0).take();
  return mp4_atom("data", {head, value});
}

Bytes item(std::string_view type, std::uint32_t indicator, Span value) {
  Bytes d = data_atom(indicator, value);
  return mp4_atom(type, {d});
}

Bytes freeform_item(std::string_view name, std::string_view value) {
  static const Bytes zero4{0, 0, 0, 0};
  Bytes mean = mp4_atom("mean", {zero4, bytes_of("com.apple.iTunes")});
  Bytes nm = mp4_atom("name", {zero4, bytes_of(name)});
  Bytes d = data_atom(1, bytes_of(value));
  return mp4_atom("----", {mean, nm, d});
}

bool managed_item(std::string_view type) {
  static constexpr std::string_view managed[] = {"\u00a9nam", "\u00a9ART", "aART", "\u00a9alb", "\u00a9day",
                                                 "\u00a9gen", "\u00a9wrt", "cprt", "trkn", "disk",
                                                 "rtng", "covr", "gnre"};
  for (auto m : managed)
    if (m == type) return true;
  return false;
}

bool managed_freeform(std::string_view upper_name) {
  static constexpr std::string_view managed[] = {"UPC", "ISRC", "LABEL", "BARCODE", "PRODUCER", "FEATURING"};
  for (auto m : managed)
    if (m == upper_name) return true;
  return false;
}

Span span_bytes(Span buf, const AtomSpan& s) { return buf.subspan(s.start, s.end - s.start); }

Bytes build_hdlr() {
  // Version and flags, pre-defined 0, handler "mdir", "appl", then reserved zeros and
  // an empty name.
  const Bytes body = ByteWriter().zeros(8).text("mdirappl").zeros(9).take();
  return mp4_atom("hdlr", {body});
}

// What a rebuild does with one child: keep it, drop it, or put other bytes in its place.
struct ChildAction {
  enum class Kind { Keep, Drop, Replace } kind = Kind::Keep;
  Bytes bytes;
};
using ChildRule = std::function<ChildAction(const ChildAtom&)>;

Bytes mp4_rebuild_path(Span buf, std::string_view type, const AtomSpan& span, const ChildRule& rule,
                       const std::vector<Bytes>& extra, ShortReads& short_reads) {
  const std::vector<ChildAtom> children = short_reads.take(atom_children(buf, span));
  std::vector<Bytes> owned;
  std::vector<Span> pieces;
  owned.reserve(children.size() + 2);
  if (span.is_meta && fits(buf.size(), span.content, 4)) pieces.push_back(buf.subspan(span.content, 4));
  for (const auto& child : children) {
    ChildAction a = rule(child);
    if (a.kind == ChildAction::Kind::Keep) pieces.push_back(span_bytes(buf, child.span));
    if (a.kind == ChildAction::Kind::Replace) {
      owned.push_back(std::move(a.bytes));
      pieces.push_back(owned.back());
    }
  }
  for (const auto& e : extra) pieces.push_back(e);
  return mp4_atom(type, pieces);
}

struct MetaContext {
  Span moov;
  const Bytes& ilst;
  const Bytes& hdlr;
  ShortReads& short_reads;
};

Bytes mp4_rebuild_meta(const MetaContext& ctx, const std::optional<AtomSpan>& meta) {
  if (!meta) {
    static const Bytes zero4{0, 0, 0, 0};
    return mp4_atom("meta", {zero4, ctx.hdlr, ctx.ilst});
  }
  ChildRule mp4_drop_old_items = [](const ChildAtom& c) {
    ChildAction a;
    if (c.atom_type == "ilst" || c.atom_type == "free") a.kind = ChildAction::Kind::Drop;
    return a;
  };
  return mp4_rebuild_path(ctx.moov, "meta", *meta, mp4_drop_old_items, {ctx.ilst}, ctx.short_reads);
}

bool is_offset_container(std::string_view t) {
  static constexpr std::string_view c[] = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts", "dinf"};
  for (auto x : c)
    if (x == t) return true;
  return false;
}

void collect_tables(Span bytes, const AtomSpan& span, std::vector<ChunkOffsetTable>& out, int depth,
                    ShortReads& short_reads) {
  if (depth > 32) return;
  for (const auto& child : short_reads.take(atom_children(bytes, span))) {
    if (is_offset_container(child.atom_type)) {
      collect_tables(bytes, child.span, out, depth + 1, short_reads);
    } else if (child.atom_type == "stco" || child.atom_type == "co64") {
      ByteReader read(bytes);
      ChunkOffsetTable t;
      t.entries_at = child.span.content + 8;
      t.is_co64 = child.atom_type == "co64";
      t.count = read.u32_be(child.span.content + 4);
      short_reads.add(read.cut_short());
      out.push_back(t);
    }
  }
}

// True when the children of `span` cover it to its end (but for a tail too short to
// be an atom). A child that claims to run past its parent hides every child after
// it, and a rebuild from the children that can be walked would drop them unseen.
bool walks_whole(Span buf, const AtomSpan& span, ShortReads& short_reads) {
  std::uint64_t pos = span.is_meta ? sat_add_u64(span.content, 4) : span.content;
  for (const auto& child : short_reads.take(atom_children(buf, span))) pos = child.span.end;
  const std::uint64_t end = std::min<std::uint64_t>(span.end, buf.size());
  return pos >= end || end - pos < 8;
}

// The helpers of one plan below note in the plan's ShortReads whether the walks they
// make came up short.

// Whether an "rtng" item marks the track explicit (1, or 4 as some taggers write).
bool rates_explicit(Span moov, const ChildAtom& item, ShortReads& short_reads) {
  const std::optional<ItemData> data = short_reads.take(item_data(moov, item.span));
  return data && !data->value.empty() && (data->value[0] == 1 || data->value[0] == 4);
}

// The "covr" item whose first image the reader takes as the cover: the last one whose
// first image holds bytes. Its position in the moov, none when no item shows a cover.
std::optional<std::uint64_t> cover_item(Span moov, const std::vector<ChildAtom>& items, ShortReads& short_reads) {
  std::optional<std::uint64_t> at;
  for (const auto& child : items) {
    if (child.atom_type != "covr") continue;
    const std::optional<ItemData> data = short_reads.take(item_data(moov, child.span));
    if (data && !data->value.empty()) at = child.span.start;
  }
  return at;
}

bool same_cover(const std::optional<CoverArt>& a, const std::optional<CoverArt>& b) {
  return a.has_value() == b.has_value() && (!a || a->data == b->data);
}

Bytes cover_data(const CoverArt& cover) { return data_atom(cover.mime == "image/png" ? 14 : 13, cover.data); }

// The items of the new "ilst": the old ones the save keeps, as their exact bytes and
// in their order, then the new items of the managed fields, then the "covr" items
// (last, where a save puts a new one, so that a second save gives the same bytes). Of
// the managed items, two kinds stay when their meaning does not change:
// - the cover: when the wanted cover is the one the song shows, every "covr" item
//   stays; when it changes, only the image that showed it gives way (further images of
//   that item, a back cover say, stay in their order after the new one); with no
//   cover wanted, every "covr" item goes;
// - "rtng": a rating that does not mark the track explicit (2 marks a clean version,
//   as stores ask for one) stays while the track is not explicit; marked explicit,
//   the track gets "rtng" 1 instead.
Result<Bytes> build_ilst(const ParsedFile& song, const FileLayout::Mp4& layout, const TagSet& t,
                         ShortReads& short_reads) {
  Span moov(layout.moov_bytes);
  const bool cover_changes = !same_cover(t.cover, song.tags.cover);
  std::vector<Bytes> items;
  std::vector<Bytes> covers;
  std::optional<std::uint64_t> shows_cover;  // the item that shows the cover now
  if (layout.ilst) {
    const std::vector<ChildAtom> old = short_reads.take(atom_children(moov, *layout.ilst));
    shows_cover = cover_item(moov, old, short_reads);
    for (const auto& child : old) {
      if (child.atom_type == "covr") {
        if (cover_changes && !t.cover) continue;
        if (!cover_changes || child.span.start != shows_cover) {
          const auto b = span_bytes(moov, child.span);
          covers.emplace_back(b.begin(), b.end());
          continue;
        }
        if (!walks_whole(moov, child.span, short_reads)) return err(std::string(cut_short_message));
        const std::optional<ItemData> image = short_reads.take(item_data(moov, child.span));
        ChildRule replace_image = [&](const ChildAtom& c) {
          ChildAction a;
          if (image && c.span.start == image->atom.start) {
            a.kind = ChildAction::Kind::Replace;
            a.bytes = cover_data(*t.cover);
          }
          return a;
        };
        covers.push_back(mp4_rebuild_path(moov, "covr", child.span, replace_image, {}, short_reads));
        continue;
      }
      const bool kept_rating = child.atom_type == "rtng" && !t.explicit_ && !rates_explicit(moov, child, short_reads);
      if (managed_item(child.atom_type) && !kept_rating) continue;
      if (child.atom_type == "----" &&
          managed_freeform(unicode_upper(short_reads.take(freeform_name(moov, child.span)))))
        continue;
      auto b = span_bytes(moov, child.span);
      items.emplace_back(b.begin(), b.end());
    }
  }
  auto text = [&](std::string_view type, const std::string& v) {
    if (!v.empty()) items.push_back(item(type, 1, bytes_of(v)));
  };
  text("\u00a9nam", t.title);
  text("\u00a9ART", t.artist);
  text("aART", t.albumArtist);
  text("\u00a9alb", t.album);
  text("\u00a9day", t.year);
  text("\u00a9gen", t.genre);
  text("\u00a9wrt", t.writers);
  text("cprt", stored_copyright(t.copyright));
  // Numbers as 16-bit pairs after two zero bytes; "trkn" ends with two more.
  if (t.trackNo != 0)
    items.push_back(item("trkn", 0, ByteWriter().u16_be(0).u16_be(t.trackNo).u16_be(t.trackTotal).u16_be(0).view()));
  if (t.discNo != 0)
    items.push_back(item("disk", 0, ByteWriter().u16_be(0).u16_be(t.discNo).u16_be(t.discTotal).view()));
  if (t.explicit_) items.push_back(item("rtng", 21, Bytes{1}));
  auto freeform = [&](std::string_view name, const std::string& v) {
    if (!v.empty()) items.push_back(freeform_item(name, v));
  };
  freeform("ISRC", t.isrc);
  freeform("PRODUCER", t.producers);
  freeform("LABEL", t.label);
  freeform("BARCODE", t.upc);
  freeform("FEATURING", t.feat);
  // A new cover where no item showed one before.
  if (t.cover && cover_changes && !shows_cover) covers.push_back(mp4_atom("covr", {cover_data(*t.cover)}));
  std::vector<Span> pieces(items.begin(), items.end());
  pieces.insert(pieces.end(), covers.begin(), covers.end());
  return mp4_atom("ilst", pieces);
}

}  // namespace

Bytes mp4_atom(std::string_view atom_type, const std::vector<Span>& pieces) {
  std::uint64_t total = 8;
  for (const auto& p : pieces) total += p.size();
  ByteWriter out;
  out.reserve(total).u32_be(total).fourcc(atom_type);
  for (const auto& p : pieces) out.bytes(p);
  return out.take();
}

Partial<std::vector<ChunkOffsetTable>> mp4_chunk_offset_tables(Span bytes, const AtomSpan& span) {
  ShortReads short_reads;
  std::vector<ChunkOffsetTable> out;
  collect_tables(bytes, span, out, 0, short_reads);
  return {std::move(out), short_reads.any()};
}

Partial<std::vector<ChunkPosition>> mp4_chunk_offsets(const ParsedFile& song) {
  Partial<std::vector<ChunkPosition>> out;
  const auto* layout = std::get_if<FileLayout::Mp4>(&song.layout.variant);
  if (!layout) return out;
  Span moov(layout->moov_bytes);
  ShortReads short_reads;
  ByteReader read(moov);
  for (const auto& t : short_reads.take(mp4_chunk_offset_tables(moov, layout->moov_root))) {
    const std::uint64_t width = t.is_co64 ? 8 : 4;
    for (std::uint64_t i = 0; i < t.count; ++i) {
      std::uint64_t at = t.entries_at + i * width;
      std::uint64_t v = t.is_co64 ? read.u64_be(at) : read.u32_be(at);
      if (!fits(moov.size(), at, width)) break;  // cut short; the rest is out too
      ChunkPosition pos{std::numeric_limits<std::uint64_t>::max(), v};
      for (std::size_t r = 0; r < song.audio.size(); ++r) {
        const auto& a = song.audio[r];
        if (v >= a.offset && v - a.offset < a.length) {
          pos = ChunkPosition{r, v - a.offset};
          break;
        }
      }
      out.value.push_back(pos);
    }
  }
  out.cut_short = short_reads.any() || read.cut_short();
  return out;
}

PlanResult plan_m4a(const ParsedFile& song, const TagSet& wanted) {
  const auto* layout = std::get_if<FileLayout::Mp4>(&song.layout.variant);
  if (!layout) return err(std::string("this file is not laid out as an M4A file"));
  Span moov(layout->moov_bytes);
  ShortReads short_reads;

  const Bytes ilst = TRY(build_ilst(song, *layout, wanted, short_reads));
  const Bytes hdlr = build_hdlr();
  MetaContext ctx{moov, ilst, hdlr, short_reads};

  std::optional<AtomSpan> udta = short_reads.take(first_child(moov, layout->moov_root, "udta"));
  std::optional<AtomSpan> old_meta = udta ? short_reads.take(first_child(moov, *udta, "meta")) : std::nullopt;
  // The containers rebuilt here must be walked whole, or the rebuild would lose atoms.
  if (!walks_whole(moov, layout->moov_root, short_reads) || (udta && !walks_whole(moov, *udta, short_reads)) ||
      (old_meta && !walks_whole(moov, *old_meta, short_reads)))
    return err(std::string(cut_short_message));
  std::vector<Bytes> moov_extra;
  Bytes new_udta;
  ChildRule mp4_replace_meta_child = [&](const ChildAtom& c) {
    ChildAction a;
    if (c.atom_type == "meta") {
      a.kind = ChildAction::Kind::Replace;
      a.bytes = mp4_rebuild_meta(ctx, c.span);
    }
    return a;
  };
  if (udta) {
    bool has_meta = old_meta.has_value();
    std::vector<Bytes> extra;
    if (!has_meta) extra.push_back(mp4_rebuild_meta(ctx, std::nullopt));
    new_udta = mp4_rebuild_path(moov, "udta", *udta, mp4_replace_meta_child, extra, short_reads);
  } else {
    moov_extra.push_back(mp4_atom("udta", {mp4_rebuild_meta(ctx, std::nullopt)}));
  }
  bool udta_replaced = false;
  ChildRule mp4_replace_udta_child = [&](const ChildAtom& c) {
    ChildAction a;
    // Only the first udta is the one rebuilt; moov holds one in practice.
    if (c.atom_type == "udta" && udta && !udta_replaced && c.span.start == udta->start) {
      a.kind = ChildAction::Kind::Replace;
      a.bytes = new_udta;
      udta_replaced = true;
    }
    return a;
  };
  Bytes new_moov =
      mp4_rebuild_path(moov, "moov", layout->moov_root, mp4_replace_udta_child, moov_extra, short_reads);

  if (layout->moov.header_len != 8)
    return err(with_product_name("{} can\u2019t save into this M4A file (its moov is over 4 GB)"));
  if (new_moov.size() > 0xFFFFFFFFull)
    return err(with_product_name("{} can\u2019t save into this M4A file (its moov would pass 4 GB)"));

  const std::int64_t old_size = static_cast<std::int64_t>(layout->moov.size);
  const std::int64_t delta = static_cast<std::int64_t>(new_moov.size()) - old_size;
  auto limit = add_u64(layout->moov.offset, layout->moov.size);
  if (!limit) return err(std::string(cut_short_message));
  if (delta != 0) {
    AtomSpan root{0, new_moov.size(), 8, false};
    for (const auto& t : short_reads.take(mp4_chunk_offset_tables(new_moov, root))) {
      const std::uint64_t width = t.is_co64 ? 8 : 4;
      for (std::uint64_t i = 0; i < t.count; ++i) {
        std::uint64_t at = t.entries_at + i * width;
        if (!fits(new_moov.size(), at, width)) {
          short_reads.add(true);
          break;
        }
        std::uint8_t* p = new_moov.data() + at;
        std::uint64_t v = t.is_co64 ? load_u64_be(p) : load_u32_be(p);
        if (v < *limit) continue;
        std::uint64_t nv;
        if (delta >= 0) {
          auto s = add_u64(v, static_cast<std::uint64_t>(delta));
          if (!s) return err(std::string("this M4A file is too big to retag"));
          nv = *s;
        } else {
          nv = v - static_cast<std::uint64_t>(-delta);  // v ≥ limit > the old moov's size
        }
        if (!t.is_co64 && nv > 0xFFFFFFFFull) return err(std::string("this M4A file is too big to retag"));
        store_be(p, nv, static_cast<int>(width));
      }
    }
  }

  // Every chunk must lie in the audio that is copied and checked: a chunk elsewhere
  // (in atoms the walk did not read as audio, or past them) would not be verified.
  for (const ChunkPosition& p : short_reads.take(mp4_chunk_offsets(song)))
    if (p.range == std::numeric_limits<std::uint64_t>::max()) return err(std::string(cut_short_message));

  WritePlan plan;
  bool moov_done = false;
  for (const auto& a : layout->atoms) {
    if (a.atom_type == "moov" && !moov_done && a.offset == layout->moov.offset) {
      plan.push_back(WritePiece::of_bytes(std::move(new_moov)));
      moov_done = true;
    } else {
      plan.push_back(WritePiece::of_range(a.offset, a.size));
    }
  }
  // Bytes the atom walk could not read are not dropped. No chunk lies in them (see
  // above), so the moov's change of size moving them is no loss.
  if (layout->tail.length > 0) plan.push_back(WritePiece::of_range(layout->tail.offset, layout->tail.length));
  if (short_reads.any()) return err(std::string(cut_short_message));
  return plan;
}

}  // namespace zavrin
