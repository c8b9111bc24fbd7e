#pragma once
// Which frames of the old tags a new ID3v2.3 tag carries, and in what form: the
// frames the program does not manage, in version 2.3's layout and encodings.
#include <functional>
#include <vector>

#include "tags/id3/frames.h"
#include "tags/tagset.h"
#include "tags/util/byte_writer.h"

namespace zavrin {

// Hands `add` the bytes of every old frame the new tag keeps (each a whole version
// 2.3 frame), in the old frames' order; `wanted` (normalised) decides what its new
// frames replace.
void keep_old_frames(const TagSet& wanted, const std::vector<Id3Frame>& old_frames,
                     const std::function<void(Bytes)>& add);

}  // namespace zavrin
