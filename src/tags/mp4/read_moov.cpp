// Reading a moov atom with holes where its cover bytes are: first the atom headers
// on the way to the covers are walked to find them, then every other byte is read
// into place, and the holes are checked against the atom tree as the reader's own
// walk sees it before anything is trusted.
#include "tags/mp4/read_moov.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tags/mp4/atoms.h"
#include "tags/util/io.h"
#include "tags/util/window.h"

namespace zavrin {

namespace {

thread_local std::vector<std::uint8_t> window_scratch;

using Hole = std::pair<std::uint64_t, std::uint64_t>;  // [first, end) inside the moov

struct Child {
  std::uint64_t start = 0, end = 0, content = 0;
  bool is(const char* type) const { return std::memcmp(kind, type, 4) == 0; }
  char kind[4] = {};
};

// Copies bytes of the atom into `buf` as the walk needs them.
class HeaderWalk {
 public:
  HeaderWalk(const File& file, std::uint64_t file_size, const Mp4Atom& moov, std::uint8_t* buf)
      : window_(file, file_size, moov.offset + moov.size, window_scratch), base_(moov.offset), size_(moov.size),
        buf_(buf) {}

  // The children of the atom whose children start at `first` and which ends at `end`,
  // stepping as atom_children does, up to the first of type `until` when one is
  // given; false when the bytes could not all be read.
  Result<bool, IoError> children(std::uint64_t first, std::uint64_t end, std::vector<Child>& out,
                                 const char* until = nullptr) {
    out.clear();
    std::uint64_t pos = first;
    while (pos <= end && end - pos >= 8) {
      const std::uint64_t want = std::min<std::uint64_t>(16, size_ - pos);
      const auto got = TRY(window_.read(base_ + pos, want));
      if (got.size() < want) return false;
      std::memcpy(buf_ + pos, got.data(), got.size());
      const std::uint64_t rest = end - pos;
      const std::uint32_t stored = load_u32_be(buf_ + pos);
      std::uint64_t size = stored, header = 8;
      if (stored == 1) {
        if (want < 16) break;
        size = load_u64_be(buf_ + pos + 8);
        header = 16;
      } else if (stored == 0) {
        size = rest;
      }
      if (size < 8 || size < header || size > rest) break;
      Child c;
      c.start = pos;
      c.end = pos + size;
      c.content = pos + header;
      std::memcpy(c.kind, buf_ + pos + 4, 4);
      out.push_back(c);
      if (until && c.is(until)) break;
      pos += size;
    }
    return true;
  }

  // The atom as far as it was copied; bytes not copied yet hold what the buffer held.
  std::span<const std::uint8_t> bytes() const { return {buf_, static_cast<std::size_t>(size_)}; }

