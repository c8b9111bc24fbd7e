"""Writes a small seed corpus per fuzz target: short ffmpeg tones of each format,
tagged by mutagen, plus hand-built ID3 tags (2.2, unsynchronised, compressed)."""
import os
import shutil
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "tags"))
import tagfixtures as tf  # noqa: E402

from mutagen import flac, mp4, wave, aiff, id3  # noqa: E402

out = sys.argv[1]
work = tf.workdir("zavrin-seeds-")
cover = tf.picture("jpeg", 8, 8)


def seed(target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def id3_tags(f):
    f.add_tags()
    f.tags.add(id3.TIT2(encoding=3, text=["Seed"]))
    f.tags.add(id3.TRCK(encoding=3, text=["1/2"]))
    f.tags.add(id3.APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=cover))
    f.save()


hand_built = {
    "v22": tf.id3v2_bytes(2, tf.frame_v22("TT2", tf.text_body("Old", 0)) +
                          tf.frame_v22("PIC", b"\x00PNG\x03\x00" + cover)),
    "unsync": b"ID3\x03\x00\x80" + tf.syncsafe(len(tf.unsynchronise(tf.frame_v23("TIT2", b"\x00\xff\xff")))) +
              tf.unsynchronise(tf.frame_v23("TIT2", b"\x00\xff\xff")),
    "compressed": tf.id3v2_bytes(3, tf.compressed_v23("TIT2", tf.text_body("Squeezed", 1))),
    "v24": tf.id3v2_bytes(4, tf.frame_v24("TPE1", tf.text_body("A\0B", 3), flags=0x0001 | 0x0040)),
}

for kind in ("mp3", "mp3vbr"):
    p = tf.tone(os.path.join(work, f"{kind}.mp3"), kind, seconds=0.1)
    tf.write_id3(p, {"TIT2": "Seed", "TCON": "(13)"}, version=3, pictures=[("image/jpeg", 3, cover)])
    seed("fuzz_read_mp3", kind, read(p))
    for name, tag in hand_built.items():
        seed("fuzz_read_mp3", f"{kind}-{name}", tag + tf.mp3_audio(p)[:2000])
for name, tag in hand_built.items():
    seed("fuzz_id3", name, tag)

p = tf.tone(os.path.join(work, "s.flac"), seconds=0.1)
f = flac.FLAC(p)
f.update({"TITLE": "Seed", "TRACKNUMBER": "1/2"})
pic = flac.Picture()
pic.type, pic.mime, pic.data = 3, "image/jpeg", cover
f.add_picture(pic)
f.save()
seed("fuzz_read_flac", "tagged", read(p))
seed("fuzz_read_flac", "id3-prefix", hand_built["v24"] + read(p))

p = tf.tone(os.path.join(work, "s.wav"), seconds=0.05)
w = wave.WAVE(p)
id3_tags(w)
seed("fuzz_read_wav", "id3", read(p))

p = tf.tone(os.path.join(work, "s.aiff"), seconds=0.05)
id3_tags(aiff.AIFF(p))
seed("fuzz_read_aiff", "id3", read(p))

for kind in ("m4a", "m4a-moov-last"):
    p = tf.tone(os.path.join(work, f"{kind}.m4a"), kind, seconds=0.1)
    m = mp4.MP4(p)
    m.update({"\xa9nam": ["Seed"], "trkn": [(1, 2)], "covr": [mp4.MP4Cover(cover)],
              "----:com.apple.iTunes:BARCODE": [b"0123"]})
    m.save()
    seed("fuzz_read_m4a", kind, read(p))

tf.cleanup(work)
