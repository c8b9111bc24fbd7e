#pragma once
// One ID3v2 frame as read, and the text routines that the ID3 reader, the other
// readers and the ID3 writer share.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin {

// `id`: four characters A–Z / 0–9 (version 2.2 ids already translated to 2.3 ones).
// `body`: the content after the frame header, with compression, the grouping byte,
// the data-length indicator and frame unsynchronisation already undone.
struct Id3Frame {
  std::string id;
  std::vector<std::uint8_t> body;
  // CHAP and CTOC carry frames of their own, read like the tag's frames (whatever the
  // tag's version) and kept here; `body` then holds only what comes before them (the
  // element id with the chapter's times, or the table's flags and entries).
  std::vector<Id3Frame> embedded;
  // An encrypted frame cannot be read, only kept: `flags` are its two flag bytes as a
  // version 2.3 header holds them, and `body` is everything after its header as a
  // version 2.3 frame lays it out (decompressed size, method byte, group byte, data).
  // Every other frame has no flags, its additions being undone.
  std::array<std::uint8_t, 2> flags{};
  bool encrypted() const { return (flags[1] & 0x40) != 0; }
  bool operator==(const Id3Frame&) const = default;
};

// Text of an encoding byte (0 ISO-8859-1, 1 UTF-16 with BOM, 2 UTF-16BE, 3 UTF-8)
// and bytes; undecodable parts become U+FFFD.
std::string decode_id3_text(std::uint8_t encoding, std::span<const std::uint8_t> bytes);

// The values of a text frame's body: decoded, split at U+0000, trimmed, empty dropped.
std::vector<std::string> id3_text_values(std::span<const std::uint8_t> body);

// The values of the first frame with `id` (encrypted frames are not read), joined
// with ", "; empty when none.
std::string id3_text_value(const std::vector<Id3Frame>& frames, std::string_view id);

// The year: the first four characters of the first non-empty of TDRC, TYER and TORY.
std::string id3_year(const std::vector<Id3Frame>& frames);

// The text that starts at `from` of a frame body and ends at the terminator of
// `encoding` (for UTF-16 the first 00 00 pair counted in pairs from `from`, else the
// first 00), decoded, and where what follows the terminator starts; without a
// terminator the text runs to the body's end.
std::pair<std::string, std::size_t> id3_terminated_text(std::span<const std::uint8_t> body, std::size_t from,
                                                        std::uint8_t encoding);

// A TXXX body as (trimmed description, its values joined with ", ").
std::pair<std::string, std::string> decode_txxx(std::span<const std::uint8_t> body);

// One picture of an APIC frame: reported MIME ("image/png" or "image/jpeg"), the
// picture type byte, and the data.
struct Id3Picture {
  std::string mime;
  std::uint8_t picture_type = 0;
  std::span<const std::uint8_t> data;  // points into the frame's body
};
// Every APIC frame in order (but encrypted ones).
std::vector<Id3Picture> apic_pictures(const std::vector<Id3Frame>& frames);

// Every 0x00 that directly follows 0xFF removed.
std::vector<std::uint8_t> undo_unsynchronisation(std::span<const std::uint8_t> bytes);

// The 80 ID3v1 genre names, indexed 0–79.
extern const char* const id3v1_genres[80];

}  // namespace zavrin
