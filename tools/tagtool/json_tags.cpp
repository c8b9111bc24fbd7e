/*
 * Turns tag sets, read results and intake results into JSON, and JSON back into a tag set. Writing
 * and reading a tag set go through the same two field walks, so a key added there works in both
 * directions; "explicit" and "cover" are handled separately on each side. Covers are not
 * symmetric: they go out as a size and a hash, and their data comes in from a picture file or
 * base64. The results are json values, which dump turns into text.
 */
#include "json_tags.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tags/util/text.h"

namespace zavrin::tagtool {

using nlohmann::json;

namespace {

json cover_json(const std::optional<CoverArt>& cover) {
  if (!cover) return nullptr;
  return json{{"mime", cover->mime}, {"size", cover->data.size()}, {"sha256", sha256_hex(cover->data)}};
}

// The text fields in key order, as (key, member) pairs.
template <class T, class F>
void for_each_text(T& t, F f) {
  f("title", t.title);
  f("artist", t.artist);
  f("albumArtist", t.albumArtist);
  f("album", t.album);
  f("year", t.year);
  f("genre", t.genre);
  f("writers", t.writers);
  f("producers", t.producers);
  f("isrc", t.isrc);
  f("label", t.label);
  f("copyright", t.copyright);
  f("upc", t.upc);
  f("feat", t.feat);
}

// T is deduced as const TagSet when writing and as TagSet when reading, so the same list hands the
// callback either a read-only or an assignable reference.
template <class T, class F>
void for_each_number(T& t, F f) {
  f("trackNo", t.trackNo);
  f("trackTotal", t.trackTotal);
  f("discNo", t.discNo);
  f("discTotal", t.discTotal);
}

}  // namespace

json tags_to_json(const TagSet& tags) {
  json j = json::object();
  for_each_text(tags, [&](const char* k, const std::string& v) { j[k] = v; });
  for_each_number(tags, [&](const char* k, std::uint32_t v) { j[k] = v; });
  j["explicit"] = tags.explicit_;
  j["cover"] = cover_json(tags.cover);
  return j;
}

json parsed_to_json(const std::string& path, const ParsedFile& parsed) {
  // Starts as an explicit array so that a file without audio ranges prints [] and not null.
  json audio = json::array();
  for (const auto& r : parsed.audio) audio.push_back(json::array({r.offset, r.length}));
  return json{{"path", path},
              {"format", parsed.format},
              {"duration", parsed.duration},
              {"audio", audio},
              {"tags", tags_to_json(parsed.tags)}};
}

json intake_to_json(const IntakeResult& r) {
  json cover = nullptr;
  if (r.cover) {
    cover = json{{"mime", r.cover->mime},
                 {"size", r.cover->data.size()},
                 {"sha256", sha256_hex(r.cover->data)},
                 {"width", r.cover->size ? json(r.cover->size->width) : json(nullptr)},
                 {"height", r.cover->size ? json(r.cover->size->height) : json(nullptr)},
                 {"cmyk", r.cover->cmyk}};
  }
  json tracks = json::array();
  for (const auto& t : r.tracks) {
    tracks.push_back(json{{"path", t.path.string()},
                          {"file_name", t.file_name},
                          {"title", t.title},
                          {"artist", t.artist},
                          {"feat", t.feat},
                          {"genre", t.genre},
                          {"writers", t.writers},
                          {"producers", t.producers},
                          {"isrc", t.isrc},
                          {"format", t.format},
                          {"duration", t.duration},
                          {"file_size", t.file_size},
                          {"modified_ms", t.modified_ms},
                          {"disc_no", t.disc_no},
                          {"track_no", t.track_no},
                          {"track_total", t.track_total},
                          {"explicit", t.explicit_}});
  }
  json unreadable = json::array();
  for (const auto& u : r.unreadable) unreadable.push_back(json{{"file_name", u.file_name}, {"message", u.message}});
  return json{{"album", r.album}, {"artist", r.artist}, {"year", r.year},   {"genre", r.genre},
              {"label", r.label}, {"upc", r.upc},       {"discs", r.discs}, {"cover", cover},
              {"tracks", tracks}, {"unreadable", unreadable}};
}

// Returns an empty text on success. Absent and null keys leave the member as it was, so pass a
// fresh TagSet for a clean result. A wrong type in a text, number or "explicit" field doesn't stop
// the reading: the other fields are still stored and the last problem found is returned, so with
// "title": 5 and "trackNo": "x" the text is about trackNo. Cover errors return at once.
std::string tags_from_json(const json& j, TagSet& out) {
  if (!j.is_object()) return "tags must be a JSON object";
  std::string problem;
  for_each_text(out, [&](const char* k, std::string& v) {
    // The contains check has to come first: operator[] on a const json must not be given a missing
    // key.
    if (!j.contains(k) || j[k].is_null()) return;
    if (!j[k].is_string()) problem = std::string(k) + " must be a string";
    else v = j[k].get<std::string>();
  });
  for_each_number(out, [&](const char* k, std::uint32_t& v) {
    if (!j.contains(k) || j[k].is_null()) return;
    // Fractions are refused, even 2.0, because the library stores them as floating point.
    // Non-negative integers parsed from text are unsigned and negative ones signed; a value built
    // in code may be signed and positive.
    if (!j[k].is_number_unsigned() && !j[k].is_number_integer()) {
      problem = std::string(k) + " must be a number";
    } else if (j[k].is_number_unsigned()) {
      // Clamped before the cast, which would otherwise wrap: 4294967296 would become 0 instead of
      // 4294967295.
      v = static_cast<std::uint32_t>(std::min<std::uint64_t>(j[k].get<std::uint64_t>(), 4294967295u));
    } else {
      // Negative numbers become 0, so -3 is stored as 0.
      v = j[k].get<std::int64_t>() < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(j[k].get<std::int64_t>(), 4294967295));
    }
  });
  if (j.contains("explicit") && !j["explicit"].is_null()) {
    if (!j["explicit"].is_boolean()) problem = "explicit must be a boolean";
    else out.explicit_ = j["explicit"].get<bool>();
  }
  if (j.contains("cover") && !j["cover"].is_null()) {
    const json& c = j["cover"];
    if (!c.is_object()) return "cover must be null or an object";
    CoverArt art;
    art.mime = c.value("mime", std::string("image/jpeg"));
    // "file" wins when both sources are given. With neither, the cover is still set, with its mime
    // and no data.
    if (c.contains("file")) {
      std::ifstream in(c["file"].get<std::string>(), std::ios::binary);
      if (!in) return "cover file can't be opened";
      art.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (c.contains("base64")) {
      const std::string b64 = c["base64"].get<std::string>();
      // Four base64 characters decode to three bytes, so 8 characters need 9; the extra 3 leave
      // room to spare.
      std::vector<std::uint8_t> buf(b64.size() / 4 * 3 + 3);
      int n = EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                              static_cast<int>(b64.size()));
      if (n < 0) return "cover base64 is not valid";
      // EVP_DecodeBlock counts padding as decoded zero bytes, so the length is cut by the number
      // of trailing '=', at most two. "TQ==" returns 3, and one byte remains.
      std::size_t pad = 0;
      for (auto it = b64.rbegin(); it != b64.rend() && *it == '=' && pad < 2; ++it) ++pad;
      buf.resize(static_cast<std::size_t>(n) - pad);
      art.data = std::move(buf);
    }
    out.cover = std::move(art);
  }
  return problem;
}

// No indent keeps each value on one line, which the commands that print a line per result depend
// on. Non-ASCII text stays UTF-8 instead of being escaped. The replace handler matters because
// paths and tags may hold bytes that aren't UTF-8, and the default handler throws on those.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace zavrin::tagtool
