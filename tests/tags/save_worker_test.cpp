// The verified save of one song and of a job: what the saved file reads back as, and
// that every failure leaves the song byte for byte as it was, with no temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "platform/save_files.h"
#include "save_fixtures.h"
#include "support/save_job_builder.h"
#include "tags/read.h"
#include "tags/save/job.h"
#include "tags/save/song.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

// Build the job once the songs are on disk: a save compares each song's mark with the file and
// refuses a song whose mark is out of date. Tests then change just the fields they are about.
SaveJob job_for(const std::vector<fs::path>& paths) { return test::full_save_job(paths, mark_now); }

// Reads a song through the ordinary tag reader, so the tests see what any later reading would
// give. An open error is passed on as it is. The path must be one whose format format_of_path can
// tell, since its result is dereferenced unchecked.
Result<ParsedFile, IoError> read_back(const fs::path& p) {
  auto f = open_for_read(p);
  if (!f.ok()) return err(f.error());
  return read_tags(f->file, f->size, *format_of_path(p));
}

// The audio is handed in by the test, which can then compare the saved song with bytes it already
// holds.
struct FormatCase {
  const char* name;
  Bytes (*make)(const Bytes& audio);
};

Bytes make_wav(const Bytes& a) { return simple_wav(a); }
// NAME is AIFF's own title chunk, so the save meets an old title that is not in an ID3 tag.
Bytes make_aiff(const Bytes& a) { return simple_aiff(a, {chunk("NAME", Bytes{'O', 'l', 'd'}, false)}); }
// Block type 4 holds the Vorbis comments and type 1 is padding. ENCODER is a comment the job has
// no value for.
Bytes make_flac(const Bytes& a) {
  return simple_flac(a, {{4, vorbis_body("ref", {"TITLE=Old", "ENCODER=x"})}, {1, Bytes(100, 0)}});
}
// The leading 0 is the ID3 text encoding byte (Latin-1); the frame's text starts after it.
Bytes make_mp3(const Bytes& a) {
  Bytes t2{0};
  put(t2, "Old");
  return simple_mp3(a, id3v23(raw_frame("TIT2", t2)), true);
}
// This song and the next differ just in simple_m4a's flag, so both layouts it makes go through the
// whole test.
Bytes make_m4a_first(const Bytes& a) { return simple_m4a(a, true, text_item("\xA9nam", "Old")); }
Bytes make_m4a_last(const Bytes& a) { return simple_m4a(a, false, text_item("\xA9nam", "Old")); }

// The extension matters, because read_back takes the format from the path. The two M4A songs have
// different names so that a failure's trace tells them apart.
const FormatCase formats[] = {{"song.wav", make_wav},   {"song.aiff", make_aiff},
                              {"song.flac", make_flac}, {"song.mp3", make_mp3},
                              {"a.m4a", make_m4a_first}, {"b.m4a", make_m4a_last}};

