/*
 * Steps through MP4 atoms in a memory buffer and reads the values that tag items hold. Child
 * lookups go through atom_children, which turns stored sizes into spans bounded by parent and
 * buffer; the other lookups pick a child from that list and read inside it. Spans are offsets, so
 * a call needs the same buffer its span came from. The cut-short flag is passed up with the
 * results.
 */
#include "tags/mp4/atoms.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

std::string atom_type_at(std::span<const std::uint8_t> bytes, std::uint64_t position) {
  if (!fits(bytes.size(), position, 8)) return {};
  return latin1_to_utf8(bytes.subspan(position + 4, 4));
}

Partial<std::vector<ChildAtom>> atom_children(std::span<const std::uint8_t> bytes, const AtomSpan& parent) {
  Partial<std::vector<ChildAtom>> children;
  // A parent span never reaches past the buffer, whatever the caller handed in.
  const std::uint64_t parent_end = std::min<std::uint64_t>(parent.end, bytes.size());
  std::uint64_t pos = parent.content;
  if (parent.is_meta) pos = sat_add_u64(pos, 4);
  while (pos <= parent_end && parent_end - pos >= 8) {
    std::uint64_t size = 0;
    std::uint64_t header = 8;
    const std::uint64_t rest = parent_end - pos;
    if (!fits(bytes.size(), pos, 4)) {
      children.cut_short = true;
      size = rest;
    } else {
      const std::uint32_t stored = load_u32_be(bytes.data() + pos);
      if (stored == 1) {
        if (!fits(bytes.size(), pos + 8, 8)) {
          children.cut_short = true;
          break;
        }
        size = load_u64_be(bytes.data() + pos + 8);
        header = 16;
      } else if (stored == 0) {
        size = rest;
      } else {
        size = stored;
      }
    }
    // A stored size of 2 to 7 stops the walk, as does a 64-bit size below its 16-byte header. A
    // size that passes moves pos on by at least 8, so the loop ends. With 20 bytes left, a claimed
    // 24 ends the list without setting cut_short.
    if (size < 8 || size < header || size > rest) break;
    ChildAtom child;
    child.atom_type = atom_type_at(bytes, pos);
    child.span.start = pos;
    child.span.end = pos + size;
    child.span.content = pos + header;
    child.span.is_meta = child.atom_type == "meta" && meta_has_version(bytes, child.span.content);
    children.value.push_back(std::move(child));
    pos += size;
  }
  return children;
}

bool meta_has_version(std::span<const std::uint8_t> bytes, std::uint64_t content) {
  if (!fits(bytes.size(), content, 8)) return true;
  // Without version bytes, the first child's size is at content and its type at content + 4; with
  // them, content + 4 holds that child's size instead.
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + content + 4), 4) != "hdlr";
}

Partial<std::optional<AtomSpan>> first_child(std::span<const std::uint8_t> bytes, const AtomSpan& parent,
                                             std::string_view atom_type) {
  const auto children = atom_children(bytes, parent);
  for (const ChildAtom& child : children.value) {
    if (child.atom_type == atom_type) return {child.span, children.cut_short};
  }
  return {std::nullopt, children.cut_short};
}

Partial<std::optional<ItemData>> item_data(std::span<const std::uint8_t> bytes, const AtomSpan& item) {
  const auto [data, cut_short] = first_child(bytes, item, "data");
  if (!data) return {std::nullopt, cut_short};
  ByteReader read(bytes);
  ItemData out;
  out.atom = *data;
  // The mask drops the version byte: a stored 0x01000015 gives 21.
  out.type_indicator = read.u32_be(data->content) & 0x00FFFFFFu;
  // A 24-byte atom with an 8-byte header has 16 bytes of content, so value is the last 8. It is a
  // view into bytes and must not outlive them.
  if (data->end <= bytes.size() && data->end >= data->content && data->end - data->content >= 8)
    out.value = bytes.subspan(data->content + 8, data->end - data->content - 8);
  return {out, cut_short || read.cut_short()};
}

Partial<std::string> freeform_name(std::span<const std::uint8_t> bytes, const AtomSpan& item) {
  const auto children = atom_children(bytes, item);
  for (const ChildAtom& child : children.value) {
    if (child.atom_type != "name") continue;
    const AtomSpan& s = child.span;
    // A malformed first name ends the search; later ones are not tried.
    if (s.end > bytes.size() || s.end < s.content || s.end - s.content < 4) return {{}, children.cut_short};
    return {lossy_utf8(bytes.subspan(s.content + 4, s.end - s.content - 4)), children.cut_short};
  }
  return {{}, children.cut_short};
}

}  // namespace zavrin
