#pragma once
// The write plan of an MP3: one new ID3v2.3 tag, then the audio. Leading tags of
// any number and an ID3v1 block at the end are not carried over.
#include "tags/read.h"
#include "tags/save/pieces.h"

namespace zavrin {

// `song` must hold an MP3 layout; `wanted` is normalised.
PlanResult plan_mp3(const ParsedFile& song, const TagSet& wanted);

}  // namespace zavrin
