"""MP3 reading checked against mutagen (tags, tag sizes) and ffprobe (durations).

Each fixture is a real MP3 from ffmpeg; the tags come from mutagen or, for the
forms no tool writes (ID3v2.2, tag-wide unsynchronisation, compressed frames, two
tags in a row, a footer), from bytes built here.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tagfixtures as tf  # noqa: E402

checks = tf.Checks()
work = tf.workdir("zavrin-mp3-")


def path(name):
    return os.path.join(work, name)


def base_audio(kind, **kw):
    """Untagged audio bytes of one encoding (ffmpeg's own small tag taken off)."""
    p = tf.tone(path(f"base-{kind}-{kw.get('channels', 2)}-{kw.get('rate', 44100)}.mp3"), kind, **kw)
    return tf.mp3_audio(p)


def write(name, data):
    p = path(name)
    with open(p, "wb") as f:
        f.write(data)
    return p


def expect(name, p, want_tags, audio_start=None, v1=False):
    got = tf.tagtool_read(p)[0]
    if not checks.ok("error" not in got, f"{name}: read failed: {got.get('error')}"):
        return
    checks.eq(got["format"], "mp3", f"{name}: format")
    for key, want in want_tags.items():
        checks.eq(got["tags"][key], want, f"{name}: {key}")
    checks.near(got["duration"], tf.ffprobe_duration(p), 0.05, f"{name}: duration against ffprobe")
    size = os.path.getsize(p)
    start = tf.id3_total_size(p) if audio_start is None else audio_start
    end = size - 128 if v1 else size
    checks.eq(got["audio"], [[start, end - start]], f"{name}: audio range")


jpeg = tf.picture("jpeg", 120, 90)
png = tf.picture("png", 30, 20, color="blue")

# 1. ID3v2.3 from mutagen (texts become UTF-16), every field, two pictures.
p = write("v23.mp3", base_audio("mp3"))
tf.write_id3(p, {
    "TIT2": "Ünïcødé — 日本語 “quoted” 𝄞", "TPE1": "Main Artist", "TPE2": "Album Artist",
    "TALB": "The Album", "TYER": "2021", "TCON": "(13)", "TRCK": "3/12", "TPOS": "1/2",
    "TCOM": "Writer One, Writer Two", "TSRC": "USABC2100001", "TPUB": "Label Co",
    "TCOP": "\u2117 2021 Label Co",
}, version=3, pictures=[("image/png", 0, png), ("image/jpeg", 3, jpeg)],
    txxx={"BARCODE": "012345678905", "FEATURING": "Guest", "ITUNESADVISORY": "1",
          "producer": "Prod One"})
want = tf.id3_oracle(p)
checks.eq(want["genre"], "Pop", "oracle sanity: mutagen resolves (13)")
expect("v23", p, want)

# 2. ID3v2.4 on VBR audio: several values in one frame, a date, involved people, PNG only.
p = write("v24.mp3", base_audio("mp3vbr"))
tf.write_id3(p, {"TIT2": "Four", "TPE1": ["A", "B"], "TDRC": "2024-05-01", "TCON": "Electronic",
                 "TRCK": "7"}, version=4, pictures=[("image/png", 4, png)],
             tipl=[("producer", "Ann"), ("mix engineer", "Bob"), ("co-producer", "Cy")])
want = tf.id3_oracle(p)
checks.eq(want["artist"], "A, B", "oracle sanity: two values")
expect("v24 vbr", p, want)

# 3. MPEG-2 mono at 22.05 kHz with an ID3v1 block after the audio.
p = write("v1.mp3", base_audio("mp3", channels=1, rate=22050))
tf.write_id3(p, {"TIT2": "With v1", "TPE1": "Old Player"}, version=3, v1=True)
with open(p, "rb") as f:
    checks.eq(f.read()[-128:][:3], b"TAG", "fixture has an ID3v1 block")
expect("mono mpeg2 + v1", p, tf.id3_oracle(p), v1=True)

# 4. VBR mono: the Xing header sits after the shorter side information.
p = write("vbrmono.mp3", base_audio("mp3vbr", channels=1, seconds=4.0))
tf.write_id3(p, {"TIT2": "Mono"}, version=4)
expect("vbr mono", p, tf.id3_oracle(p))

# 5. Constant bit rate without an Info header: the length comes from the bit rate.
p = write("noxing.mp3", base_audio("mp3-noxing", seconds=3.0))
expect("cbr without info", p, {"title": ""}, audio_start=0)

audio = base_audio("mp3")

# 6. ID3v2.2 built by hand (no tool writes it any more).
pic = b"\x00PNG\x03desc\x00" + png
v22 = tf.id3v2_bytes(2, b"".join([
    tf.frame_v22("TT2", tf.text_body("Old Title", 0)),
    tf.frame_v22("TP1", tf.text_body("Old Artist", 1)),
    tf.frame_v22("TAL", tf.text_body("Old Album", 0)),
    tf.frame_v22("TYE", tf.text_body("1999", 0)),
    tf.frame_v22("TCO", tf.text_body("(17)", 0)),
    tf.frame_v22("TRK", tf.text_body("5/9", 0)),
    tf.frame_v22("XXX", tf.text_body("unknown frame", 0)),
    tf.frame_v22("PIC", pic),
]), padding=64)
p = write("v22.mp3", v22 + audio)
want = tf.id3_oracle(p)
checks.eq(want["title"], "Old Title", "oracle sanity: mutagen reads 2.2")
expect("v22", p, want)

# 7. Tag-wide unsynchronisation (version 2.3): FF bytes in texts and the JPEG.
frames = b"".join([
    tf.frame_v23("TIT2", tf.text_body("\u00ff\u00ff Title \u00ff", 0)),
    tf.frame_v23("TPE1", tf.text_body("Sync Artist", 1)),
    tf.frame_v23("APIC", b"\x00image/jpeg\x00\x03\x00" + jpeg),
])
p = write("unsync.mp3", b"ID3\x03\x00\x80" + tf.syncsafe(len(tf.unsynchronise(frames))) +
          tf.unsynchronise(frames) + audio)
want = tf.id3_oracle(p)
checks.eq(want["title"], "\u00ff\u00ff Title \u00ff", "oracle sanity: mutagen undoes unsync")
expect("unsynchronised", p, want)

# 8. Compressed frames (version 2.3, zlib) next to plain ones.
frames = b"".join([
    tf.compressed_v23("TIT2", tf.text_body("Squeezed " * 20, 1)),
    tf.frame_v23("TPE1", tf.text_body("Plain", 0)),
    tf.compressed_v23("APIC", b"\x00image/png\x00\x03\x00" + png),
])
p = write("compressed.mp3", tf.id3v2_bytes(3, frames) + audio)
want = tf.id3_oracle(p)
checks.eq(want["title"], ("Squeezed " * 20).strip(), "oracle sanity: mutagen inflates")
expect("compressed", p, want)

# 9. Two tags in a row, the second a version 2.4 tag with an extended header and a
#    footer: both tags' frames are read and the audio starts after the footer.
tag1 = tf.id3v2_bytes(3, tf.frame_v23("TIT2", tf.text_body("First Tag", 0)))
ext = tf.syncsafe(6) + b"\x01\x00"
body2 = ext + tf.frame_v24("TPE1", tf.text_body("Second Tag", 3))
tag2 = b"ID3\x04\x00\x50" + tf.syncsafe(len(body2)) + body2
tag2 += b"3DI\x04\x00\x50" + tf.syncsafe(len(body2))
p = write("twotags.mp3", tag1 + tag2 + audio)
expect("two tags", p, {"title": "First Tag", "artist": "Second Tag"}, audio_start=len(tag1) + len(tag2))

# 10. Tags written by another writer: ffmpeg's own ID3v2.3 and 2.4 muxer, with a cover.
jpeg_path = path("cover.jpg")
with open(jpeg_path, "wb") as f:
    f.write(jpeg)
for version in (3, 4):
    p = path(f"ffmpeg-v{version}.mp3")
    tf.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=330:duration=2",
            "-i", jpeg_path, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-b:a", "192k",
            "-c:v", "copy", "-id3v2_version", str(version), "-metadata:s:v", "comment=Cover (front)",
            "-metadata", "title=Ffmpeg Title", "-metadata", "artist=Ffmpeg Artist",
            "-metadata", "album=Ffmpeg Album", "-metadata", "track=4/9", "-metadata", "disc=1/1",
            "-metadata", "date=2019", "-metadata", "genre=Ambient", "-metadata", "composer=Comp Oser",
            "-metadata", "publisher=Pub Lisher", "-metadata", "copyright=(C) 2019 X", p])
    want = tf.id3_oracle(p)
    checks.eq(want["title"], "Ffmpeg Title", f"ffmpeg v{version}: oracle sanity")
    checks.ok(want["cover"] is not None, f"ffmpeg v{version}: oracle sees the cover")
    expect(f"ffmpeg v{version}", p, want)

