#pragma once
// libjpeg's errors for the cover's decoder and encoder. The library's default ends
// the process on an error; here an error jumps back to the setjmp of the call that
// is running, which then frees what it holds and returns false. A picture cut short
// counts as an error rather than a grey bottom half; other warnings are kept quiet.
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>

namespace zavrin::cover {

struct JpegErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;  // set by the caller with setjmp before its first library call
};

// The error manager to put in a compress or decompress struct's `err`.
jpeg_error_mgr* jpeg_error_jump(JpegErrorJump& errors);
// Jumps to `jump` of the struct's JpegErrorJump: how the library's errors end, and
// how the caller gives up on a picture the library would take.
[[noreturn]] void jpeg_fail(j_common_ptr info);

}  // namespace zavrin::cover
