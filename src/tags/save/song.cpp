#include "tags/save/song.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "diag/note.h"
#include "platform/files.h"
#include "platform/save_files.h"
#include "tags/flac/plan.h"
#include "tags/id3/write.h"
#include "tags/mp3/plan.h"
#include "tags/mp4/plan.h"
#include "tags/read.h"
#include "tags/riff/plan.h"
#include "tags/save/hash.h"
#include "tags/save/pieces.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

FileMark mark_of(const FileInfo& fi) { return file_mark_from_times(fi.mtime_sec, fi.mtime_nsec, fi.size); }

// MP3, WAV and AIFF songs carry their tags in ID3.
bool id3_format(std::string_view format) { return format == "mp3" || format == "wav" || format == "aiff"; }

// The wanted tags as the format keeps them, so that what is written reads back as
// itself: every reader keeps four characters of a year, and an ID3 reader turns
// numeric genres ("17", "(17)") into names.
void as_format_keeps(TagSet& t, std::string_view format) {
  t.year = first_four_chars(t.year);
  if (id3_format(format)) t.genre = id3_genre_as_read(t.genre);
}

PlanResult make_plan(const ParsedFile& song, const TagSet& wanted, const File& file, std::uint64_t size) {
  if (song.format == "mp3") return plan_mp3(song, wanted);
  if (song.format == "wav" || song.format == "aiff") return plan_riff_aiff(song, wanted, file, size);
  if (song.format == "flac") return plan_flac(song, wanted);
  return plan_m4a(song, wanted);
}

// A song that is no longer at its path: gone, not damaged or locked.
bool song_gone(int code) { return code == ENOENT; }

SongSaveResult failure(const SongSaveItem& item, std::string message, SaveOutcome outcome) {
  SongSaveResult r;
  r.path = item.path;
  r.message = std::move(message);
  r.ok = false;
  r.outcome = outcome;
  return r;
}

// The steps from SongOpened on of one song, with the files they open; the caller
// cleans up.
class SongSave {
 public:
  SongSave(const SongSaveItem& item, std::filesystem::path song, std::filesystem::path temp,
           std::string format, TagSet wanted, const SaveHooks* hooks)
      : item_(item), song_path_(std::move(song)), temp_path_(std::move(temp)),
        format_(std::move(format)), wanted_(std::move(wanted)), hooks_(hooks) {}

  SongSaveResult run() {
    auto r = steps();
    if (!r.ok) {
      song_ = std::nullopt;
      temp_ = std::nullopt;
      if (!renamed_) remove_temp(temp_path_);
    }
    return r;
  }

 private:
  void done(SaveStep step) {
    if (hooks_ && hooks_->after_step) hooks_->after_step(step, song_path_, temp_path_);
  }
  SongSaveResult fail(std::string message, SaveOutcome outcome = SaveOutcome::Failed) {
    return failure(item_, std::move(message), outcome);
  }

