"""Writes one tagged template song per format, each with a 300 KB JPEG cover, into
the folder given (used by bench_intake)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tags"))
import tagfixtures as tf  # noqa: E402

from mutagen import flac, mp4, wave, aiff, id3  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
# Noise does not compress: a picture of about 300 KB.
cover = tf.run(["convert", "-size", "330x330", "xc:", "+noise", "Random", "-quality", "95", "jpeg:-"]).stdout
cover = cover[:300 * 1024] if len(cover) > 300 * 1024 else cover + b"\0" * (300 * 1024 - len(cover))

fields = {"TIT2": "Bench Song", "TPE1": "Bench Artist", "TALB": "Bench Album", "TRCK": "1/10",
          "TCON": "Pop", "TYER": "2024"}


def id3_into(f):
    f.add_tags()
    for fid, v in fields.items():
        f.tags.add(getattr(id3, fid)(encoding=3, text=[v]))
    f.tags.add(id3.APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=cover))
    f.save()


p = tf.tone(os.path.join(out, "t.mp3"), seconds=3)
tf.write_id3(p, fields, version=3, pictures=[("image/jpeg", 3, cover)])

p = tf.tone(os.path.join(out, "t.wav"), seconds=3)
id3_into(wave.WAVE(p))
p = tf.tone(os.path.join(out, "t.aiff"), seconds=3)
id3_into(aiff.AIFF(p))

p = tf.tone(os.path.join(out, "t.flac"), seconds=3)
f = flac.FLAC(p)
f.update({"TITLE": "Bench Song", "ARTIST": "Bench Artist", "ALBUM": "Bench Album", "TRACKNUMBER": "1"})
pic = flac.Picture()
pic.type, pic.mime, pic.data = 3, "image/jpeg", cover
f.add_picture(pic)
f.save()

p = tf.tone(os.path.join(out, "t.m4a"), seconds=3)
m = mp4.MP4(p)
m.update({"\xa9nam": ["Bench Song"], "\xa9ART": ["Bench Artist"], "\xa9alb": ["Bench Album"],
          "trkn": [(1, 10)], "covr": [mp4.MP4Cover(cover, imageformat=mp4.MP4Cover.FORMAT_JPEG)]})
m.save()