 private:
  ReadWindow window_;
  std::uint64_t base_, size_;
  std::uint8_t* buf_;
};

// One step of the walk: the first child of a type, if any; `readable` false when
// the bytes could not all be read.
struct Step {
  bool readable = true;
  std::optional<Child> child;
};

Result<Step, IoError> first_of(HeaderWalk& walk, std::uint64_t first, std::uint64_t end, const char* type) {
  std::vector<Child> kids;
  Step step;
  step.readable = TRY(walk.children(first, end, kids, type));
  for (const Child& c : kids)
    if (c.is(type)) {
      step.child = c;
      break;
    }
  return step;
}

// The holes the header walk finds: past the kept bytes of the first "data" of every
// "covr" item of the first udta/meta/ilst. None when the bytes could not be read.
Result<std::optional<std::vector<Hole>>, IoError> find_holes(HeaderWalk& walk, const Mp4Atom& moov) {
  using Out = std::optional<std::vector<Hole>>;
  std::vector<Hole> holes;
  const Step udta = TRY(first_of(walk, moov.header_len, moov.size, "udta"));
  if (!udta.readable) return Out();
  if (!udta.child) return Out(holes);
  const Step meta = TRY(first_of(walk, udta.child->content, udta.child->end, "meta"));
  if (!meta.readable) return Out();
  if (!meta.child) return Out(holes);
  const std::uint64_t meta_children =
      meta_has_version(walk.bytes(), meta.child->content) ? sat_add_u64(meta.child->content, 4) : meta.child->content;
  const Step ilst = TRY(first_of(walk, meta_children, meta.child->end, "ilst"));
  if (!ilst.readable) return Out();
  if (!ilst.child) return Out(holes);
  std::vector<Child> items;
  if (!TRY(walk.children(ilst.child->content, ilst.child->end, items))) return Out();
  for (const Child& item : items) {
    if (!item.is("covr")) continue;
    const Step data = TRY(first_of(walk, item.content, item.end, "data"));
    if (!data.readable) return Out();
    if (data.child && data.child->end - data.child->content > 8 + kept_cover_bytes)
      holes.emplace_back(data.child->content + 8 + kept_cover_bytes, data.child->end);
  }
  return Out(std::move(holes));
}

// True when every hole is exactly the unread part of a "covr" value as the reader's
// walk (atom_children) sees the atom. Whether a walk came up short is the reader's
// to tell when it walks the same atoms.
bool holes_are_covers(std::span<const std::uint8_t> bytes, const AtomSpan& root, const std::vector<Hole>& holes) {
  std::vector<Hole> expected;
  if (const std::optional<AtomSpan> ilst = find_ilst(bytes, root).value) {
    for (const ChildAtom& item : atom_children(bytes, *ilst).value) {
      if (item.atom_type != "covr") continue;
      const std::optional<AtomSpan> data = first_child(bytes, item.span, "data").value;
      if (data && data->end - data->content > 8 + kept_cover_bytes)
        expected.emplace_back(data->content + 8 + kept_cover_bytes, data->end);
    }
  }
  return expected == holes;
}

}  // namespace

Partial<std::optional<AtomSpan>> find_ilst(std::span<const std::uint8_t> moov, const AtomSpan& root) {
  ShortReads short_reads;
  const std::optional<AtomSpan> udta = short_reads.take(first_child(moov, root, "udta"));
  if (!udta) return {std::nullopt, short_reads.any()};
  const std::optional<AtomSpan> meta = short_reads.take(first_child(moov, *udta, "meta"));
  if (!meta) return {std::nullopt, short_reads.any()};
  const std::optional<AtomSpan> ilst = short_reads.take(first_child(moov, *meta, "ilst"));
  return {ilst, short_reads.any()};
}

Result<std::optional<std::span<const std::uint8_t>>, IoError> read_moov_without_pictures(
    const File& file, std::uint64_t file_size, const Mp4Atom& moov, std::vector<std::uint8_t>& scratch) {
  using Out = std::optional<std::span<const std::uint8_t>>;
  if (moov.size < moov.header_len || moov.size > (std::uint64_t{1} << 31)) return Out();
  const std::size_t size = static_cast<std::size_t>(moov.size);
  if (scratch.size() < size) scratch.resize(size);
  std::uint8_t* buf = scratch.data();

  HeaderWalk walk(file, file_size, moov, buf);
  const std::optional<std::vector<Hole>> found = TRY(find_holes(walk, moov));
  if (!found || found->empty()) return Out();
  const std::vector<Hole>& holes = *found;

  // Everything but the holes, in place (holes come in file order, one per item).
  std::uint64_t at = 0;
  auto fill = [&](std::uint64_t end) -> Result<bool, IoError> {
    if (end < at) return false;
    const std::size_t got = TRY(read_at_into(file, file_size, moov.offset + at, end - at, buf + at));
    const bool whole = got == end - at;
    at = end;
    return whole;
  };
  for (const Hole& h : holes) {
    if (!TRY(fill(h.first))) return Out();
    at = h.second;
  }
  if (!TRY(fill(moov.size))) return Out();

  const std::span<const std::uint8_t> bytes(buf, size);
  if (!holes_are_covers(bytes, AtomSpan{0, moov.size, moov.header_len, false}, holes)) return Out();
  return Out(bytes);
}

}  // namespace zavrin
