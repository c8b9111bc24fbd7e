#pragma once
// Hand-built ID3v2 tags for the reader tests.
#include <zlib.h>

#include "read_fixture.h"

namespace zavrin::test {

// One frame of a version 3 or 4 tag (version 2: 3-character id, 3-byte size).
inline ByteVec id3_frame(int version, std::string_view id, const ByteVec& body, std::uint8_t format_flags = 0) {
  ByteVec f;
  append(f, id);
  if (version == 2) {
    f.push_back(static_cast<std::uint8_t>(body.size() >> 16));
    f.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    f.push_back(static_cast<std::uint8_t>(body.size()));
  } else {
    if (version == 4) put_syncsafe(f, static_cast<std::uint32_t>(body.size()));
    else put_u32_be(f, static_cast<std::uint32_t>(body.size()));
    f.push_back(0);
    f.push_back(format_flags);
  }
  append(f, body);
  return f;
}

// A text frame body: encoding byte then the bytes as given.
inline ByteVec text_body(std::string_view text, std::uint8_t encoding = 3) {
  ByteVec b{encoding};
  append(b, text);
  return b;
}

inline ByteVec id3_text(int version, std::string_view id, std::string_view text) {
  return id3_frame(version, id, text_body(text));
}

inline ByteVec txxx(int version, std::string_view desc, std::string_view value) {
  ByteVec b{3};
  append(b, desc);
  b.push_back(0);
  append(b, value);
  return id3_frame(version, "TXXX", b);
}

inline ByteVec apic(int version, std::string_view mime, std::uint8_t type, const ByteVec& data) {
  ByteVec b{0};
  append(b, mime);
  b.push_back(0);
  b.push_back(type);
  append(b, "desc");
  b.push_back(0);
  append(b, data);
  return id3_frame(version, "APIC", b);
}

// A whole tag around frames (plus `padding` zero bytes).
inline ByteVec id3_tag(int version, const ByteVec& frames, std::uint8_t flags = 0, std::size_t padding = 0) {
  ByteVec t;
  append(t, "ID3");
  t.push_back(static_cast<std::uint8_t>(version));
  t.push_back(0);
  t.push_back(flags);
  put_syncsafe(t, static_cast<std::uint32_t>(frames.size() + padding));
  append(t, frames);
  t.insert(t.end(), padding, 0);
  return t;
}

inline ByteVec zlib_compress(const ByteVec& data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  ByteVec out(len);
  compress(out.data(), &len, data.data(), static_cast<uLong>(data.size()));
  out.resize(len);
  return out;
}

}  // namespace zavrin::test