  SongSaveResult steps() {
    // The song file, open for reading only, and its starting mark.
    auto opened = open_for_read(song_path_);
    if (!opened.ok() && song_gone(opened.error().code)) return fail(msg_song_gone(), SaveOutcome::Changed);
    if (!opened.ok()) return fail(opened.error().message);
    song_.emplace(std::move(opened.value()));
    // The mark as the open handle told it when it was opened.
    const FileMark start = mark_of(song_->info);
    done(SaveStep::SongOpened);

    // The file must be as it was read or last saved.
    if (file_changed_since(item_.mark, start)) return fail(msg_changed_since_read(), SaveOutcome::Changed);
    done(SaveStep::UnchangedSinceRead);

    // A song this user may not write is locked, and so is one without any write bit
    // (root may write it, but its owner made it read-only).
    auto attrs = stat_path(song_path_);
    auto may_write = user_may_write(song_path_);
    if ((!attrs.ok() && song_gone(attrs.error().code)) || (!may_write.ok() && song_gone(may_write.error().code)))
      return fail(msg_song_gone(), SaveOutcome::Changed);
    if (!attrs.ok() || !attrs->writable_by_mode() || !may_write.ok() || !may_write.value())
      return fail(msg_song_locked(), SaveOutcome::Locked);
    const std::uint32_t mode = attrs->mode;
    done(SaveStep::Writable);

    // The song as it stands.
    auto parsed = read_tags(song_->file, song_->size, format_);
    if (!parsed.ok()) return fail(parsed.error().message);
    done(SaveStep::SongRead);

    // The digest of its audio.
    auto before = hash_audio_ranges(song_->file, song_->size, parsed->audio);
    if (!before.ok()) return fail(before.error().message);
    done(SaveStep::AudioHashed);

    // The plan (one whose walks came up short fails as cut short).
    auto plan = make_plan(parsed.value(), wanted_, song_->file, song_->size);
    if (!plan.ok()) return fail(plan.error());
    // Only what the later steps need of the song's reading is kept past here, so a
    // big cover is not held several times over.
    if (format_ == "flac") {
      wanted_.cover = flac_cover_after_save(parsed.value(), wanted_);
      wanted_ = normalize_tags(wanted_);
    }
    std::vector<ChunkPosition> old_positions;
    // Only where the chunks point: the plan has already refused tables cut short.
    if (format_ == "m4a") old_positions = mp4_chunk_offsets(parsed.value()).value;
    parsed = Result<ParsedFile, IoError>(ParsedFile{});
    done(SaveStep::Planned);

    // The temporary file, flushed to disk with the song's permission bits.
    auto written = write_pieces(song_->file, song_->size, plan.value(), temp_path_, mode);
    plan = PlanResult(WritePlan{});  // the plan's bytes are no longer needed
    if (!written.ok()) {
      // Past the file-size limit or the file system's largest file (SIGXFSZ is ignored).
      if (written.error().code == EFBIG) return fail(msg_file_too_large(), SaveOutcome::DiskFull);
      const SaveOutcome outcome = classify_io_error(written.error());
      if (outcome == SaveOutcome::FolderRefused) return fail(msg_folder_locked(), outcome);
      if (outcome == SaveOutcome::DiskFull) return fail(msg_disk_full(), outcome);
      return fail(written.error().message);
    }
    done(SaveStep::TempWritten);

    // The temporary file read back.
    auto reopened = open_for_read(temp_path_);
    if (!reopened.ok()) return fail(reopened.error().message);
    temp_.emplace(std::move(reopened.value()));
    done(SaveStep::TempOpened);
    auto readback = read_tags(temp_->file, temp_->size, format_);
    if (!readback.ok()) return fail(readback.error().message);
    done(SaveStep::TempRead);

    // Every field as wanted.
    auto changed = changed_fields(wanted_, normalize_tags(readback->tags));
    readback->tags = TagSet{};
    if (!changed.empty())
      return fail("the new tags didn\u2019t read back (" + join_keys(changed) + ")");
    done(SaveStep::TagsReadBack);

    // The audio bytes exactly as they were.
    auto after = hash_audio_ranges(temp_->file, temp_->size, readback->audio);
    if (!after.ok()) return fail(after.error().message);
    if (after->sha256 != before->sha256 || after->bytes != before->bytes)
      return fail("the audio didn\u2019t copy over exactly");
    done(SaveStep::AudioCopied);

    // Every M4A chunk offset still points at the same audio byte.
    if (format_ == "m4a" && mp4_chunk_offsets(readback.value()).value != old_positions)
      return fail("the audio\u2019s positions moved");
    done(SaveStep::ChunksInPlace);

    // The song file must not have changed while it was being saved.
    temp_ = std::nullopt;
    auto now = stat_path(song_path_);
    if (!now.ok() && song_gone(now.error().code)) return fail(msg_song_gone(), SaveOutcome::Changed);
    if (!now.ok()) return fail(now.error().message);
    const FileMark current = mark_of(now.value());
    if (current.size != start.size || current.modified_ms != start.modified_ms)
      return fail(msg_changed_while_saving(), SaveOutcome::Changed);
    done(SaveStep::UnchangedWhileSaving);

    // The replacement, checked once more in the same step.
    if (auto refused = replace_song(start)) return std::move(*refused);
    // The replacement is atomic either way; flushing the folder only makes it durable sooner.
    if (auto synced = sync_dir(song_path_.parent_path()); !synced)
      note("save: couldn\u2019t flush the folder of " + song_path_.string() + ": " + synced.error().message);
    done(SaveStep::Replaced);

    // The song's new state.
    auto saved = stat_path(song_path_);
    if (!saved.ok())
      return fail(with_product_name("the song was saved, but {} couldn\u2019t read its new state (") +
                  saved.error().message + ")");
    SongSaveResult r;
    r.mark = mark_of(saved.value());
    r.path = item_.path;
    r.ok = true;
    r.outcome = SaveOutcome::Saved;
    done(SaveStep::NewMarkTaken);
    return r;
  }