// Each format makes one round trip: a song is built around known audio, saved with a full job and
// a cover, then read back. The audio's digest comes from the bytes given to the fixture and not
// from the old file's ranges, so a reader that is wrong about both files in the same way is still
// noticed.
TEST(SaveSong, EveryFormatSavesReadsBackAndKeepsItsAudio) {
  for (const auto& fc : formats) {
    SCOPED_TRACE(fc.name);
    TempDir dir;
    fs::path p = dir / fc.name;
    Bytes audio = noise(40000);
    write_file(p, fc.make(audio));
    // 0640 is not what a new file usually gets (0644 under the common umask), so a replacement
    // that didn't take over the song's permission bits would show below.
    fs::permissions(p, fs::perms(0640));
    // Reading the song before the save proves the fixture itself is readable, so a later read
    // error points to the save.
    auto before = read_back(p);
    ASSERT_TRUE(before.ok()) << before.error().message;
    auto before_digest = sha256_hex(std::span<const std::uint8_t>(audio));

    SaveJob job = job_for({p});
    // The cover comes without a type. Its first four bytes open the PNG signature, from which
    // settle_cover_mime gives the image/png expected below.
    job.cover = CoverArt{"", Bytes{0x89, 0x50, 0x4E, 0x47, 1, 2, 3}};
    settle_cover_mime(job);
    auto r = save_song(job, job.songs[0]);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outcome, SaveOutcome::Saved);
    EXPECT_EQ(r.path, p);
    ASSERT_TRUE(r.mark);
    // The mark must describe the new file, not the one that was read, because the second save
    // below depends on it.
    EXPECT_EQ(*r.mark, mark_now(p));
    EXPECT_EQ(dir.names(), std::vector<std::string>{fc.name});
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms(0640));

    auto after = read_back(p);
    ASSERT_TRUE(after.ok()) << after.error().message;
    // The featured names are part of the title, and a job of one song makes it track 1 of 1.
    // Fields left out here keep their defaults, so a stray value in one of them fails the
    // comparison as well.
    const TagSet expected{.title = "Song 1 (feat. Ada, Bo)",
                          .artist = "Mara Vell",
                          .albumArtist = "Mara Vell",
                          .album = "Night Drive",
                          .year = "2024",
                          .genre = "Electronic",
                          .trackNo = 1,
                          .trackTotal = 1,
                          .discNo = 1,
                          .discTotal = 1,
                          .writers = "W One, W Two",
                          .producers = "P One",
                          .isrc = "USXXX2400001",
                          .label = "Low Tide",
                          .copyright = "2024 Low Tide",
                          .upc = "123456789012",
                          .explicit_ = true,
                          .cover = CoverArt{"image/png", job.cover->data}};
    EXPECT_EQ(normalize_tags(after->tags), expected);

    // The audio bytes of the new file are the old ones.
    auto f = open_for_read(p);
    ASSERT_TRUE(f.ok());
    Bytes got;
    // The audio can lie in several ranges, so they are joined in the reader's order before the
    // digest is taken.
    for (const auto& range : after->audio) {
      auto b = read_at(f->file, f->size, range.offset, range.length);
      ASSERT_TRUE(b.ok());
      put(got, *b);
    }
    // An SSND chunk starts with a 4-byte offset and a 4-byte block size. The reader counts them as
    // audio, but they are not part of the bytes given to make_aiff, so these 8 go before the
    // comparison.
    if (std::string(fc.name) == "song.aiff") got.erase(got.begin(), got.begin() + 8);  // SSND offset fields
    EXPECT_EQ(sha256_hex(std::span<const std::uint8_t>(got)), before_digest);

    // A second save of the same tags gives the same bytes.
    Bytes first = read_file(p);
    // The first save changed the file, so the item needs the new mark; with the old one this save
    // would be refused as Changed.
    job.songs[0].mark = *r.mark;
    auto again = save_song(job, job.songs[0]);
    ASSERT_TRUE(again.ok) << again.message;
    // Equal bytes show that repeated saves settle: no padding piles up, no tag is added twice and
    // no atom or chunk moves.
    EXPECT_EQ(read_file(p), first);
  }
}

// The year and numeric genres are written as the readers keep them, so saves pass.
TEST(SaveSong, LongYearAndNumericGenresReadBack) {
  // In the ID3 genre list 17 is Rock and 13 is Pop. For MP3, WAV and AIFF a number is turned into
  // its name, text after a reference wins over it ("(13)Indie Pop" gives "Indie Pop"), and of two
  // references the last one counts ("(17)(13)" gives "Pop"). FLAC and M4A keep "17" and "(17)" as
  // plain text.
  struct Case {
    const char* file;
    const char* genre;
    const char* read_as;
  } cases[] = {{"a.mp3", "17", "Rock"},          {"b.wav", "(17)", "Rock"},
               {"c.aiff", "(13)Indie Pop", "Indie Pop"}, {"d.flac", "17", "17"},
               {"e.m4a", "(17)", "(17)"},        {"f.mp3", "(17)(13)", "Pop"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    fs::path p = dir / c.file;
    std::string ext = fs::path(c.file).extension().string();
    Bytes audio = noise(3000);
    write_file(p, ext == ".mp3"    ? make_mp3(audio)
                  : ext == ".wav"  ? make_wav(audio)
                  : ext == ".aiff" ? make_aiff(audio)
                  : ext == ".flac" ? make_flac(audio)
                                   : make_m4a_last(audio));
    SaveJob job = job_for({p});
    // The full date goes in and just the year, "2024", comes back. A check that compared the raw
    // job value with what was read would refuse this good save.
    job.year = "2024-05-01";
    job.genre = c.genre;
    auto r = save_song(job, job.songs[0]);
    ASSERT_TRUE(r.ok) << r.message;
    auto back = read_back(p);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->tags.year, "2024");
    EXPECT_EQ(normalize_tags(back->tags).genre, c.read_as);
  }
}