# 11. iTunes' version 2.4 tags with plain 32-bit frame sizes: a frame of 128 bytes or
#     more (a long comment, a cover) before the fields must not end the reading.
frames = b"".join([
    tf.frame_v23("TIT2", tf.text_body("iTunes Title", 1)),
    tf.frame_v23("COMM", b"\x00eng\x00" + b"a long comment " * 20),
    tf.frame_v23("APIC", b"\x00image/jpeg\x00\x03\x00" + jpeg),
    tf.frame_v23("TPE1", tf.text_body("iTunes Artist", 1)),
    tf.frame_v23("TXXX", tf.text_body("BARCODE\x000123456789012", 0)),
])
p = write("itunes.mp3", tf.id3v2_bytes(4, frames, padding=200) + audio)
want = tf.id3_oracle(p)
checks.eq(want["artist"], "iTunes Artist", "oracle sanity: mutagen reads plain sizes")
expect("itunes plain sizes", p, want)

# 12. Refusals and oddities.
p = write("tagsonly.mp3", tf.id3v2_bytes(3, tf.frame_v23("TIT2", tf.text_body("x", 0)), padding=500))
got = tf.tagtool_read(p)[0]
checks.eq(got.get("error"), "no audio in this MP3", "tags only: refused")
v5 = bytearray(tag1)
v5[3] = 5
p = write("v5.mp3", bytes(v5) + audio)
got = tf.tagtool_read(p)[0]
checks.eq(got.get("audio"), [[0, os.path.getsize(p)]], "version 5 tag: audio from byte 0")

tf.cleanup(work)
checks.finish()
