#pragma once
// Writing ID3v2.3 tags: the frames of the old tags that the program does not manage
// (re-encoded where version 2.3 cannot hold their encoding), then new frames made
// from the wanted tags. The bytes themselves come from tags/util/byte_writer.h.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "tags/id3/frames.h"
#include "tags/tagset.h"
#include "tags/util/byte_writer.h"

namespace zavrin {

// Encoding 0 gives latin1_bytes, encoding 1 gives FF FE followed by utf16le_bytes.
Bytes id3_encode_text(std::uint8_t encoding, std::string_view text);
// The encoding that holds every one of the texts: 1 when any has a character above
// U+00FF, else 0.
std::uint8_t id3_encoding_for(std::initializer_list<std::string_view> texts);
// id3_encode_text followed by the encoding's terminator (one or two zero bytes).
Bytes id3_terminated(std::uint8_t encoding, std::string_view text);
// Both texts in one encoding (id3_encoding_for): the first, its terminator, the second.
std::pair<std::uint8_t, Bytes> id3_encode_pair(std::string_view first, std::string_view second);

// A version 2.3 frame: id (cut or zero-filled to 4 bytes), big-endian body length,
// the flag bytes (none but those an encrypted frame keeps), body.
Bytes id3_frame(std::string_view id, std::span<const std::uint8_t> body, std::array<std::uint8_t, 2> flags = {});
Bytes id3_text_frame(std::string_view id, std::string_view text);
Bytes id3_txxx_frame(std::string_view description, std::string_view value);

// Largest frame area an ID3v2 tag header can describe (28 bits).
inline constexpr std::uint64_t id3_max_frames_size = (1ull << 28) - 1;

// The complete ID3v2.3 tag for the wanted (normalised) tags, keeping the old frames
// that are not managed, in version 2.3's form (tags/id3/write.cpp tells which are
// kept how). Fails only when the frames would not fit the 28-bit size.
Result<Bytes> build_id3v2_tag(const TagSet& wanted, const std::vector<Id3Frame>& old_frames);

// The genre as an ID3 reader gives it back after it was written as a TCON text
// (numeric genres such as "17" or "(17)" become their names), applied until it no
// longer changes.
std::string id3_genre_as_read(std::string_view genre);

// The keys of the wanted tags' texts that an ID3 tag cannot hold: a text frame's
// values are separated by U+0000, so a value cannot have one inside.
std::vector<std::string> id3_unstorable_fields(const TagSet& wanted);

}  // namespace zavrin
