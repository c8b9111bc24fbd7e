#pragma once
// What the JPEG decoder, encoder and transcoder share of libjpeg: the error manager
// that jumps back (with how the decode ended), the warnings that count as errors,
// the progress monitor that stops a cancelled or endless decode, the decoder's
// limits, and the encoder's settings.
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>

#include "cover/raw.h"

namespace zavrin::cover {

// Shared by every libjpeg object of one call; `jump` is set by that call.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  // Read after the jump, so kept in memory.
  volatile RawOutcome why = RawOutcome::Broken;
};

struct JpegProgress {
  jpeg_progress_mgr manager;
  const std::atomic<bool>* cancel = nullptr;
};

// The error manager of `errors` with its handlers set, for `info.err` before
// anything else is done with a libjpeg object.
jpeg_error_mgr* jpeg_errors_manager(JpegErrors& errors);

// Ends the call with `why` (jumps to errors.jump).
[[noreturn]] void jpeg_fail(j_common_ptr info, RawOutcome why);

// Creates the decompressor over `data`, watches it with `progress`, reads the
// header and checks it against the limits (a picture too large ends the call as
// TooLarge).
void open_jpeg_source(jpeg_decompress_struct& info, JpegProgress& progress, const std::uint8_t* data,
                      std::size_t size, const DecodeControl& control);

// Creates the compressor writing into `*buffer` (malloc'd, grown as needed) with the
// cover encoder's settings: quality `quality`, 4:4:4, the default Huffman tables.
void open_cover_encoder(jpeg_compress_struct& info, std::uint32_t width, std::uint32_t height, int quality,
                        unsigned char** buffer, unsigned long* length);

}  // namespace zavrin::cover
