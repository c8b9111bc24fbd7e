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

}  // namespace zavrin
