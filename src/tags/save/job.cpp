/*
 * Decides whether a song file is still the one that was recorded, by comparing size and last-write
 * time, and builds the result for a song whose save broke off from that comparison. It also holds
 * the fixed failure texts, some of which have the product name filled in when called.
 */
#include "tags/save/job.h"

#include <cmath>

#include "platform/files.h"
#include "tags/util/text.h"

namespace zavrin {

FileMark file_mark_from_times(std::int64_t seconds, std::int64_t nanoseconds, std::uint64_t size) {
  FileMark mark;
  mark.size = size;
  if (seconds < 0 || nanoseconds < 0) return mark;  // before 1970 counts as 0
  // Whole seconds and the nanoseconds are each converted to a float first.
  mark.modified_ms = (static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9) * 1000.0;
  return mark;
}

bool file_changed_since(const FileMark& recorded, const FileMark& current) {
  if (recorded.size != current.size) return true;
  // A difference of exactly 1 ms still counts as unchanged.
  return std::fabs(recorded.modified_ms - current.modified_ms) > 1.0;
}

// Looks at the file as it is at the time of the call and compares it with the item's mark. `mark`
// in the result stays absent, as for other failures.
SongSaveResult stopped_song_result(const SongSaveItem& item) {
  SongSaveResult r;
  r.path = item.path;
  r.message = "the save stopped unexpectedly";
  r.ok = false;
  auto now = stat_path(item.path);
  // A file whose state cannot be read counts as changed; this test comes first because `now` has a
  // value only on success.
  const bool changed =
      !now.ok() || file_changed_since(item.mark, file_mark_from_times(now.value().mtime_sec, now.value().mtime_nsec,
                                                                       now.value().size));
  r.outcome = changed ? SaveOutcome::Changed : SaveOutcome::Failed;
  return r;
}

std::string msg_changed_since_read() { return with_product_name("the file changed since {} read it"); }
std::string msg_changed_while_saving() {
  return with_product_name("the file changed while {} was saving it");
}
std::string msg_folder_locked() { return with_product_name("{} can\u2019t write in this folder"); }
std::string msg_song_locked() { return "the song is locked"; }
std::string msg_disk_full() { return "the disk is full"; }
std::string msg_in_use() { return "another app has the file open"; }
std::string msg_song_gone() { return "the song is no longer there"; }
std::string msg_folder_keeps_song() { return "this folder doesn\u2019t allow replacing the song"; }
std::string msg_file_too_large() { return with_product_name("the file is larger than this system lets {} write"); }

}  // namespace zavrin
