/*
 * Answers the toolkit's text calls for an entry from its record and turns a reader's edits into
 * requests. The record holds UTF-8 with the caret and anchor in bytes, while the toolkit counts
 * characters, so positions going out pass through char_offset and positions coming in through
 * byte_offset. Nothing here edits the record: a read straight after an edit still sees the old
 * text until the record is updated. A defunct or foreign object reads as an empty text and its
 * requests are dropped.
 */
#include "platform/linux/atk_text.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/atk_node.h"
#include "util/utf8.h"

namespace zavrin::atk_glue {
namespace {

// Hides defunct nodes as well as foreign ones, so the callers here need only a null check.
NodeBody* body(gpointer p) {
  NodeBody* b = body_of(ATK_OBJECT(p));
  return b && !b->defunct ? b : nullptr;
}

// The static empty string lets callers hold a reference even without a node. Otherwise the
// reference is into the record, so it must not be kept past the call.
const std::string& text_of(NodeBody* b) {
  static const std::string none;
  return b ? b->info.text : none;
}

long length_of(const std::string& s) { return char_offset(s, s.size()); }

// A character range of the text as a new string.
gchar* slice(const std::string& s, long start, long end) {
  // A negative end means up to the end of the text. The end is settled first so that the start can
  // be clamped against it, and a reversed range gives an empty string. For "héllo", 1 to 3 becomes
  // bytes 1 to 4, which is "él". The caller frees the result with g_free.
  const long n = length_of(s);
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0L, end);
  const std::uint64_t a = byte_offset(s, start), z = byte_offset(s, end);
  return g_strndup(s.data() + a, z - a);
}

void request(gpointer o, AccessRequest r) {
  NodeBody* b = body(o);
  if (!b || !b->shared) return;
  r.id = b->info.id;
  b->shared->requests.push_back(std::move(r));
}

gchar* get_text(AtkText* t, gint start, gint end) { return slice(text_of(body(t)), start, end); }

gint get_character_count(AtkText* t) { return static_cast<gint>(length_of(text_of(body(t)))); }

gunichar get_character_at_offset(AtkText* t, gint offset) {
  const std::string& s = text_of(body(t));
  // The offset just past the last character is a valid caret position but holds no character, so
  // it gives 0 as well.
  if (offset < 0 || offset >= length_of(s)) return 0;
  return g_utf8_get_char(s.data() + byte_offset(s, offset));
}

gint get_caret_offset(AtkText* t) {
  NodeBody* b = body(t);
  return b ? static_cast<gint>(char_offset(b->info.text, b->info.caret)) : 0;
}

gboolean set_caret_offset(AtkText* t, gint offset) {
  // byte_offset turns a negative offset into 0 and one past the end into the end of the text.
  const std::string& s = text_of(body(t));
  request(t, AccessRequest{AccessRequest::SetCaret, 0, {}, byte_offset(s, offset), 0});
  return TRUE;
}

gint get_n_selections(AtkText* t) {
  NodeBody* b = body(t);
  return b && b->info.caret != b->info.anchor ? 1 : 0;
}

gchar* get_selection(AtkText* t, gint n, gint* start, gint* end) {
  NodeBody* b = body(t);
  *start = *end = 0;
  if (!b || n != 0 || b->info.caret == b->info.anchor) return nullptr;
  // The caret may stand on either side of the anchor. Caret 2 with anchor 6 and caret 6 with
  // anchor 2 both report the same range.
  const auto lo = std::min(b->info.caret, b->info.anchor), hi = std::max(b->info.caret, b->info.anchor);
  *start = static_cast<gint>(char_offset(b->info.text, lo));
  *end = static_cast<gint>(char_offset(b->info.text, hi));
  return slice(b->info.text, *start, *end);
}

gboolean set_selection(AtkText* t, gint n, gint start, gint end) {
  if (n != 0) return FALSE;
  const std::string& s = text_of(body(t));
  request(t, AccessRequest{AccessRequest::SetTextSelection, 0, {}, byte_offset(s, start), byte_offset(s, end)});
  return TRUE;
}

// An entry has at most one selection, so adding one replaces whatever is selected.
gboolean add_selection(AtkText* t, gint start, gint end) { return set_selection(t, 0, start, end); }

gboolean remove_selection(AtkText* t, gint n) {
  NodeBody* b = body(t);
  if (!b || n != 0) return FALSE;
  // Placing the caret where it already stands is how the selection is dropped. The record's caret
  // is in bytes, so it needs no conversion.
  request(t, AccessRequest{AccessRequest::SetCaret, 0, {}, b->info.caret, 0});
  return TRUE;
}

// The index may equal the length: it then reads the string's terminating zero, which is not a
// space.
bool is_space_at(const std::string& s, long i) {
  return g_unichar_isspace(g_utf8_get_char(s.data() + byte_offset(s, i)));
}

// The piece of a one-line text around `offset`: a character, a word with the
// spaces after it, or the whole line (a sentence and a paragraph are the line).
gchar* get_string_at_offset(AtkText* t, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  const std::string& s = text_of(body(t));
  const long n = length_of(s);
  long a = 0, z = n;
  const long at = std::clamp<long>(offset, 0, n);
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    // At the end of the text both ends are equal and the piece is empty.
    a = at;
    z = std::min(at + 1, n);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    // Goes back to the nearest place where a space is followed by a non-space, or to the start. In
    // "one two", offset 1 and offset 3 (the space) both give 0 to 4, "one " with its space, while
    // offset 5 gives "two".
    a = at;
    while (a > 0 && !(is_space_at(s, a - 1) && !is_space_at(s, a))) --a;
    // Starting on a space, the first loop stops at once and the second one runs to the next word.
    z = at;
    while (z < n && !is_space_at(s, z)) ++z;
    while (z < n && is_space_at(s, z)) ++z;
  }
  *start = static_cast<gint>(a);
  *end = static_cast<gint>(z);
  return slice(s, a, z);
}

