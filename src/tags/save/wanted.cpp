#include <algorithm>

#include "tags/save/song.h"
#include "tags/util/text.h"

namespace zavrin {

void settle_cover_mime(SaveJob& job) {
  if (!job.cover || !job.cover->mime.empty()) return;
  const auto& d = job.cover->data;
  job.cover->mime = (d.size() >= 2 && d[0] == 0x89 && d[1] == 0x50) ? "image/png" : "image/jpeg";
}

namespace {

// Featured names go into the title: "{title} (feat. {names})"; an empty title stays empty.
std::string title_with_feat(const SongSaveItem& item) {
  const std::string feat = trim_owned(item.feat);
  if (feat.empty()) return item.title;
  if (item.title.empty()) return {};
  return item.title + " (feat. " + feat + ")";
}

// A track's number as a tag number: one below 0 (none an editor makes) counts as none.
std::uint32_t tag_number(std::int32_t n) { return n < 0 ? 0u : static_cast<std::uint32_t>(n); }

}  // namespace

TagSet wanted_tags(const SaveJob& job, const SongSaveItem& item) {
  const std::uint32_t track_no = tag_number(item.track_no);
  const std::uint32_t disc_total = job.disc_total == 0 ? 1 : job.disc_total;
  return TagSet{
      .title = title_with_feat(item),
      .artist = item.artist.empty() ? job.album_artist : item.artist,
      .albumArtist = job.album_artist,
      .album = job.album,
      .year = job.year,
      .genre = item.genre.empty() ? job.genre : item.genre,
      .trackNo = track_no,
      .trackTotal = track_no != 0 ? tag_number(item.track_total) : 0u,
      .discNo = std::clamp<std::uint32_t>(tag_number(item.disc_no), 1, disc_total),
      .discTotal = disc_total,
      .writers = item.writers,
      .producers = item.producers,
      .isrc = item.isrc,
      .label = job.label,
      .copyright = job.copyright,
      .upc = job.upc,
      .feat = {},  // featured artists live in the title
      .explicit_ = item.explicit_,
      .cover = job.cover && !job.cover->data.empty() ? job.cover : std::nullopt,
  };
}

}  // namespace zavrin
