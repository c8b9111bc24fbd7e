/*
 * Lets the user pick a picture file and makes it the open release's cover. The file is read whole,
 * with its size checked before and after and its first bytes looked at; a refusal comes back as
 * the sentence the toast shows. An accepted picture gets a new cover id, and a CMYK JPEG also has
 * its conversion scheduled.
 */
#include <span>

#include "app/file_chooser.h"
#include "app/lifecycle.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "platform/files.h"
#include "tags/util/picture.h"

namespace zavrin {
namespace {

constexpr const char* cant_read = "That picture can’t be read.";
constexpr const char* too_large = "That picture is over 20 MB.";
constexpr const char* not_a_picture = "That isn’t a JPEG or PNG.";
constexpr std::uint32_t convert_delay_ms = 300;

bool starts_like_a_picture(const std::vector<std::uint8_t>& b) {
  if (b.size() < 2) return false;
  // FF D8 opens a JPEG, 89 50 a PNG; the size check above keeps b[1] inside the buffer.
  return (b[0] == 0xFF && b[1] == 0xD8) || (b[0] == 0x89 && b[1] == 0x50);
}

}  // namespace

Result<std::vector<std::uint8_t>> read_cover_file(const std::filesystem::path& path) {
  auto file = File::open_read(path);
  if (!file.ok()) return err(cant_read);
  auto info = file->info();
  if (!info.ok() || !info->regular) return err(cant_read);
  // Checked before the buffer is made, so the limit also bounds the allocation.
  if (info->size > cover_byte_limit) return err(too_large);
  // One byte past the size read: a file that grew past the limit since it was
  // looked at is still refused, and never read further.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info->size) + 1);
  auto n = file->read_at(0, bytes.data(), bytes.size());
  if (!n.ok()) return err(cant_read);
  if (*n > cover_byte_limit) return err(too_large);
  // Drops the spare byte, and more when the read came out shorter than the size said.
  bytes.resize(*n);
  if (!starts_like_a_picture(bytes)) return err(not_a_picture);
  return bytes;
}

void choose_cover(App& app) {
  auto paths = choose_files(app.services, "Choose a cover", false, false, image_extension_list);
  if (!paths || paths->empty()) return;
  auto read = read_cover_file(paths->front());
  if (!read.ok()) {
    show_toast(app, read.error(), false);
    return;
  }
  const std::span<const std::uint8_t> view(read.value());
  ReleaseCover cover;
  cover.cmyk = is_cmyk_jpeg(view);
  cover.cover_id = next_cover_id();
  cover.mime = std::string(picture_mime(view));
  cover.size = picture_size(view);
  // The move empties the read result, so everything taken from `view` is worked out before it.
  cover.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(read.value()));
  if (!app.ui.release) return;
  const bool cmyk = cover.cmyk;
  app.ui.release->cover = std::move(cover);
  done_becomes_none(app);
  if (cmyk) {
    schedule_action(app, convert_delay_ms, ActionKind::ConvertCover);
    show_toast(app, "Cover converted to RGB", false);
  }
}

}  // namespace zavrin
