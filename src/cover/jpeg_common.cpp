#include "cover/jpeg_common.h"

#include <jerror.h>

namespace zavrin::cover {
namespace {

void on_error(j_common_ptr info) {
  // The memory limit is what ends a decode whose coefficients would not fit it (the
  // library has no backing store to fall back on).
  const int code = info->err->msg_code;
  jpeg_fail(info, code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? RawOutcome::TooLarge
                                                                              : RawOutcome::Broken);
}

// The warnings that mean the data is corrupt. The library would go on past them with
// made-up pixels (and, for an inconsistent progression, with scan after useless
// scan); a cover that needs them is shown as no picture instead.
bool corrupt_data(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC:
      return true;
    default:
      return false;
  }
}

void on_message(j_common_ptr info, int level) {
  if (level < 0 && corrupt_data(info->err->msg_code)) jpeg_fail(info, RawOutcome::Broken);
}

void on_progress(j_common_ptr info) {
  const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
  if (progress->cancel && progress->cancel->load(std::memory_order_relaxed)) jpeg_fail(info, RawOutcome::Cancelled);
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > jpeg_max_scans) {
    jpeg_fail(info, RawOutcome::Broken);
  }
}

}  // namespace

jpeg_error_mgr* jpeg_errors_manager(JpegErrors& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = on_error;
  manager->emit_message = on_message;
  return manager;
}

void jpeg_fail(j_common_ptr info, RawOutcome why) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->why = why;
  std::longjmp(errors->jump, 1);
}

void open_jpeg_source(jpeg_decompress_struct& info, JpegProgress& progress, const std::uint8_t* data,
                      std::size_t size, const DecodeControl& control) {
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = static_cast<long>(decode_memory_limit);
  progress.manager.progress_monitor = on_progress;
  progress.cancel = control.cancel;
  info.progress = &progress.manager;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) jpeg_fail(reinterpret_cast<j_common_ptr>(&info), RawOutcome::Broken);
  if (info.image_width == 0 || info.image_height == 0) jpeg_fail(reinterpret_cast<j_common_ptr>(&info), RawOutcome::Broken);
  const std::uint64_t area = static_cast<std::uint64_t>(info.image_width) * info.image_height;
  if (info.image_width > max_side || info.image_height > max_side || area > control.max_pixels) {
    jpeg_fail(reinterpret_cast<j_common_ptr>(&info), RawOutcome::TooLarge);
  }
}

void open_cover_encoder(jpeg_compress_struct& info, std::uint32_t width, std::uint32_t height, int quality,
                        unsigned char** buffer, unsigned long* length) {
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, length);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  for (int c = 0; c < 3; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  info.optimize_coding = FALSE;
}

}  // namespace zavrin::cover
