/*
 * Picks the reader for a song: a path's extension is mapped to one of five format keys, and a key
 * selects the reader that is handed the open file. The file's content is not looked at here, so a
 * wrongly named file goes to the reader its extension calls for.
 */
#include "tags/read.h"

#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

std::optional<std::string_view> format_of_path(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == ".." || !is_valid_utf8(name)) return std::nullopt;
  const auto dot = name.rfind('.');
  // The last dot counts, so "a.b.mp3" gives "mp3", while ".mp3" has no extension. "song." passes
  // with an empty one that matches nothing below.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string_view raw = std::string_view(name).substr(dot + 1);
  // Only ASCII extensions can match; ASCII lower case is then the full lower case.
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  const std::string ext = ascii_lower(raw);
  if (ext == "wav" || ext == "wave") return "wav";
  if (ext == "aif" || ext == "aiff" || ext == "aifc") return "aiff";
  if (ext == "flac") return "flac";
  if (ext == "mp3") return "mp3";
  if (ext == "m4a" || ext == "mp4" || ext == "alac") return "m4a";
  return std::nullopt;
}

Result<ParsedFile, IoError> read_tags(const File& file, std::uint64_t file_size, std::string_view format,
                                      const ReadOptions& options) {
  if (format == "mp3") return read_mp3(file, file_size, options);
  if (format == "wav") return read_wav(file, file_size, options);
  if (format == "aiff") return read_aiff(file, file_size, options);
  if (format == "m4a") return read_m4a(file, file_size, options);
  if (format == "flac") return read_flac(file, file_size, options);
  // Keys are compared exactly, so "MP3" or "wave" ends here too.
  return err(read_error(with_product_name("{} doesn’t read this kind of file")));
}

}  // namespace zavrin
