// M4A (MP4) files: the top-level atoms are walked by their 16-byte headers, the
// first "moov" atom is read whole (kept for the writer) or, without picture bytes,
// around its covers; the duration comes from "mvhd" and the tags from
// moov/udta/meta/ilst. "mdat" is never read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tags/id3/frames.h"
#include "tags/mp4/atoms.h"
#include "tags/mp4/read_moov.h"
#include "tags/read.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

// Below this a moov is read whole whatever the options: its cover cannot be large.
constexpr std::uint64_t light_moov_from = 65536;
// Each thread has its own buffer, so parallel reads cannot overwrite a moov that spans still point
// into.
thread_local std::vector<std::uint8_t> moov_scratch;

constexpr const char* kCutShort = "this M4A file is cut short";
constexpr const char* kNoMoov = "no moov atom: not an M4A {} can read";

// The top-level atoms of the file, by their headers only; `walked_to` is where the
// last atom that could be read ends.
Result<Partial<std::vector<Mp4Atom>>, IoError> walk_top_level(const File& file, std::uint64_t file_size,
                                                              std::uint64_t& walked_to) {
  Partial<std::vector<Mp4Atom>> atoms;
  std::uint64_t offset = 0;
  walked_to = 0;
  while (offset <= file_size && file_size - offset >= 8) {
    // Sixteen bytes cover both header forms, as a 64-bit size sits in bytes 8 to 15. A last atom
    // of 8 to 15 bytes gives a shorter buffer, which only matters if its size is 64-bit.
    const std::vector<std::uint8_t> header = TRY(read_at(file, file_size, offset, 16));
    const std::span<const std::uint8_t> h(header);
    const std::uint64_t rest = file_size - offset;
    Mp4Atom atom;
    atom.offset = offset;
    atom.atom_type = atom_type_at(h, 0);
    // Fewer bytes came back than the file size promised. Taking the whole rest as this atom's size
    // ends the loop, and the flag makes the read fail later.
    if (h.size() < 4) {
      atoms.cut_short = true;
      atom.size = rest;
    } else {
      const std::uint32_t stored = load_u32_be(h.data());
      if (stored == 1) {
        atom.header_len = 16;
        if (h.size() < 16) {
          atoms.cut_short = true;
          // Size 0 is below the header length, so the check after this block ends the walk here.
          atom.size = 0;
        } else {
          atom.size = load_u64_be(h.data() + 8);
        }
      } else if (stored == 0) {
        // A stored size of 0 means the atom runs to the end of the file, so it is the last one.
        atom.size = rest;
      } else {
        atom.size = stored;
      }
    }
    // An impossible size, such as a 64-bit size of 12 under a 16-byte header, would stall or
    // misplace the walk. For "mdat" that means lost audio and an error; for other types the walk
    // stops, `walked_to` stays at this atom's start, and its bytes go into the layout's tail.
    if (atom.size < atom.header_len) {
      if (atom.atom_type == "mdat") return err(read_error(kCutShort));
      break;
    }
    if (atom.size > rest) return err(read_error(kCutShort));
    offset += atom.size;
    walked_to = offset;
    atoms.value.push_back(std::move(atom));
  }
  return atoms;
}

Partial<double> mvhd_duration(std::span<const std::uint8_t> moov, const AtomSpan& root) {
  const auto [mvhd, cut_short] = first_child(moov, root, "mvhd");
  if (!mvhd) return {0, cut_short};
  const std::uint64_t c = mvhd->content;
  ByteReader read(moov);
  const std::uint8_t version = read.u8(c);
  std::uint32_t time_scale = 0;
  std::uint64_t length = 0;
  // Version 1 stores the two dates before these fields in 64 bits instead of 32, which moves the
  // time scale from content + 12 to content + 20, and the length itself is 64-bit.
  if (version == 1) {
    time_scale = read.u32_be(c + 20);
    length = read.u64_be(c + 24);
  } else {
    time_scale = read.u32_be(c + 12);
    length = read.u32_be(c + 16);
  }
  // The length counts time scale units: 441000 at a scale of 44100 is 10 seconds. A zero scale
  // gives 0 rather than a division by zero.
  return {time_scale == 0 ? 0 : static_cast<double>(length) / time_scale, cut_short || read.cut_short()};
}

// The first value that is not blank wins: one that trims to nothing leaves the field open for a
// later item.
void set_once(std::string& field, std::span<const std::uint8_t> value) {
  if (field.empty()) field = lossy_trimmed(value);
}

