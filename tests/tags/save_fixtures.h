/*
 * Builds whole WAV, AIFF, FLAC, MP3 and MP4 songs in memory from nested byte vectors, then writes
 * them to disk and pairs them with a save item. Innermost bodies come first, because each wrapper
 * writes its size from the finished body it is given. Byte order and what a size field covers
 * differ by format, so the wrappers are not interchangeable. A song must be on disk before its
 * save item is made, since the item records the mark of the file as it is then.
 */
#pragma once
// Small song files built byte by byte for the save tests, in a temp folder of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "support/save_job_builder.h"
#include "support/temp_dir.h"
#include "tags/save/job.h"

namespace zavrin::save_test {

using Bytes = std::vector<std::uint8_t>;

// A literal goes in without its terminating zero, so four-letter ids take exactly four bytes.
inline void put(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline void put(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void u32le(Bytes& b, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void u32be(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void u16be(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// Noise that stands in for audio: any change to it shows in a digest.
inline Bytes noise(std::size_t n, unsigned seed = 7) {
  // The fixed seed makes the same bytes on every run, so a failing test can be repeated.
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

inline Bytes chunk(std::string_view id, const Bytes& body, bool le) {
  Bytes b;
  put(b, id);
  if (le) u32le(b, static_cast<std::uint32_t>(body.size()));
  else u32be(b, static_cast<std::uint32_t>(body.size()));
  put(b, body);
  // RIFF and AIFF chunks start at even offsets. The pad byte is not counted in the size: a 3-byte
  // body records 3 but takes 12 bytes with its header.
  if (body.size() & 1) b.push_back(0);
  return b;
}

inline Bytes wav_fmt() {
  Bytes f;
  f.insert(f.end(), {1, 0, 2, 0});  // PCM, 2 channels
  u32le(f, 44100);
  // Bytes per second: 2 channels of 2 bytes make the 4-byte frame given next, so 176400.
  u32le(f, 44100 * 4);
  f.insert(f.end(), {4, 0, 16, 0});
  return f;
}

// RIFF WAVE from chunks given whole (id + size + body).
inline Bytes riff(std::string_view magic, std::string_view form, const std::vector<Bytes>& chunks, bool le) {
  Bytes body;
  put(body, form);
  for (const auto& c : chunks) put(body, c);
  Bytes out;
  put(out, magic);
  // The size counts the form type and the chunks, but not the magic or the size field itself.
  if (le) u32le(out, static_cast<std::uint32_t>(body.size()));
  else u32be(out, static_cast<std::uint32_t>(body.size()));
  put(out, body);
  return out;
}

inline Bytes simple_wav(const Bytes& audio, std::vector<Bytes> extra_before_data = {}) {
  std::vector<Bytes> cs{chunk("fmt ", wav_fmt(), true)};
  for (auto& e : extra_before_data) cs.push_back(e);
  cs.push_back(chunk("data", audio, true));
  return riff("RIFF", "WAVE", cs, true);
}

inline Bytes aiff_comm() {
  Bytes c;
  u16be(c, 2);
  u32be(c, 1000);
  u16be(c, 16);
  // 44100 as an 80-bit extended float
  c.insert(c.end(), {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
  return c;
}

inline Bytes simple_aiff(const Bytes& audio, std::vector<Bytes> extra = {}) {
  // SSND starts with two 32-bit fields, offset and block size, both zero here, so the audio begins
  // 8 bytes into the body.
  Bytes ssnd(8, 0);
  put(ssnd, audio);
  std::vector<Bytes> cs{chunk("COMM", aiff_comm(), false)};
  for (auto& e : extra) cs.push_back(e);
  cs.push_back(chunk("SSND", ssnd, false));
  return riff("FORM", "AIFF", cs, false);
}

inline Bytes flac_block(std::uint8_t type, const Bytes& body, bool last) {
  // The top bit of the first byte marks the last block and the low seven hold the type. The size
  // has 24 bits, so a body must stay under 16 MiB.
  Bytes b{static_cast<std::uint8_t>(type | (last ? 0x80 : 0)), static_cast<std::uint8_t>(body.size() >> 16),
          static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
  put(b, body);
  return b;
}

inline Bytes streaminfo() {
  Bytes s(34, 0);
  s[0] = 0x10; s[2] = 0x10;                // block sizes
  // The fields are not byte aligned: 20 bits of rate (0x0AC44), 3 of channels less one (1), 5 of
  // sample bits less one (15). That gives 0A C4 42 F0, the last four bits opening the sample
  // count.
  s[10] = 0x0A; s[11] = 0xC4; s[12] = 0x42;  // 44100 Hz, 2 channels, 16 bits
  s[13] = 0xF0;
  s[17] = 0x64;                            // 100 samples
  return s;
}

// Lengths here are little-endian, unlike the big-endian sizes in the FLAC block header around
// them.
inline Bytes vorbis_body(const std::string& vendor, const std::vector<std::string>& comments) {
  Bytes b;
  u32le(b, static_cast<std::uint32_t>(vendor.size()));
  put(b, vendor);
  u32le(b, static_cast<std::uint32_t>(comments.size()));
  for (const auto& c : comments) {
    u32le(b, static_cast<std::uint32_t>(c.size()));
    put(b, c);
  }
  return b;
}

inline Bytes picture_body(std::uint32_t type, const std::string& mime, const Bytes& data) {
  Bytes b;
  u32be(b, type);
  u32be(b, static_cast<std::uint32_t>(mime.size()));
  put(b, mime);
  u32be(b, 4);
  put(b, "desc");
  for (int i = 0; i < 4; ++i) u32be(b, 0);
  u32be(b, static_cast<std::uint32_t>(data.size()));
  put(b, data);
  return b;
}

// "fLaC", the given blocks (the last one flagged), then audio.
inline Bytes simple_flac(const Bytes& audio, std::vector<std::pair<std::uint8_t, Bytes>> blocks) {
  Bytes b;
  put(b, "fLaC");
  // STREAMINFO must be the first block. With no other blocks given, it also gets the last-block
  // flag.
  blocks.insert(blocks.begin(), {0, streaminfo()});
  for (std::size_t i = 0; i < blocks.size(); ++i)
    put(b, flac_block(blocks[i].first, blocks[i].second, i + 1 == blocks.size()));
  put(b, audio);
  return b;
}

inline Bytes atom(std::string_view type, const Bytes& body) {
  Bytes b;
  // The size includes its own 8-byte header, unlike the chunk sizes above.
  u32be(b, static_cast<std::uint32_t>(body.size() + 8));
  put(b, type);
  put(b, body);
  return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto& p : parts) put(b, p);
  return b;
}

// A moov with one track whose stco lists `offsets`, and an optional udta/meta/ilst.
inline Bytes moov_with(const std::vector<std::uint32_t>& offsets, const Bytes& ilst_items, bool with_udta) {
  Bytes mvhd(100, 0);
  mvhd[15] = 0xE8; mvhd[14] = 0x03;  // time scale 1000
  mvhd[19] = 0x10;                   // length 16 (ms)
  Bytes stco{0, 0, 0, 0};
  u32be(stco, static_cast<std::uint32_t>(offsets.size()));
  for (auto o : offsets) u32be(stco, o);
  Bytes trak = atom("trak", atom("mdia", atom("minf", atom("stbl", atom("stco", stco)))));
  Bytes body = cat({atom("mvhd", mvhd), trak});
  if (with_udta) {
    Bytes hdlr(8, 0);
    put(hdlr, "mdirappl");
    hdlr.resize(hdlr.size() + 9, 0);
    // Version and flags come before the child atoms; without these four bytes a reader would look
    // for hdlr at the wrong place.
    Bytes meta{0, 0, 0, 0};
    put(meta, atom("hdlr", hdlr));
    put(meta, atom("ilst", ilst_items));
    put(meta, atom("free", Bytes(16, 0)));
    put(body, atom("udta", atom("meta", meta)));
  }
  return atom("moov", body);
}

inline Bytes ftyp() {
  Bytes f;
  put(f, "M4A ");
  u32be(f, 0);
  put(f, "M4A isom");
  return atom("ftyp", f);
}

inline Bytes text_item(std::string_view type, std::string_view text) {
  Bytes d{0, 0, 0, 1, 0, 0, 0, 0};
  put(d, text);
  return atom(type, atom("data", d));
}

// ftyp, moov, mdat (moov first) or ftyp, mdat, moov, with chunk offsets that point at
// the starts of the four quarters of the audio.
inline Bytes simple_m4a(const Bytes& audio, bool moov_first, const Bytes& ilst_items = {}, bool with_udta = true) {
  Bytes f = ftyp();
  auto quarters = [&](std::uint32_t mdat_payload) {
    std::vector<std::uint32_t> o;
    // Offsets count from the start of the file. With 600 bytes of audio and a payload at 32, they
    // are 32, 182, 332 and 482.
    for (int i = 0; i < 4; ++i) o.push_back(mdat_payload + static_cast<std::uint32_t>(audio.size() / 4 * i));
    return o;
  };
  if (moov_first) {
    // With moov first, the offsets depend on its size. That size depends on how many offsets there
    // are, not their values, so a trial build with payload 0 measures it.
    Bytes probe = moov_with(quarters(0), ilst_items, with_udta);
    auto payload = static_cast<std::uint32_t>(f.size() + probe.size() + 8);
    return cat({f, moov_with(quarters(payload), ilst_items, with_udta), atom("mdat", audio)});
  }
  auto payload = static_cast<std::uint32_t>(f.size() + 8);
  return cat({f, atom("mdat", audio), moov_with(quarters(payload), ilst_items, with_udta)});
}

// ID3v2.3 tag with the given (already built) frames.
inline Bytes id3v23(const Bytes& frames) {
  Bytes b{'I', 'D', '3', 3, 0, 0};
  auto n = static_cast<std::uint32_t>(frames.size());
  // The tag size holds 7 bits per byte, high bit clear, and leaves out the 10-byte header: 200
  // becomes 0, 0, 1, 72.
  b.insert(b.end(), {static_cast<std::uint8_t>((n >> 21) & 0x7F), static_cast<std::uint8_t>((n >> 14) & 0x7F),
                     static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)});
  put(b, frames);
  return b;
}

inline Bytes raw_frame(std::string_view id, const Bytes& body) {
  Bytes b;
  put(b, id);
  // In version 2.3 a frame size is a plain 32-bit number, unlike the tag size. The body must
  // already hold its text encoding byte.
  u32be(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), {0, 0});
  put(b, body);
  return b;
}

inline Bytes simple_mp3(const Bytes& audio, const Bytes& leading_tags = {}, bool id3v1 = false) {
  Bytes b = leading_tags;
  put(b, audio);
  if (id3v1) {
    Bytes v1(128, 0);
    v1[0] = 'T'; v1[1] = 'A'; v1[2] = 'G';
    put(b, v1);
  }
  return b;
}

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before a
  // mark is taken or the file is read.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                           static_cast<std::streamsize>(b.size()));
}
inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A save item for the song at `p` that carries the song's current mark, as the
// shell records it when the song is read; the song must be there.
inline FileMark mark_now(const std::filesystem::path& p) {
  EXPECT_TRUE(stat_path(p).ok()) << p;
  return test::current_mark(p);
}
// Call this after the last write meant to precede the save; a later change makes the mark stale,
// and the save then reports the song as changed.
inline SongSaveItem item_with_current_mark(const std::filesystem::path& p) {
  SongSaveItem item;
  item.path = p;
  item.mark = mark_now(p);
  return item;
}

using test::TempDir;

}  // namespace zavrin::save_test
