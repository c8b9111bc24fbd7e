#include <algorithm>

#include "tags/save/song.h"
#include "tags/util/text.h"

namespace zavrin {

void settle_cover_mime(SaveJob& job) {
  if (!job.cover || !job.cover->mime.empty()) return;
  const auto& d = job.cover->data;
  job.cover->mime = (d.size() >= 2 && d[0] == 0x89 && d[1] == 0x50) ? "image/png" : "image/jpeg";
}

TagSet wanted_tags(const SaveJob& job, const SongSaveItem& item) {
  TagSet t;
  std::string feat = trim_owned(item.feat);
  if (feat.empty()) {
    t.title = item.title;
  } else if (!item.title.empty()) {
    t.title = item.title + " (feat. " + feat + ")";
  }
  t.artist = item.artist.empty() ? job.album_artist : item.artist;
  t.albumArtist = job.album_artist;
  t.album = job.album;
  t.year = job.year;
  t.genre = item.genre.empty() ? job.genre : item.genre;
  t.writers = item.writers;
  t.producers = item.producers;
  t.isrc = item.isrc;
  t.label = job.label;
  t.copyright = job.copyright;
  t.upc = job.upc;
  // A number below 0 (none an editor makes) counts as none.
  t.trackNo = item.track_no < 0 ? 0u : static_cast<std::uint32_t>(item.track_no);
  t.trackTotal = t.trackNo != 0 && item.track_total > 0 ? static_cast<std::uint32_t>(item.track_total) : 0u;
  t.discTotal = job.disc_total == 0 ? 1 : job.disc_total;
  t.discNo = std::min(item.disc_no <= 1 ? 1u : static_cast<std::uint32_t>(item.disc_no), t.discTotal);
  t.explicit_ = item.explicit_;
  if (job.cover && !job.cover->data.empty()) t.cover = job.cover;
  return t;
}

}  // namespace zavrin