// With `whole_cover` false, a "covr" value is cut to kept_cover_bytes (the rest was
// not read).
void read_item(std::span<const std::uint8_t> moov, const ChildAtom& item, TagSet& tags, bool whole_cover,
               ShortReads& short_reads) {
  const std::optional<ItemData> data = short_reads.take(item_data(moov, item.span));
  if (!data) return;
  const std::uint32_t type_indicator = data->type_indicator;
  std::span<const std::uint8_t> value = data->value;
  const std::string& key = item.atom_type;
  if (key == "©nam") {
    set_once(tags.title, value);
  } else if (key == "©ART") {
    set_once(tags.artist, value);
  } else if (key == "aART") {
    set_once(tags.albumArtist, value);
  } else if (key == "©alb") {
    set_once(tags.album, value);
  } else if (key == "©day") {
    set_once(tags.year, value);
  } else if (key == "©gen") {
    set_once(tags.genre, value);
  } else if (key == "gnre") {
    // The number is one above the index in the genre table, so 18 picks id3v1_genres[17].
    // Whichever of "gnre" and "©gen" fills the genre first keeps it.
    if (tags.genre.empty() && value.size() >= 2) {
      const std::uint16_t n = load_u16_be(value.data());
      if (n >= 1 && n <= 80) tags.genre = id3v1_genres[n - 1];
    }
  } else if (key == "©wrt") {
    set_once(tags.writers, value);
  } else if (key == "cprt") {
    set_once(tags.copyright, value);
  } else if (key == "trkn" || key == "disk") {
    // Six bytes are needed: the number is in bytes 2 and 3, the total in bytes 4 and 5. 00 00 00
    // 03 00 0C is track 3 of 12. Unlike the text fields, a later item replaces an earlier one.
    if (value.size() > 5) {
      const bool track = key == "trkn";
      (track ? tags.trackNo : tags.discNo) = load_u16_be(value.data() + 2);
      (track ? tags.trackTotal : tags.discTotal) = load_u16_be(value.data() + 4);
    }
  } else if (key == "rtng") {
    tags.explicit_ = !value.empty() && (value[0] == 1 || value[0] == 4);
  } else if (key == "covr") {
    // A picture without bytes is no cover (and leaves an earlier one in place).
    if (value.empty()) return;
    // What follows the kept bytes is left over from earlier use of the scratch buffer and must not
    // reach the cover. The minimum leaves a value of 10 bytes at 10.
    if (!whole_cover) value = value.first(std::min<std::size_t>(value.size(), kept_cover_bytes));
    tags.cover = CoverArt{type_indicator == 14 ? "image/png" : "image/jpeg",
                          std::vector<std::uint8_t>(value.begin(), value.end())};
  } else if (key == "----") {
    // Upper case makes names match however they were written, so "Barcode" fills the UPC field
    // too.
    const std::string name = unicode_upper(short_reads.take(freeform_name(moov, item.span)));
    if (name == "UPC" || name == "BARCODE") {
      set_once(tags.upc, value);
    } else if (name == "ISRC") {
      set_once(tags.isrc, value);
    } else if (name == "LABEL") {
      set_once(tags.label, value);
    } else if (name == "PRODUCER") {
      set_once(tags.producers, value);
    } else if (name == "FEATURING") {
      set_once(tags.feat, value);
    }
  }
}

}  // namespace

// Short reads are only collected on the way and reported at the end, so a more specific error,
// such as a missing moov, reaches the user first.
Result<ParsedFile, IoError> read_m4a(const File& file, std::uint64_t file_size, const ReadOptions& options) {
  if (file_size < 8) return err(read_error(with_product_name(kNoMoov)));
  std::uint64_t walked_to = 0;
  ShortReads short_reads;
  std::vector<Mp4Atom> atoms = short_reads.take(TRY(walk_top_level(file, file_size, walked_to)));

  const Mp4Atom* moov = nullptr;
  bool fragmented = false;
  bool have_mdat = false;
  for (const Mp4Atom& atom : atoms) {
    // The pointer goes into `atoms`, which must not grow while it is in use. Later moov atoms stay
    // in the list but are not parsed.
    if (atom.atom_type == "moov" && !moov) moov = &atom;
    if (atom.atom_type == "moof") fragmented = true;
    if (atom.atom_type == "mdat") have_mdat = true;
  }
  if (!moov) return err(read_error(with_product_name(kNoMoov)));
  if (fragmented) return err(read_error(with_product_name("{} can’t save into fragmented M4A files")));
  if (!have_mdat) return err(read_error("no audio in this M4A file"));

  ParsedFile parsed;
  for (const Mp4Atom& atom : atoms) {
    // The walk has refused sizes below the header length, so the subtraction cannot wrap. An
    // "mdat" at 100 with size 1000 and a 16-byte header gives offset 116, length 984.
    if (atom.atom_type == "mdat") parsed.audio.push_back(ByteRange{atom.offset + atom.header_len, atom.size - atom.header_len});
  }

  FileLayout::Mp4 layout;
  layout.moov = *moov;
  // Without picture bytes, a large moov is read around its covers into a buffer
  // kept by the thread, and the layout keeps no moov bytes.
  std::optional<std::span<const std::uint8_t>> light;
  // A destructor also runs on the error returns below, so a failed read trims the buffer as well.
  struct Trim {
    ~Trim() { trim_scratch(moov_scratch); }
  } trim;  // after the last use of the bytes
  if (!options.picture_bytes && moov->size > light_moov_from) {
    light = TRY(read_moov_without_pictures(file, file_size, *moov, moov_scratch));
  }
  // Also the fallback when the light read returned none.
  if (!light) layout.moov_bytes = TRY(read_at(file, file_size, moov->offset, moov->size));
  const std::span<const std::uint8_t> bytes = light ? *light : std::span<const std::uint8_t>(layout.moov_bytes);
  // Offsets count from the moov's start, not the file's. The end is the number of bytes held, so a
  // short read cannot send the walks past the buffer.
  const AtomSpan root{0, bytes.size(), moov->header_len, false};

  parsed.duration = short_reads.take(mvhd_duration(bytes, root));
  const std::optional<AtomSpan> ilst = short_reads.take(find_ilst(bytes, root));
  if (ilst) {
    for (const ChildAtom& item : short_reads.take(atom_children(bytes, *ilst)))
      read_item(bytes, item, parsed.tags, !light, short_reads);
  }
  // These spans only mean something against `moov_bytes`, which a light read leaves empty.
  if (!light) {
    layout.moov_root = root;
    layout.ilst = ilst;
  }
  parsed.tags.year = first_four_chars(parsed.tags.year);

  layout.atoms = std::move(atoms);
  // With 1005 bytes and the last atom ending at 1000, the tail is the 5 bytes from 1000.
  layout.tail = ByteRange{walked_to, file_size - walked_to};
  parsed.layout.variant = std::move(layout);
  parsed.format = "m4a";
  if (short_reads.any()) return err(read_error(cut_short_message));
  return parsed;
}

}  // namespace zavrin
