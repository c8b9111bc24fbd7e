#pragma once
// Walking MP4 atoms inside an in-memory buffer (the "moov" atom): the reader,
// the M4A writer and the save worker's offset check all step through atoms
// with these, so every one of them bounds sizes the same way.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tags/mp4/mp4_layout.h"
#include "tags/util/io.h"

namespace zavrin {

// The 4 type bytes at `position` + 4 as Latin-1 text; empty when position + 8
// exceeds the buffer.
std::string atom_type_at(std::span<const std::uint8_t> bytes, std::uint64_t position);

// The children of `parent` in order (after 4 version/flag bytes for "meta").
// A child that would end past its parent ends the list; so does a 64-bit size that
// runs past the buffer, and the list then comes back cut short.
Partial<std::vector<ChildAtom>> atom_children(std::span<const std::uint8_t> bytes, const AtomSpan& parent);

// Whether the "meta" atom whose content starts at `content` begins with 4 bytes of
// version and flags. The established readers tell the two forms apart by where the
// first child, the "hdlr", stands: right at the content, the meta has none.
bool meta_has_version(std::span<const std::uint8_t> bytes, std::uint64_t content);

// The first child of `parent` with the given type, if any; cut short when the walk
// of the children was (whether or not the child comes before the cut).
Partial<std::optional<AtomSpan>> first_child(std::span<const std::uint8_t> bytes, const AtomSpan& parent,
                                             std::string_view atom_type);

// The first "data" child of an ilst item: its type indicator (the 3 bytes after its
// version byte) and its value (the bytes after the 8 of type and locale; empty when
// the atom is shorter). None when the item has no "data" child.
struct ItemData {
  AtomSpan atom;
  std::uint32_t type_indicator = 0;
  std::span<const std::uint8_t> value;
};
Partial<std::optional<ItemData>> item_data(std::span<const std::uint8_t> bytes, const AtomSpan& item);

// The text of the first "name" child of a "----" item (UTF-8, invalid
// sequences replaced, not trimmed); empty when there is none or it is malformed.
Partial<std::string> freeform_name(std::span<const std::uint8_t> bytes, const AtomSpan& item);

}  // namespace zavrin
