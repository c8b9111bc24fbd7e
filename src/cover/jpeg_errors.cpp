/*
 * Routes libjpeg's fatal errors, and its warning of a premature end of data, into one long jump.
 */
#include "cover/jpeg_errors.h"

#include <jerror.h>

namespace zavrin::cover {
namespace {

void on_message(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpeg_fail(info);
}

}  // namespace

jpeg_error_mgr* jpeg_error_jump(JpegErrorJump& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = jpeg_fail;
  manager->emit_message = on_message;
  return manager;
}

// The cast relies on manager being the first member of JpegErrorJump.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1); }

}  // namespace zavrin::cover
