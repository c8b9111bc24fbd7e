#pragma once
// One ID3v2 frame as read, and the text routines that the ID3 reader, the other
// readers and the ID3 writer share.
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
  bool operator==(const Id3Frame&) const = default;
};

// Text of an encoding byte (0 ISO-8859-1, 1 UTF-16 with BOM, 2 UTF-16BE, 3 UTF-8)
// and bytes; undecodable parts become U+FFFD.
std::string decode_id3_text(std::uint8_t encoding, std::span<const std::uint8_t> bytes);

// The values of a text frame's body: decoded, split at U+0000, trimmed, empty dropped.
std::vector<std::string> id3_text_values(std::span<const std::uint8_t> body);

// The values of the first frame with `id`, joined with ", "; empty when none.
std::string id3_text_value(const std::vector<Id3Frame>& frames, std::string_view id);

// A TXXX body as (trimmed description, its values joined with ", ").
std::pair<std::string, std::string> decode_txxx(std::span<const std::uint8_t> body);

// One picture of an APIC frame: reported MIME ("image/png" or "image/jpeg"), the
// picture type byte, and the data.
struct Id3Picture {
  std::string mime;
  std::uint8_t picture_type = 0;
  std::span<const std::uint8_t> data;  // points into the frame's body
};
// Every APIC frame in order.
std::vector<Id3Picture> apic_pictures(const std::vector<Id3Frame>& frames);

// Every 0x00 that directly follows 0xFF removed.
std::vector<std::uint8_t> undo_unsynchronisation(std::span<const std::uint8_t> bytes);

// The 80 ID3v1 genre names, indexed 0–79.
extern const char* const id3v1_genres[80];

}  // namespace zavrin