  // The temporary file and the song trade places in one step, then the song traded
  // out is checked through the file still open: it must be the file read (same
  // device and inode) with the starting mark. A write or a replacement by another
  // program since UnchangedWhileSaving makes them trade back, so it is not lost. Only where the
  // file system cannot trade places is the temporary file renamed over the song.
  // A failure leaves the song as it was.
  std::optional<SongSaveResult> replace_song(const FileMark& start) {
    auto traded = exchange_paths(temp_path_, song_path_);
    if (!traded.ok() && exchange_unsupported(traded.error())) {
      song_ = std::nullopt;
      auto moved = rename_replace(temp_path_, song_path_);
      if (!moved.ok()) return replace_failure(moved.error());
      renamed_ = true;
      return std::nullopt;
    }
    if (!traded.ok()) return replace_failure(traded.error());
    auto read = song_->file.info();
    auto out = stat_path(temp_path_, false);  // what the song path held until now
    if (read.ok() && out.ok() && out->device == read->device && out->inode == read->inode &&
        mark_of(read.value()) == start) {
      renamed_ = true;
      song_ = std::nullopt;
      remove_temp(temp_path_);  // the old song
      return std::nullopt;
    }
    if (!exchange_paths(temp_path_, song_path_).ok()) {
      // Cannot happen short of the folder changing under us; the other program's
      // file is then kept where it is.
      renamed_ = true;
      return fail(msg_changed_while_saving() + " (its other version is " + temp_path_.filename().string() + ")",
                  SaveOutcome::Changed);
    }
    return fail(msg_changed_while_saving(), SaveOutcome::Changed);
  }

  SongSaveResult replace_failure(const IoError& e) {
    if (e.code == EBUSY || e.code == ETXTBSY) return fail(msg_in_use(), SaveOutcome::InUse);
    // A sticky folder lets only the song's owner replace it.
    if (e.code == EACCES || e.code == EPERM) return fail(msg_folder_keeps_song(), SaveOutcome::FolderRefused);
    if (song_gone(e.code) && !stat_path(song_path_, false).ok()) return fail(msg_song_gone(), SaveOutcome::Changed);
    return fail(e.message);
  }

  const SongSaveItem& item_;
  std::filesystem::path song_path_;
  std::filesystem::path temp_path_;
  std::string format_;
  TagSet wanted_;
  const SaveHooks* hooks_;
  std::optional<OpenSong> song_;
  std::optional<OpenSong> temp_;
  bool renamed_ = false;
};

}  // namespace

SongSaveResult save_song(const SaveJob& job, const SongSaveItem& item, const SaveHooks* hooks) {
  // SaveStep::WantedTags
  TagSet wanted = wanted_tags(job, item);
  // SaveStep::CanonicalPath: the file must exist.
  std::error_code ec;
  std::filesystem::path song = std::filesystem::canonical(item.path, ec);
  if (ec && song_gone(ec.value())) return failure(item, msg_song_gone(), SaveOutcome::Changed);
  if (ec) return failure(item, ec.message(), SaveOutcome::Failed);
  // SaveStep::FormatKey: of the resolved name, else of the name as given.
  auto format = format_of_path(song);
  if (!format) format = format_of_path(item.path);
  if (!format) return failure(item, with_product_name("{} doesn\u2019t read this kind of file"), SaveOutcome::Failed);
  // SaveStep::Normalised, in the form the format keeps. A value the format cannot
  // hold would not read back: the song is refused before anything is written, naming
  // the fields.
  wanted = normalize_tags(wanted);
  as_format_keeps(wanted, *format);
  if (id3_format(*format)) {
    if (const auto keys = id3_unstorable_fields(wanted); !keys.empty())
      return failure(item, "the new tags hold a character an ID3 tag can\u2019t store (" + join_keys(keys) + ")",
                     SaveOutcome::Failed);
  }
  // SaveStep::TempCleared: the temporary path cleared of any file an earlier save
  // left, and the temporary files of saves of this song that were killed.
  std::filesystem::path temp = temp_path_for(song, current_process_id());
  remove_temp(temp);
  remove_stale_temps(song);
  if (hooks && hooks->after_step) hooks->after_step(SaveStep::TempCleared, song, temp);
  return SongSave(item, song, temp, std::string(*format), std::move(wanted), hooks).run();
}

}  // namespace zavrin
