"""Damaged M4A files (bytes overwritten, atom sizes set to extremes, spans cut
out, the file cut short) are answered with a result or an error: no crash, no
audio range outside the file."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formatfixtures as fx  # noqa: E402
import mp4_crosscheck_test as mp4  # noqa: E402
import mutation  # noqa: E402

from mutagen.mp4 import MP4Cover  # noqa: E402


def seeds(work):
    """Tagged AAC songs with a cover, the movie header last and first."""
    png = fx.picture(os.path.join(work, "c.png"))
    last = fx.tone(os.path.join(work, "last.m4a"), "-c:a", "aac", seconds=0.3)
    first = fx.tone(os.path.join(work, "first.m4a"), "-c:a", "aac", "-movflags", "+faststart", seconds=0.3)
    for path in (last, first):
        mp4.tag(path, [MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)])
    return [last, first]


if __name__ == "__main__":
    mutation.run("mp4", 1115, seeds)
