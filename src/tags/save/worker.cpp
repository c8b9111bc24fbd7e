/*
 * Owns its copy of the job and moves it into run_save_job.
 */
#include "tags/save/job.h"
#include "tags/save/song.h"

namespace zavrin {

void save_worker(SaveJob job, SaveSink sink) { run_save_job(std::move(job), sink, nullptr); }

}  // namespace zavrin
