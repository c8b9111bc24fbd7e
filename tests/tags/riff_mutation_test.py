"""Damaged WAV and AIFF files (bytes overwritten, sizes set to extremes, spans
cut out, the file cut short) are answered with a result or an error: no crash,
no audio range outside the file."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formatfixtures as fx  # noqa: E402
import mutation  # noqa: E402
import riff_crosscheck_test as riff  # noqa: E402

from mutagen.aiff import AIFF  # noqa: E402
from mutagen.wave import WAVE  # noqa: E402


def seeds(work):
    """A WAV with an ID3 chunk and a LIST/INFO, an AIFF with an ID3 chunk and a NAME,
    and an 8-bit mono WAV (odd-sized chunks)."""
    wav = fx.tone(os.path.join(work, "tagged.wav"), seconds=0.1)
    song = WAVE(wav)
    song.add_tags()
    riff.add_id3(song.tags)
    song.save(v2_version=3)
    riff.insert_before_audio(wav, riff.chunk(b"LIST", b"INFO" + riff.chunk(b"INAM", b"Name\0")))
    aiff = fx.tone(os.path.join(work, "tagged.aiff"), seconds=0.1)
    song = AIFF(aiff)
    song.add_tags()
    riff.add_id3(song.tags)
    song.save()
    riff.insert_before_audio(aiff, riff.chunk(b"NAME", b"Nm", little=False), little=False)
    odd = fx.tone(os.path.join(work, "odd.wav"), "-c:a", "pcm_u8", seconds=0.05, channels=1)
    return [wav, aiff, odd]


if __name__ == "__main__":
    mutation.run("riff", 1114, seeds)