// One fault and the answer the save must give to it. A fault gets both paths and touches the one
// it is about; outcome and message together pin down which check noticed it.
struct Failure {
  const char* what;
  SaveStep step;                                       // after which step the fault happens
  void (*fault)(const fs::path& song, const fs::path& temp);
  SaveOutcome outcome;
  std::string message;
};

// The added byte changes the size, so the change is seen even when the file system's clock is too
// coarse to show a new time.
void grow(const fs::path& song, const fs::path&) { std::ofstream(song, std::ios::app | std::ios::binary) << 'x'; }
// Truncates the file in place, so a save that already has it open runs out of bytes: the 3 MiB
// song of the test below ends at about 1.5 MiB.
void shrink(const fs::path& song, const fs::path&) { fs::resize_file(song, fs::file_size(song) / 2); }
void corrupt_temp(const fs::path&, const fs::path& temp) {
  // Another writer scribbles over the audio of the temporary file before it is checked.
  std::fstream f(temp, std::ios::in | std::ios::out | std::ios::binary);
  // Ten bytes replace ten, so the temporary file keeps its size and just a comparison of the
  // content can find the damage.
  f.seekp(-10, std::ios::end);
  f.write("XXXXXXXXXX", 10);
}
// On POSIX systems a deleted file stays readable through an open handle, so the save has to look
// at the path again to notice.
void remove_song(const fs::path& song, const fs::path&) { fs::remove(song); }
// Another program puts a new file in the song's place by a rename: the same size and
// last-write time, so only the file itself tells it apart.
void replace_song(const fs::path& song, const fs::path&) {
  Bytes b = read_file(song);
  // XOR with a value other than 0 always changes the byte, so the two files are sure to differ.
  b.back() ^= 0x5A;
  fs::path other = song;
  other += ".other";
  write_file(other, b);
  // The time is copied before the rename, while the old song is still there to take it from. With
  // size and time equal, a mark can't tell the two files apart.
  fs::last_write_time(other, fs::last_write_time(song));
  fs::rename(other, song);
}

// Each case runs its fault from the hook, right after the named step. Shrinking changes the song
// too, yet it ends as Failed and not Changed, because the copy itself runs out of bytes.
TEST(SaveSong, EveryFailureLeavesTheSongAsItWasAndNoTemporaryFile) {
  const Failure failures[] = {
      {"changed while saving", SaveStep::TempWritten, grow, SaveOutcome::Changed,
       "the file changed while Zavrin was saving it"},
      {"shrinks during the copy", SaveStep::Planned, shrink, SaveOutcome::Failed, "the original ended early"},
      {"temporary file damaged", SaveStep::TempRead, corrupt_temp, SaveOutcome::Failed,
       "the audio didn\u2019t copy over exactly"},
      {"deleted after it was read", SaveStep::UnchangedSinceRead, remove_song, SaveOutcome::Changed,
       "the song is no longer there"},
      {"deleted before the rename", SaveStep::ChunksInPlace, remove_song, SaveOutcome::Changed,
       "the song is no longer there"},
      {"deleted after the last check", SaveStep::UnchangedWhileSaving, remove_song, SaveOutcome::Changed,
       "the song is no longer there"},
      // Between the last check and the replacement: the song and the new file trade
      // places in one step, and the song traded out is checked once more.
      {"written after the last check", SaveStep::UnchangedWhileSaving, grow, SaveOutcome::Changed,
       "the file changed while Zavrin was saving it"},
      {"replaced after the last check", SaveStep::UnchangedWhileSaving, replace_song, SaveOutcome::Changed,
       "the file changed while Zavrin was saving it"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    TempDir dir;
    fs::path p = dir / "song.wav";
    write_file(p, make_wav(noise(3 << 20)));  // several copy blocks
    SaveJob job = job_for({p});
    Bytes before = read_file(p);
    SaveHooks hooks;
    Bytes after_fault;
    hooks.after_step = [&](SaveStep step, const fs::path& song, const fs::path& temp) {
      if (step == f.step) {
        f.fault(song, temp);
        // Read right after the fault, so the test compares with what the other program left and
        // not with the song as it was first written. A deleted song leaves nothing to read.
        if (fs::exists(song)) after_fault = read_file(song);
      }
    };
    auto r = save_song(job, job.songs[0], &hooks);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.mark);
    EXPECT_EQ(r.outcome, f.outcome);
    EXPECT_EQ(r.message, f.message);
    // The song holds what the other program left there (or is gone when it deleted it).
    if (fs::exists(p)) {
      // In the cases that grow or replace the song after the last check, the new file has already
      // traded places with it, so this also proves that the two were traded back.
      EXPECT_EQ(read_file(p), after_fault);
    }
    // No entry is left when the fault deleted the song, and one otherwise. The names are checked
    // too, so a lone temporary file can't pass for the song.
    EXPECT_TRUE(dir.names().size() <= 1) << dir.names().size();
    for (const auto& n : dir.names()) EXPECT_EQ(n, "song.wav");
  }
}

