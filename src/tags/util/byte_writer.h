#pragma once
// Writing bytes, the counterpart of the endian readers of io.h: every format writer
// (ID3v2 frames, FLAC blocks, MP4 atoms, RIFF and AIFF chunks) lays out its numbers,
// ids and texts with these, so no writer spells out the bytes of a number itself.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin {

using Bytes = std::vector<std::uint8_t>;

enum class ByteOrder : std::uint8_t { Big, Little };

// Appends to a byte buffer, its own or one it is given, each call returning the writer
// so that a header reads as one line: ByteWriter().fourcc("RIFF").u32_le(n).fourcc("WAVE").
// Numbers are cut to their width (their low bytes are written).
class ByteWriter {
 public:
  ByteWriter() = default;                             // into a buffer of its own: take() gives it
  explicit ByteWriter(Bytes& into) : out_(&into) {}  // appends to `into`
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  ByteWriter& reserve(std::size_t n) {
    out_->reserve(out_->size() + n);
    return *this;
  }
  ByteWriter& u8(std::uint8_t v) {
    out_->push_back(v);
    return *this;
  }
  ByteWriter& u16_be(std::uint64_t v) { return be(v, 2); }
  ByteWriter& u24_be(std::uint64_t v) { return be(v, 3); }
  ByteWriter& u32_be(std::uint64_t v) { return be(v, 4); }
  ByteWriter& u64_be(std::uint64_t v) { return be(v, 8); }
  ByteWriter& u32_le(std::uint64_t v) {
    for (int shift = 0; shift < 32; shift += 8) out_->push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  ByteWriter& u32(std::uint64_t v, ByteOrder order) { return order == ByteOrder::Little ? u32_le(v) : u32_be(v); }
  // The 28-bit value as four 7-bit bytes, most significant first (an ID3v2 tag size).
  ByteWriter& syncsafe_u28(std::uint32_t v) {
    for (int shift = 21; shift >= 0; shift -= 7) out_->push_back(static_cast<std::uint8_t>((v >> shift) & 0x7F));
    return *this;
  }
  ByteWriter& bytes(std::span<const std::uint8_t> b) {
    out_->insert(out_->end(), b.begin(), b.end());
    return *this;
  }
  // The text's bytes as they are (UTF-8, or marks such as "fLaC").
  ByteWriter& text(std::string_view t) {
    out_->insert(out_->end(), t.begin(), t.end());
    return *this;
  }
  // A four-byte id (frame id, atom type, chunk id) from its text as latin1_bytes gives
  // it, cut to four bytes or filled up with `fill`.
  ByteWriter& fourcc(std::string_view id, std::uint8_t fill = ' ');
  ByteWriter& zeros(std::size_t n) {
    out_->insert(out_->end(), n, 0);
    return *this;
  }

  std::size_t size() const { return out_->size(); }
  const Bytes& view() const { return *out_; }
  // The bytes written, moved out (the writer is empty afterwards).
  Bytes take() { return std::move(*out_); }

 private:
  ByteWriter& be(std::uint64_t v, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out_->push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  Bytes own_;
  Bytes* out_ = &own_;
};

// Overwrites `width` bytes at `at` with `v`, most significant first (a number patched
// in place, such as an MP4 chunk offset).
inline void store_be(std::uint8_t* at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

// ---- texts as bytes ----
// The text (UTF-8) as UTF-16 code units, each reduced to its low byte: exact
// ISO-8859-1 for characters up to U+00FF. For ids, MIME types and other byte texts.
Bytes latin1_bytes(std::string_view text);
// The text as ISO-8859-1 with every character above U+00FF written as "?".
Bytes latin1_or_question(std::string_view text);
// UTF-16 code units (surrogate pairs above U+FFFF), low byte first; no byte-order mark.
Bytes utf16le_bytes(std::string_view text);
// True when every character of the text is U+00FF or below.
bool fits_latin1(std::string_view text);

}  // namespace zavrin
