#include "app/cover_jobs.h"

#include <algorithm>

#include "app/lifecycle.h"
#include "app/workers.h"
#include "diag/note.h"

namespace zavrin {
namespace {

bool contains(const std::vector<CoverSize>& sizes, const CoverSize& size) {
  return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// Points the work and the pictures at cover `id` drawn at `scale`: another cover
// cancels the jobs out for the old one and forgets its picture; another scale
// forgets the sizes asked for (their results will not be taken).
void aim_work(App& app, std::uint64_t id, double scale) {
  CoverWork& work = app.cover_work;
  if (work.cover_id != id) {
    if (work.cancel) work.cancel->store(true, std::memory_order_relaxed);
    work.cover_id = id;
    work.cancel = std::make_shared<std::atomic<bool>>(false);
    work.image.reset();
    work.decode_out = false;
    work.asked.clear();
  } else if (work.scale != scale) {
    work.asked.clear();
  }
  work.scale = scale;
  aim_cover_pictures(app.ui.covers, id, scale);
}

}  // namespace

void ask_for_covers(App& app, const std::vector<CoverWant>& wants, double scale) {
  CoverWork& work = app.cover_work;
  std::vector<CoverSize> missing;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  for (const CoverWant& want : wants) {
    if (want.cover_id != work.cover_id || scale != work.scale) {
      aim_work(app, want.cover_id, scale);
      missing.clear();
    }
    if (app.ui.covers.refused(want.cover_id) || contains(work.asked, want.size) || contains(missing, want.size)) {
      continue;
    }
    missing.push_back(want.size);
    bytes = want.bytes;
  }
  if (missing.empty() || (work.decode_out && !work.image)) return;

  CoverJob job;
  job.cover_id = work.cover_id;
  job.scale = work.scale;
  job.sizes = missing;
  job.cancel = work.cancel;
  if (work.image) {
    job.image = work.image;
  } else {
    job.bytes = std::move(bytes);
    work.decode_out = true;
    work.decodes += 1;
  }
  work.asked.insert(work.asked.end(), missing.begin(), missing.end());
  start_cover_worker(app.services, std::move(job), app.sender);
}

void take_cover_ready(App& app, CoverMade made) {
  CoverWork& work = app.cover_work;
  if (made.cover_id != work.cover_id) return;  // an older cover's job
  if (made.image && !work.image) work.image = made.image;
  if (made.scale == work.scale) {
    for (const CoverPixmap& p : made.pixmaps) {
      work.asked.erase(std::remove(work.asked.begin(), work.asked.end(), p.size), work.asked.end());
    }
  }
  take_cover_made(app.ui.covers, made);
}

void start_cover_conversion(App& app) {
  CoverWork& work = app.cover_work;
  const Release* r = app.ui.release ? &*app.ui.release : nullptr;
  if (!r || !r->cover || !r->cover->cmyk || !r->cover->bytes || work.conversion_out) return;
  CoverConversion conversion;
  conversion.cover_id = r->cover->cover_id;
  conversion.serial = ++work.conversion_serial;
  conversion.bytes = r->cover->bytes;
  // The new picture comes with the sizes the grey one is drawn at, so the cover
  // turns from grey to colour from one frame to the next.
  const CoverPictures& pictures = app.ui.covers;
  conversion.scale = pictures.scale;
  if (pictures.cover_id == conversion.cover_id) {
    for (const CoverPixmap& p : pictures.pixmaps) conversion.sizes.push_back(CoverSize{p.size.side, false});
  }
  work.conversion_out = true;
  start_conversion_worker(app.services, std::move(conversion), app.sender);
}

void take_cover_converted(App& app, UserEvent::CoverConverted converted) {
  CoverWork& work = app.cover_work;
  if (converted.serial != work.conversion_serial || !work.conversion_out) return;
  work.conversion_out = false;
  Release* r = app.ui.release ? &*app.ui.release : nullptr;
  if (!r || !r->cover || !r->cover->cmyk || r->cover->cover_id != converted.cover_id) return;
  if (converted.failed || !converted.jpeg) {
    note("action failed: cover");
    return;
  }
  r->cover->mime = "image/jpeg";
  r->cover->bytes = converted.jpeg;
  r->cover->cover_id = converted.new_id;
  r->cover->cmyk = false;
  done_becomes_none(app);
  // The new cover was decoded with its conversion: that is its one decode.
  aim_work(app, converted.new_id, work.scale);
  work.decode_out = converted.made.refusal != CoverRefusal::Cancelled;
  work.decodes += 1;
  take_cover_ready(app, std::move(converted.made));
}

void forget_cover_conversion(App& app) { app.cover_work.conversion_out = false; }

}  // namespace zavrin