// What a FLAC save keeps without writing it anew (comments of unchanged fields, the
// ID3 tag in front) reads back like everything else: a good file saves, and a fault
// in the kept bytes is caught.
TEST(SaveSong, KeptCommentsAndTheId3TagInFrontAreCheckedToo) {
  Bytes tpub{0};
  put(tpub, "Old Label");
  auto make = [&] {
    // An ID3v2.3 tag with a label stands in front of the FLAC stream. The comments hold two ARTIST
    // entries and one text without "=", which is no name and value pair but must not stop the
    // save.
    Bytes file = id3v23(raw_frame("TPUB", tpub));
    put(file, simple_flac(noise(5000), {{4, vorbis_body("v", {"ARTIST=Ann", "ARTIST=Bo", "JUSTTEXT", "TITLE=Old"})}}));
    return file;
  };
  // Bytes of the temporary file swapped for others of the same length.
  auto swap_in_temp = [](std::string from, std::string to) {
    // The strings are captured by copy because the returned hook outlives this call's parameters.
    return [from, to](SaveStep step, const fs::path&, const fs::path& temp) {
      // Acts before the temporary file is read back, so the save's own check is what meets the
      // damage.
      if (step != SaveStep::TempWritten) return;
      Bytes t = read_file(temp);
      auto at = std::search(t.begin(), t.end(), from.begin(), from.end());
      // A failed ASSERT leaves just this hook, not the test; the save then goes on with an
      // undamaged file and the message comparison fails as well.
      ASSERT_NE(at, t.end()) << from;
      // Both strings must have the same length ("LABEL=" and "LABEX=" have 6 bytes each), or the
      // copy would run over the bytes that follow and the stored lengths would no longer fit.
      std::copy(to.begin(), to.end(), at);
      // The temporary file may carry permission bits that keep its owner from writing, so the
      // write bit is added first.
      fs::permissions(temp, fs::perms::owner_write, fs::perm_options::add);
      write_file(temp, t);
    };
  };
  struct Case {
    const char* what;
    std::function<void(SaveStep, const fs::path&, const fs::path&)> fault;
    std::string message;
  };
  const Case cases[] = {
      {"a good file", nullptr, ""},
      {"a kept comment damaged", swap_in_temp("ARTIST=Bo", "ARTIST=Xo"), "the new tags didn\u2019t read back (artist)"},
      // Without the empty LABEL comment the tag in front would name the label.
      {"the hiding comment damaged", swap_in_temp("LABEL=", "LABEX="), "the new tags didn\u2019t read back (label)"},
      {"the tag in front damaged", swap_in_temp(std::string("ID3\x03", 4), std::string("ID3\x05", 4)),
       "not a FLAC file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path p = dir / "song.flac";
    write_file(p, make());
    const Bytes before = read_file(p);
    SaveJob job = job_for({p});
    // An empty label is a wish too: the save writes an empty LABEL comment, which hides the "Old
    // Label" of the ID3 tag in front.
    job.label = "";
    // The same value the two ARTIST comments give when joined, so the field is unchanged and both
    // comments are kept as they are.
    job.songs[0].artist = "Ann, Bo";
    SaveHooks hooks;
    // The good file has an empty function here, so the case also covers hooks whose after_step is
    // not set.
    hooks.after_step = c.fault;
    auto r = save_song(job, job.songs[0], &hooks);
    EXPECT_EQ(r.message, c.message);
    if (!r.ok) {
      // The faults touch just the temporary file, so the song must equal its first bytes exactly.
      EXPECT_EQ(read_file(p), before);
      EXPECT_EQ(dir.names(), std::vector<std::string>{"song.flac"});
      continue;
    }
    auto back = read_back(p);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->tags.artist, "Ann, Bo");
    EXPECT_EQ(back->tags.label, "");
  }
}