// Serves the older boundary calls through the granularity version. Word start and word end give
// the same piece, and a boundary that is neither character nor word gives the whole line.
gchar* get_text_at_offset(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  AtkTextGranularity g = ATK_TEXT_GRANULARITY_LINE;
  if (boundary == ATK_TEXT_BOUNDARY_CHAR) g = ATK_TEXT_GRANULARITY_CHAR;
  if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
    g = ATK_TEXT_GRANULARITY_WORD;
  return get_string_at_offset(t, offset, g, start, end);
}

void set_text_contents(AtkEditableText* t, const gchar* text) {
  request(t, AccessRequest{AccessRequest::SetText, 0, text ? text : "", 0, 0});
}

// The position comes in as characters and is moved past the new piece at once, although the text
// itself changes only when the request is handled. Inserting "é" moves it by 1, not by its 2
// bytes.
void insert_text(AtkEditableText* t, const gchar* text, gint length, gint* position) {
  if (!text || !position) return;
  // The length is in bytes, and a negative one means the text is zero-terminated.
  const std::string piece = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
  const std::string& s = text_of(body(t));
  request(t, AccessRequest{AccessRequest::InsertText, 0, piece, byte_offset(s, *position), 0});
  *position += static_cast<gint>(length_of(piece));
}

void delete_text(AtkEditableText* t, gint start, gint end) {
  const std::string& s = text_of(body(t));
  // A negative end means the end of the text, so it has to be replaced before the comparison
  // below, which would otherwise take the range for an empty one.
  if (end < 0) end = static_cast<gint>(length_of(s));
  if (start >= end) return;
  request(t, AccessRequest{AccessRequest::DeleteText, 0, {}, byte_offset(s, start), byte_offset(s, end)});
}

}  // namespace

long char_offset(const std::string& text, std::uint64_t byte) {
  const std::string_view s(text);
  // A byte past the end counts as the end. For "é", byte 1 falls inside the character, so the end
  // moves on to byte 2 and the result is 1.
  std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(byte, s.size()));
  if (!utf8::is_boundary(s, end)) end = utf8::next_boundary(s, utf8::floor_boundary(s, end));  // counts it
  return static_cast<long>(utf8::scalar_count(s.substr(0, end)));
}

std::uint64_t byte_offset(const std::string& text, long chars) {
  // The test for zero or less keeps a negative count from becoming a huge size_t.
  return chars <= 0 ? 0 : utf8::prefix_bytes(text, static_cast<std::size_t>(chars));
}

void text_iface_init(gpointer iface, gpointer) {
  auto* i = static_cast<AtkTextIface*>(iface);
  i->get_text = get_text;
  i->get_character_count = get_character_count;
  i->get_character_at_offset = get_character_at_offset;
  i->get_caret_offset = get_caret_offset;
  i->set_caret_offset = set_caret_offset;
  i->get_n_selections = get_n_selections;
  i->get_selection = get_selection;
  i->set_selection = set_selection;
  i->add_selection = add_selection;
  i->remove_selection = remove_selection;
  i->get_string_at_offset = get_string_at_offset;
  i->get_text_at_offset = get_text_at_offset;
}

void editable_text_iface_init(gpointer iface, gpointer) {
  auto* i = static_cast<AtkEditableTextIface*>(iface);
  i->set_text_contents = set_text_contents;
  i->insert_text = insert_text;
  i->delete_text = delete_text;
}

}  // namespace zavrin::atk_glue
