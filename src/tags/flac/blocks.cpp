/*
 * Decodes the bodies of FLAC picture and stream information blocks, and chooses which decoded
 * picture serves as the cover. Lengths inside a picture body place its later fields, so the
 * decoder clamps its slices to the body. The prefix test walks the same offsets without building a
 * picture, so the two must change together.
 */
#include "tags/flac/blocks.h"

#include <algorithm>
#include <string>

#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

Partial<FlacPicture> parse_flac_picture_block(std::span<const std::uint8_t> body) {
  const std::uint64_t size = body.size();
  ByteReader read(body);
  FlacPicture picture;
  picture.picture_type = read.u32_be(0);
  const std::uint64_t mime_length = read.u32_be(4);
  // Clamping both ends keeps the slice valid, and empty, when the body has fewer than 8 bytes.
  const std::uint64_t mime_start = std::min<std::uint64_t>(8, size);
  const std::uint64_t mime_end = std::min<std::uint64_t>(8 + mime_length, size);
  const std::string mime = ascii_lower(latin1_to_utf8(body.subspan(mime_start, mime_end - mime_start)));
  picture.mime = mime.find("png") != std::string::npos ? "image/png" : "image/jpeg";
  // Every offset below is a sum of at most three 32-bit lengths and small
  // constants, so 64-bit arithmetic cannot wrap.
  const std::uint64_t description_at = 8 + mime_length;
  const std::uint64_t description_length = read.u32_be(description_at);
  // The 16 skips four 32-bit fields. With a 9-byte MIME type and no description, the description
  // length is at 17, the data length at 37 and the data at 41.
  const std::uint64_t data_length_at = description_at + 4 + description_length + 16;
  const std::uint64_t data_length = read.u32_be(data_length_at);
  const std::uint64_t data_start = std::min<std::uint64_t>(data_length_at + 4, size);
  const std::uint64_t data_end = std::min<std::uint64_t>(data_length_at + 4 + data_length, size);
  picture.data.assign(body.begin() + static_cast<std::ptrdiff_t>(data_start),
                      body.begin() + static_cast<std::ptrdiff_t>(data_end));
  return {std::move(picture), read.cut_short()};
}

bool flac_picture_prefix_decides(std::span<const std::uint8_t> prefix) {
  const std::uint64_t size = prefix.size();
  if (size < 8) return false;
  const std::uint64_t description_at = 8 + std::uint64_t{load_u32_be(prefix.data() + 4)};
  if (!fits(size, description_at, 4)) return false;
  const std::uint64_t data_length_at = description_at + 4 + load_u32_be(prefix.data() + description_at) + 16;
  return data_length_at + 4 < size;
}

std::optional<std::size_t> flac_cover_index(const std::vector<FlacPicture>& pictures,
                                            std::optional<std::size_t> leave_out) {
  std::optional<std::size_t> any;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // An empty leave_out equals no index, so nothing is passed over then.
    if (pictures[i].data.empty() || leave_out == i) continue;
    if (pictures[i].picture_type == 3) return i;
    if (!any) any = i;
  }
  return any;
}

std::optional<double> streaminfo_duration(std::span<const std::uint8_t> body) {
  if (body.size() < 18) return std::nullopt;
  // The rate is 20 bits wide: bytes 0x0A, 0xC4 and a high half of 4 give 0xAC44, or 44100.
  const std::uint32_t rate = (std::uint32_t{body[10]} << 12) | (std::uint32_t{body[11]} << 4) | (body[12] >> 4);
  if (rate == 0) return std::nullopt;
  // The sample count is 36 bits: the low half of byte 13 above bytes 14 to 17, hence the 18-byte
  // minimum.
  const std::uint64_t samples = (std::uint64_t{body[13] & 0x0Fu} << 32) | load_u32_be(body.data() + 14);
  return static_cast<double>(samples) / rate;
}

}  // namespace zavrin