// The blocks share one song and run in order. check holds before by reference, so a block that
// does save must read it again for the blocks after it.
TEST(SaveSong, RefusalsBeforeAnythingIsWritten) {
  TempDir dir;
  fs::path p = dir / "song.flac";
  write_file(p, make_flac(noise(5000)));
  Bytes before = read_file(p);
  auto check = [&](SaveJob job, SaveOutcome outcome, const std::string& message) {
    bool wrote = false;
    SaveHooks hooks;
    // Depends on the order of SaveStep: TempWritten and the steps after it count as having written
    // something.
    hooks.after_step = [&](SaveStep step, const fs::path&, const fs::path&) { wrote |= step >= SaveStep::TempWritten; };
    auto r = save_song(job, job.songs[0], &hooks);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.outcome, outcome);
    EXPECT_EQ(r.message, message);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(read_file(p), before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"song.flac"});
  };
  {
    SaveJob job = job_for({p});
    job.songs[0].mark.size += 1;
    check(job, SaveOutcome::Changed, "the file changed since Zavrin read it");
  }
  {
    SaveJob job = job_for({p});
    // Marks up to 1 ms apart count as equal, so 1.5 ms is just outside the tolerance.
    job.songs[0].mark.modified_ms += 1.5;
    check(job, SaveOutcome::Changed, "the file changed since Zavrin read it");
  }
  {
    SaveJob job = job_for({p});
    job.songs[0].mark.modified_ms -= 0.5;  // within the tolerance: saves
    auto r = save_song(job, job.songs[0]);
    EXPECT_TRUE(r.ok) << r.message;
    // This save went through and changed the song, so the later refusals are measured against the
    // new bytes.
    before = read_file(p);
  }
  {
    // A rename needs write permission on the folder, not on the song, so without a check of its
    // own the save could replace a read-only song.
    fs::permissions(p, fs::perms(0444));
    SaveJob job = job_for({p});
    check(job, SaveOutcome::Locked, "the song is locked");
    // Unlocks the song again; otherwise the cover case could be refused for the lock instead of
    // the picture's size.
    fs::permissions(p, fs::perms(0644));
  }
  {
    SaveJob job = job_for({p});
    // A FLAC block length has 24 bits, at most 16,777,215 bytes. This picture has 16,777,216, one
    // too many before the block's other fields are even counted.
    job.cover = CoverArt{"image/jpeg", Bytes(16u << 20, 0xAB)};  // 16 MiB
    check(job, SaveOutcome::Failed,
          "the cover is too big for a FLAC file (16 MB or more); choose a smaller picture");
  }
  {
    SaveJob job = job_for({p});
    // The path is changed after the job is built, so the mark still comes from a file that exists.
    job.songs[0].path = dir / "gone.wav";
    auto r = save_song(job, job.songs[0]);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.outcome, SaveOutcome::Changed);
    EXPECT_EQ(r.message, "the song is no longer there");
    EXPECT_EQ(r.path, dir / "gone.wav");
  }
}

