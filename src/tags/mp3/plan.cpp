/*
 * Plans an MP3 save as two pieces in file order: new tag bytes held in memory, then the byte range
 * of the song's first audio entry.
 */
#include "tags/mp3/plan.h"

#include "tags/id3/write.h"

namespace zavrin {

PlanResult plan_mp3(const ParsedFile& song, const TagSet& wanted) {
  const auto* layout = std::get_if<FileLayout::Mp3>(&song.layout.variant);
  if (!layout || song.audio.empty()) return err(std::string("this file is not laid out as an MP3"));
  WritePlan plan;
  plan.push_back(WritePiece::of_bytes(TRY(build_id3v2_tag(wanted, layout->frames))));
  plan.push_back(WritePiece::of_range(song.audio[0].offset, song.audio[0].length));
  return plan;
}

}  // namespace zavrin
