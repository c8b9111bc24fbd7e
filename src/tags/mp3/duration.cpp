/*
 * Works out how long an MP3 plays from a window of its bytes. The search steps byte by byte to a
 * frame header that is backed up by another header where the frame ends. It then uses the frame
 * count stored in a Xing, Info or VBRI block, or else divides the remaining audio bytes by that
 * frame's bit rate. The two public functions share this search and differ in whether the end of
 * the window counts as the end of the data.
 */
#include "tags/mp3/duration.h"

#include <cstring>

#include "tags/util/io.h"

namespace zavrin {

namespace {

// Bit rates in kbit/s by index 1–14 (0 and 15 are refused before lookup).
constexpr std::uint16_t mpeg1_l1[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr std::uint16_t mpeg1_l2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr std::uint16_t mpeg1_l3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::uint16_t mpeg2_l1[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr std::uint16_t mpeg2_l23[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Rows are MPEG-1, MPEG-2 and MPEG-2.5; columns follow the header's rate index 0 to 2.
constexpr std::uint32_t rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// The cast comes first so that the product is a double and cannot overflow. 1000 frames of 1152
// samples at 44100 Hz give about 26.12 seconds.
double seconds_of(std::uint64_t frames, const MpegFrame& f) {
  return static_cast<double>(frames) * f.samples_per_frame / f.sample_rate;
}

}  // namespace

// The bytes FF FB 90 00 read as MPEG-1 layer III, 128 kbit/s, 44100 Hz, 1152 samples and no
// padding, so the frame length is 144 * 128000 / 44100 = 417 bytes, rounded down.
std::optional<MpegFrame> parse_mpeg_frame_header(std::span<const std::uint8_t> b, std::uint64_t pos) {
  if (!fits(b.size(), pos, 4)) return std::nullopt;
  const std::uint8_t* h = b.data() + pos;
  // A frame starts with 11 set bits: the whole first byte and the top three bits of the second.
  if (h[0] != 0xFF || h[1] < 0xE0) return std::nullopt;
  const unsigned version_bits = (h[1] >> 3) & 3;
  const unsigned layer_bits = (h[1] >> 1) & 3;
  const unsigned bitrate_index = h[2] >> 4;
  const unsigned rate_index = (h[2] >> 2) & 3;
  // These are reserved or unusable values. Rate index 3 and bit rate index 15 would also read past
  // the ends of the tables.
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return std::nullopt;
  const bool mpeg1 = version_bits == 3;
  const unsigned layer = 4 - layer_bits;
  std::uint32_t kbps;
  if (mpeg1) kbps = layer == 1 ? mpeg1_l1[bitrate_index] : layer == 2 ? mpeg1_l2[bitrate_index] : mpeg1_l3[bitrate_index];
  else kbps = layer == 1 ? mpeg2_l1[bitrate_index] : mpeg2_l23[bitrate_index];
  const std::uint32_t rate = rates[mpeg1 ? 0 : version_bits == 2 ? 1 : 2][rate_index];
  const std::uint32_t spf = layer == 1 ? 384 : (layer == 2 || mpeg1) ? 1152 : 576;
  const std::uint64_t padding = (h[2] >> 1) & 1;
  std::uint64_t len;
  if (layer == 1) len = (12ull * kbps * 1000 / rate + padding) * 4;
  else len = std::uint64_t{spf} / 8 * kbps * 1000 / rate + padding;
  MpegFrame f;
  f.frame_len = len;
  f.bitrate_kbps = kbps;
  f.sample_rate = rate;
  f.samples_per_frame = spf;
  f.mpeg1 = mpeg1;
  f.mono = (h[3] >> 6) == 3;
  return f;
}

namespace {

// The frame search over a window. With `prefix_only` the window is the start of a
// longer one: any step whose outcome could depend on bytes after it gives none.
std::optional<double> search(std::span<const std::uint8_t> w, std::uint64_t audio_length, bool prefix_only) {
  const std::uint64_t n = w.size();
  if (n < 5) return prefix_only ? std::nullopt : std::optional<double>(0);
  for (std::uint64_t i = 0; i + 5 <= n; ++i) {
    auto f = parse_mpeg_frame_header(w, i);
    if (!f) continue;
    const std::uint64_t next = i + f->frame_len;
    // Where the successor's header would reach the end of the window the frame is
    // taken without it; in a prefix that end is not the real one.
    if (prefix_only && (next + 4 >= n || i + 54 > n)) return std::nullopt;
    // Stray bytes in other data can look like a header, so the frame must be followed by a second
    // valid one. Only a full window can accept a frame without it, because a prefix has already
    // returned in that case.
    if (!parse_mpeg_frame_header(w, next) && next + 4 < n) continue;

    // The Xing or Info block comes after the 4 header bytes and the side information, whose size
    // depends on version and channels: 36 bytes into an MPEG-1 stereo frame, 21 into a mono one.
    const std::uint64_t side = f->mpeg1 ? (f->mono ? 17 : 32) : (f->mono ? 9 : 17);
    const std::uint64_t x = i + 4 + side;
    // The lowest flag bit, in the last of the four flag bytes, says that a frame count follows.
    // Without it the search goes on to the estimate below.
    if (fits(n, x, 8) && (std::memcmp(w.data() + x, "Xing", 4) == 0 || std::memcmp(w.data() + x, "Info", 4) == 0) &&
        (w[x + 7] & 1) && fits(n, x + 8, 4))
      return seconds_of(load_u32_be(w.data() + x + 8), *f);
    // VBRI sits at a fixed 36 bytes whatever the channel mode. Its frame count is 14 bytes further
    // on, at 50 to 53, hence the 54.
    if (i + 54 <= n && std::memcmp(w.data() + i + 36, "VBRI", 4) == 0)
      return seconds_of(load_u32_be(w.data() + i + 50), *f);
    // Both values are unsigned, so without this test the subtraction below would wrap to a huge
    // length.
    if (audio_length <= i) return 0;
    // 1000000 bytes at 128 kbit/s give 62.5 seconds. This assumes that the first frame's bit rate
    // holds throughout.
    return static_cast<double>(audio_length - i) * 8.0 / (static_cast<double>(f->bitrate_kbps) * 1000.0);
  }
  return prefix_only ? std::nullopt : std::optional<double>(0);
}

}  // namespace

// Dereferencing needs a value: each path in search that gives none requires prefix_only. When no
// frame is found the result is 0.
double mp3_duration(std::span<const std::uint8_t> w, std::uint64_t audio_length) {
  return *search(w, audio_length, false);
}

// No value means that the prefix cannot settle the answer, which is different from a duration of
// 0.
std::optional<double> mp3_duration_from_prefix(std::span<const std::uint8_t> prefix, std::uint64_t audio_length) {
  return search(prefix, audio_length, true);
}

}  // namespace zavrin