TEST(SaveSong, StaleTemporaryFileOfThisProcessIsReplaced) {
  TempDir dir;
  fs::path p = dir / "song.mp3";
  write_file(p, make_mp3(noise(2000)));
  // The save builds the name from the song's canonical path, so the test does too; a temporary
  // folder reached through a link would otherwise give a different path. A leftover can have this
  // very name, since process ids are used again.
  fs::path stale = temp_path_for(fs::canonical(p), current_process_id());
  write_file(stale, Bytes{1, 2, 3});
  SaveJob job = job_for({p});
  auto r = save_song(job, job.songs[0]);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"song.mp3"});
}

// A temporary file that stays beside the song is noted; a save with nothing to clear
// notes nothing.
TEST(SaveSong, ATemporaryFileThatCannotBeRemovedIsNoted) {
  for (bool blocked : {false, true}) {
    TempDir dir;
    fs::path p = dir / "song.mp3";
    write_file(p, make_mp3(noise(2000)));
    // Computed before the save so that the obstacle sits exactly where the save wants its
    // temporary file.
    const fs::path temp = temp_path_for(fs::canonical(p), current_process_id());
    if (blocked) fs::create_directories(temp / "inside");  // a folder no unlink removes
    SaveJob job = job_for({p});
    ::testing::internal::CaptureStderr();
    auto r = save_song(job, job.songs[0]);
    // Ends the capture. It has to happen in every round, since gtest allows one stderr capture at
    // a time.
    const std::string noted = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.ok, !blocked) << r.message;
    // Checks both ways: the note must be there when the path is blocked and missing when it is
    // not. The reason after the last colon is not compared.
    EXPECT_EQ(noted.find("save: couldn\u2019t remove " + temp.string() + ": ") != std::string::npos, blocked) << noted;
  }
}

TEST(SaveSong, SavesThroughALinkIntoTheFileItNames) {
  TempDir dir;
  fs::path real = dir / "real.wav";
  write_file(real, make_wav(noise(2000)));
  fs::create_symlink(real, dir / "link.wav");
  SaveJob job = job_for({dir / "link.wav"});
  auto r = save_song(job, job.songs[0]);
  ASSERT_TRUE(r.ok) << r.message;
  // The result names the path the job asked for, not the link's target, so a caller can match it
  // to its item.
  EXPECT_EQ(r.path, dir / "link.wav");
  // A rename onto the link's own path would have put a regular file in its place and left real.wav
  // with the old tags.
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_EQ(normalize_tags(read_back(real)->tags).title, "Song 1 (feat. Ada, Bo)");
}

// The song's name has 240 + 4 = 244 bytes. With a dot in front and the 22 bytes of
// ".zavrin-4294967295.tmp" it would reach 267, so the middle must be cut while the dot and the
// ending stay whole. The id is the largest 32-bit value and so has the most digits, ten.
TEST(SaveSong, TemporaryNameStaysWithin255Bytes) {
  std::string longname;
  for (int i = 0; i < 120; ++i) longname += "\u00e9";  // 240 bytes
  longname += ".wav";
  auto t = temp_path_for(fs::path("/x") / longname, 4294967295u);
  EXPECT_LE(t.filename().string().size(), 255u);
  EXPECT_EQ(t.filename().string().rfind(".", 0), 0u);
  EXPECT_TRUE(t.filename().string().ends_with(".zavrin-4294967295.tmp"));
  // A name that fits is kept in full between the dot and the ending.
  EXPECT_EQ(temp_path_for("/m/Song.wav", 4321), fs::path("/m/.Song.wav.zavrin-4321.tmp"));

  // A song whose full temporary name would be too long still saves.
  TempDir dir;
  fs::path p = dir / longname;
  write_file(p, make_wav(noise(1000)));
  SaveJob job = job_for({p});
  auto r = save_song(job, job.songs[0]);
  EXPECT_TRUE(r.ok) << r.message;
}

