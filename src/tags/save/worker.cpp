#include "tags/save/job.h"

namespace zavrin {

// Placeholder until the verified save lands: every song fails, nothing is touched.
void save_worker(SaveJob job, SaveSink sink) {
  SaveFinished done;
  std::uint64_t n = 0;
  for (const auto& item : job.songs) {
    SongSaveResult r;
    r.path = item.path;
    r.message = "saving is not built yet";
    r.ok = false;
    r.error_class = save_class::failed;
    done.results.push_back(std::move(r));
    ++n;
    if (sink.progress) sink.progress(SaveProgress{n, job.songs.size()});
  }
  if (sink.finished) sink.finished(std::move(done));
}

}  // namespace zavrin
