"""Damaged FLAC files (bytes overwritten, lengths set to extremes, spans cut out,
the file cut short) are answered with a result or an error: no crash, no audio
range outside the file."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formatfixtures as fx  # noqa: E402
import mutation  # noqa: E402

from mutagen import id3  # noqa: E402
from mutagen.flac import FLAC, Picture  # noqa: E402


def seeds(work):
    """A plain FLAC, one with comments and a picture, one behind an ID3v2 tag."""
    png = fx.picture(os.path.join(work, "c.png"))
    plain = fx.tone(os.path.join(work, "plain.flac"), seconds=0.3)
    tagged = fx.tone(os.path.join(work, "tagged.flac"), seconds=0.3)
    f = FLAC(tagged)
    f["TITLE"] = ["Title"]
    f["COMPOSER"] = ["A", "B"]
    f["TRACKNUMBER"] = ["1/2"]
    p = Picture()
    p.type, p.mime, p.data = 3, "image/png", png
    f.add_picture(p)
    f.save()
    prefixed = fx.tone(os.path.join(work, "prefixed.flac"), seconds=0.3)
    tag = id3.ID3()
    tag.add(id3.TIT2(encoding=3, text="Id3"))
    tag.save(prefixed, v2_version=3)
    return [plain, tagged, prefixed]


if __name__ == "__main__":
    mutation.run("flac", 1106, seeds)