// Progress counts songs dealt with, not songs that worked: the second one is refused and the count
// still goes to 2/3. The refusal doesn't stop the third song, and each result stays at its song's
// place in the job.
TEST(SaveJobRun, ProgressAfterEverySongThenOneFinishedInJobOrder) {
  TempDir dir;
  fs::path a = dir / "a.wav", b = dir / "b.mp3", c = dir / "c.flac";
  write_file(a, make_wav(noise(1000)));
  write_file(b, make_mp3(noise(1000)));
  write_file(c, make_flac(noise(1000)));
  SaveJob job = job_for({a, b, c});
  job.songs[1].mark.size = 1;  // the middle one changed since it was read
  std::vector<std::string> events;
  SaveSink sink;
  sink.progress = [&](SaveProgress p) {
    events.push_back(std::to_string(p.saved) + "/" + std::to_string(p.total));
    return false;  // the loop has ended: the worker carries on anyway
  };
  std::vector<SongSaveResult> results;
  sink.finished = [&](SaveFinished f) {
    events.push_back("finished");
    results = std::move(f.results);
    return true;
  };
  // The job is moved away here, so the checks below use the paths a, b and c. They read events and
  // results without a lock or a wait, which needs save_worker to make its calls before it returns.
  save_worker(std::move(job), sink);
  EXPECT_EQ(events, (std::vector<std::string>{"1/3", "2/3", "3/3", "finished"}));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].path, a);
  EXPECT_EQ(results[1].path, b);
  EXPECT_EQ(results[2].path, c);
  EXPECT_TRUE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
  EXPECT_EQ(results[1].outcome, SaveOutcome::Changed);
  EXPECT_TRUE(results[2].ok);
}

TEST(FileMark, FromTimesAndTolerance) {
  // 1,700,000,000 s are 1,700,000,000,000 ms, and 500,000,000 ns add 500 ms.
  EXPECT_DOUBLE_EQ(file_mark_from_times(1700000000, 500000000, 9).modified_ms, 1700000000500.0);
  // A time before 1970 becomes 0 instead of a negative mark.
  EXPECT_EQ(file_mark_from_times(-5, 0, 9).modified_ms, 0.0);
  // Size 10, modified at 1000 ms. Differences of 0.5 and 1.0 ms pass, the second one backwards in
  // time, and 1.5 ms does not. The size has no tolerance: 11 instead of 10 is a change even at the
  // same time.
  FileMark m{10, 1000.0};
  EXPECT_FALSE(file_changed_since(m, FileMark{10, 1000.5}));
  EXPECT_FALSE(file_changed_since(m, FileMark{10, 999.0}));
  EXPECT_TRUE(file_changed_since(m, FileMark{10, 1001.5}));
  EXPECT_TRUE(file_changed_since(m, FileMark{11, 1000.0}));
}

// One item is changed step by step, so values set earlier still count in the later checks. The
// item never gets an artist of its own, so the album artist "Rel" stands in for it.
TEST(WantedTags, FromJobAndItem) {
  SaveJob job;
  job.album_artist = "Rel";
  job.genre = "Pop";
  job.disc_total = 2;
  SongSaveItem item;
  item.title = "Song";
  item.feat = " A, B ";
  // The spaces at both ends must not reach the title.
  item.disc_no = 3;
  item.track_total = 12;
  // Featured names go into the title; no track number means no total either.
  EXPECT_EQ(wanted_tags(job, item), (TagSet{.title = "Song (feat. A, B)",
                                            .artist = "Rel",
                                            .albumArtist = "Rel",
                                            .genre = "Pop",
                                            .discNo = 2,
                                            .discTotal = 2}));
  // Without a title the featured names, still set here, make no title by themselves. Disc 0 of 0
  // becomes disc 1 of 1.
  item.title = "";
  item.disc_no = 0;
  job.disc_total = 0;
  EXPECT_EQ(wanted_tags(job, item),
            (TagSet{.artist = "Rel", .albumArtist = "Rel", .genre = "Pop", .discNo = 1, .discTotal = 1}));
  // A number below 0 counts as none (a disc as the first).
  item.title = "Song";
  item.feat = "";
  item.track_no = -1;
  item.disc_no = -3;
  EXPECT_EQ(wanted_tags(job, item), (TagSet{.title = "Song",
                                            .artist = "Rel",
                                            .albumArtist = "Rel",
                                            .genre = "Pop",
                                            .discNo = 1,
                                            .discTotal = 1}));
  item.track_no = 4;
  // A negative total counts as none even with a valid track number; the result is unsigned, so a
  // plain conversion would give a huge number.
  item.track_total = -2;
  EXPECT_EQ(wanted_tags(job, item).trackTotal, 0u);

  // FF D8 FF is how a JPEG starts. For the second cover, two bytes of the PNG signature are enough
  // to get image/png.
  job.cover = CoverArt{"", Bytes{0xFF, 0xD8, 0xFF}};
  settle_cover_mime(job);
  EXPECT_EQ(job.cover->mime, "image/jpeg");
  job.cover = CoverArt{"", Bytes{0x89, 0x50}};
  settle_cover_mime(job);
  EXPECT_EQ(job.cover->mime, "image/png");
}

}  // namespace
}  // namespace zavrin

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

