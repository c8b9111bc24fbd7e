#pragma once
// A full save job for tests and benchmarks: the release "Night Drive" by Mara Vell
// with every field set, and one song a path, numbered in order, each with every
// field set but the artist and genre (it takes the release's). It has no cover; a
// test that wants one sets it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/files.h"
#include "tags/save/job.h"

namespace zavrin::test {

// The song's state as the file system gives it now; none for a song it cannot see.
inline FileMark current_mark(const std::filesystem::path& song) {
  auto fi = stat_path(song);
  return fi.ok() ? file_mark_from_times(fi->mtime_sec, fi->mtime_nsec, fi->size) : FileMark{};
}

// `mark_of` gives each song the state recorded when it was read.
inline SaveJob full_save_job(const std::vector<std::filesystem::path>& songs,
                             const std::function<FileMark(const std::filesystem::path&)>& mark_of = current_mark) {
  SaveJob job;
  job.album = "Night Drive";
  job.album_artist = "Mara Vell";
  job.year = "2024";
  job.genre = "Electronic";
  job.label = "Low Tide";
  job.upc = "123456789012";
  job.copyright = "\u2117 2024 Low Tide";
  job.disc_total = 1;
  std::uint32_t n = 0;
  for (const auto& p : songs) {
    SongSaveItem item;
    item.path = p;
    item.mark = mark_of(p);
    item.title = "Song " + std::to_string(++n);
    item.feat = "Ada, Bo";
    item.writers = "W One, W Two";
    item.producers = "P One";
    item.isrc = fmt::format("USXXX24{:05}", n);
    item.track_no = n;
    item.track_total = static_cast<std::uint32_t>(songs.size());
    item.disc_no = 1;
    item.explicit_ = true;
    job.songs.push_back(std::move(item));
  }
  return job;
}

}  // namespace zavrin::test
