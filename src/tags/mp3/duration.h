#pragma once
// MPEG audio frame headers and the MP3 duration (Xing/Info, VBRI, constant bitrate).
#include <cstdint>
#include <optional>
#include <span>

namespace zavrin {

struct MpegFrame {
  std::uint64_t frame_len = 0;  // bytes
  std::uint32_t bitrate_kbps = 0;
  std::uint32_t sample_rate = 0;  // Hz
  std::uint32_t samples_per_frame = 0;
  bool mpeg1 = false;
  bool mono = false;
};

// The frame header at `pos`, when its 4 bytes are there and valid.
std::optional<MpegFrame> parse_mpeg_frame_header(std::span<const std::uint8_t> bytes,
                                                 std::uint64_t pos);

// Seconds of audio, from a window of up to 65,536 bytes read at the audio's start and
// the audio's length; 0 when no frame is recognised.
double mp3_duration(std::span<const std::uint8_t> window, std::uint64_t audio_length);

// The same result from the first bytes of that window alone, when they decide it: the
// frame search may stop early only where the whole window would give the same answer.
// None when the rest of the window is needed. `prefix` must be shorter than the
// whole window would be.
std::optional<double> mp3_duration_from_prefix(std::span<const std::uint8_t> prefix,
                                               std::uint64_t audio_length);

}  // namespace zavrin