// Once the song is replaced, a failure to read its new state must not claim that the
// song is unchanged.
TEST(SaveSong, FailureAfterTheRenameSaysTheSongWasSaved) {
  TempDir dir;
  fs::path p = dir / "song.wav";
  write_file(p, simple_wav(noise(1000)));
  SaveJob job;
  SongSaveItem item = item_with_current_mark(p);
  item.title = "New";
  job.songs.push_back(item);
  SaveHooks hooks;
  Bytes saved;
  hooks.after_step = [&](SaveStep step, const fs::path& song, const fs::path&) {
    if (step == SaveStep::Replaced) {
      // The bytes are read before the move, while the song is still at its path, to show later
      // that the moved file is the saved one.
      saved = read_file(song);
      fs::rename(song, dir / "moved.wav");  // another program moves it away at once
    }
  };
  // The replacement can't be taken back at this point, so the result is Failed but the message has
  // to say that the song was saved.
  auto r = save_song(job, item, &hooks);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.outcome, SaveOutcome::Failed);
  EXPECT_EQ(r.message, "the song was saved, but Zavrin couldn\u2019t read its new state (No such file or directory)");
  EXPECT_EQ(read_file(dir / "moved.wav"), saved);  // the saved file itself is kept
  EXPECT_EQ(dir.names(), std::vector<std::string>{"moved.wav"});
}

}  // namespace
}  // namespace zavrin

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

// A temporary M4A whose chunk offsets point elsewhere in the audio is never renamed.
TEST(SaveSong, M4aWhoseChunkOffsetsMovedIsRefused) {
  // The fault leaves the audio and the file's size as they are and moves one offset, so a player
  // would start at the wrong byte though a comparison of the audio alone would pass.
  TempDir dir;
  fs::path p = dir / "song.m4a";
  write_file(p, simple_m4a(noise(4000), false, text_item("\xA9nam", "Old")));
  Bytes before = read_file(p);
  SaveJob job;
  SongSaveItem item = item_with_current_mark(p);
  item.title = "New";
  job.songs.push_back(item);
  SaveHooks hooks;
  hooks.after_step = [&](SaveStep step, const fs::path&, const fs::path& temp) {
    if (step != SaveStep::TempWritten) return;
    Bytes t = read_file(temp);
    const Bytes key{'s', 't', 'c', 'o'};
    auto at = static_cast<std::size_t>(std::search(t.begin(), t.end(), key.begin(), key.end()) - t.begin());
    // From the "s" of stco, 4 bytes skip the type and 8 the version, flags and entry count; 3 more
    // reach the last byte of the first big-endian offset. If that byte is FF it wraps to 00 and
    // the offset drops by 255, which is a move as well.
    t[at + 4 + 8 + 3] += 1;  // the first chunk offset, one byte further
    fs::permissions(temp, fs::perms::owner_write, fs::perm_options::add);
    write_file(temp, t);
  };
  auto r = save_song(job, item, &hooks);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.outcome, SaveOutcome::Failed);
  EXPECT_EQ(r.message, "the audio\u2019s positions moved");
  EXPECT_EQ(read_file(p), before);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"song.m4a"});
}

}  // namespace
}  // namespace zavrin
