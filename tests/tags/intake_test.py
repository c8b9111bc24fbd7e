"""The intake end to end: a dropped release folder of all five formats, tagged by
mutagen, read through `zavrin-tagtool intake`, checked against mutagen, ffprobe,
ImageMagick and the file system. Also the paths the walk must skip without a word
(a FIFO named like a song, links, hidden names, deep folders) and the files it
must list as unreadable."""
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tagfixtures as tf  # noqa: E402

from mutagen import id3, mp4, flac, wave, aiff  # noqa: E402

checks = tf.Checks()
work = tf.workdir("zavrin-intake-")
album = os.path.join(work, "Album")
os.makedirs(os.path.join(album, "Disc 1", "Deeper"))
os.makedirs(os.path.join(album, "Disc 2"))

cover_cmyk = tf.picture("jpeg", 64, 40, cmyk=True)
cover_png = tf.picture("png", 20, 20)


def p(*parts):
    return os.path.join(album, *parts)


def id3_frames(fields):
    out = []
    for fid, value in fields.items():
        out.append(getattr(id3, fid)(encoding=3, text=[value]))
    return out


def tag_id3_file(f, fields, pictures=()):
    f.add_tags()
    for fr in id3_frames(fields):
        f.tags.add(fr)
    for mime, data in pictures:
        f.tags.add(id3.APIC(encoding=3, mime=mime, type=3, desc="", data=data))
    f.save()


# Disc 1: an MP3 (track 2), a FLAC (track 1) with the CMYK cover, a WAV without a number.
mp3_path = tf.tone(p("Disc 1", "b song.mp3"), seconds=1.5)
tf.write_id3(mp3_path, {"TIT2": "Second", "TPE1": "Artist", "TALB": "Album B", "TRCK": "2/3",
                        "TPOS": "1/2", "TCON": "Pop", "TYER": "2020"}, version=3,
             pictures=[("image/png", 3, cover_png)])
flac_path = tf.tone(p("Disc 1", "a song.flac"), seconds=1.0)
fl = flac.FLAC(flac_path)
fl.update({"TITLE": "First", "ARTIST": "Artist", "ALBUM": "Album A", "TRACKNUMBER": "1",
           "DISCNUMBER": "1", "GENRE": "Pop", "DATE": "2021-02-03", "ALBUMARTIST": "The Band"})
pic = flac.Picture()
pic.type, pic.mime, pic.data = 3, "image/png", cover_cmyk  # the tag's MIME is wrong on purpose
fl.add_picture(pic)
fl.save()
wav_path = tf.tone(p("Disc 1", "03 untagged.wav"), seconds=0.7)
tf.tone(p("Disc 1", "Deeper", "too deep.mp3"), seconds=0.5)

# Disc 2: AIFF (track 1 of disc 2) and M4A (track 2, genre of its own).
aiff_path = tf.tone(p("Disc 2", "x.aiff"), seconds=1.2)
tag_id3_file(aiff.AIFF(aiff_path), {"TIT2": "Third", "TALB": "Album B", "TRCK": "1", "TPOS": "2/2",
                                    "TCON": "Pop"})
m4a_path = tf.tone(p("Disc 2", "y.m4a"), seconds=1.1)
m = mp4.MP4(m4a_path)
m.update({"\xa9nam": ["Fourth"], "\xa9alb": ["Album B"], "trkn": [(2, 2)], "disk": [(2, 2)],
          "\xa9gen": ["Jazz"], "\xa9ART": ["Other"]})
m.save()

# Refused files, listed as unreadable in the order met.
tf.tone(p("Disc 2", "z big.wav"), "wav", seconds=0.3)
with open(p("Disc 2", "z big.wav"), "r+b") as f:
    f.write(b"RF64")
tf.tone(p("Disc 2", "zz frag.m4a"), "m4a-fragmented", seconds=0.5)
with open(p("Disc 2", "zzz broken.mp3"), "wb") as f:
    f.write(tf.id3v2_bytes(3, tf.frame_v23("TIT2", tf.text_body("tags only", 0))))

# What the walk skips without a word.
os.mkfifo(p("Disc 2", "fifo.wav"))
os.symlink(mp3_path, p("linked.mp3"))
os.symlink(p("Disc 2"), p("Linked Disc"))
tf.tone(p(".hidden.mp3"), seconds=0.3)
os.makedirs(p(".cache"))
tf.tone(p(".cache", "inside hidden.mp3"), seconds=0.3)
with open(p("notes.txt"), "w") as f:
    f.write("liner notes")


def intake(*paths):
    """Runs the intake in a thread so that a hang fails the test instead of blocking it."""
    box = {}

    def go():
        try:
            box["r"] = tf.tagtool_intake(*paths, timeout=60)
        except Exception as e:  # noqa: BLE001
            box["e"] = e

    t = threading.Thread(target=go)
    t.start()
    t.join(90)
    checks.ok(not t.is_alive() and "r" in box, f"intake of {paths} finished: {box.get('e')}")
    return box.get("r")


r = intake(album, mp3_path, p("Disc 2", "fifo.wav"))
if r:
    names = [t["file_name"] for t in r["tracks"]]
    # Track order: by tag number (1, 1, 2, 2), ties by file name, then the untagged
    # one by its leading number 3.
    checks.eq(names, ["a song.flac", "x.aiff", "b song.mp3", "y.m4a", "03 untagged.wav"], "track order")
    checks.eq([t["format"] for t in r["tracks"]], ["flac", "aiff", "mp3", "m4a", "wav"], "formats")
    checks.eq([u["file_name"] for u in r["unreadable"]], ["z big.wav", "zz frag.m4a", "zzz broken.mp3"],
              "unreadable files in the order met")
    msgs = {u["file_name"]: u["message"] for u in r["unreadable"]}
    checks.eq(msgs.get("z big.wav"), "Zavrin can’t save into RF64 files (WAVs over 4 GB) yet", "RF64 message")
    checks.eq(msgs.get("zz frag.m4a"), "Zavrin can’t save into fragmented M4A files", "fragmented message")
    checks.eq(msgs.get("zzz broken.mp3"), "no audio in this MP3", "MP3 without audio")

    checks.eq(r["album"], "Album B", "album: most common")
    checks.eq(r["artist"], "The Band", "artist: the album artist wins over track artists")
    checks.eq(r["year"], "2021", "year: first to lead")
    checks.eq(r["genre"], "Pop", "genre")
    checks.eq(r["discs"], 2, "discs")
    by_name = {t["file_name"]: t for t in r["tracks"]}
    checks.eq(by_name["y.m4a"]["genre"], "Jazz", "a genre that differs stays on the track")
    checks.eq(by_name["b song.mp3"]["genre"], "", "the release genre is not repeated")
    checks.eq(by_name["03 untagged.wav"]["track_no"], 0, "untagged track number")
    checks.eq(by_name["03 untagged.wav"]["disc_no"], 1, "missing disc number counts as 1")
    checks.eq(by_name["b song.mp3"]["track_total"], 3, "track total")
    checks.eq(by_name["x.aiff"]["disc_no"], 2, "AIFF disc")

    for t in r["tracks"]:
        st = os.stat(t["path"])
        checks.eq(t["file_size"], st.st_size, f"{t['file_name']}: size")
        checks.near(t["modified_ms"], st.st_mtime_ns / 1e6, 0.01, f"{t['file_name']}: modified time")
        checks.near(t["duration"], tf.ffprobe_duration(t["path"]), 0.05, f"{t['file_name']}: duration")

    cover = r["cover"]
    if checks.ok(cover is not None, "cover found"):
        ident = tf.run(["identify", "-format", "%w %h %[colorspace]", "-"], input=cover_cmyk).stdout.decode()
        w, h, space = ident.split()
        checks.eq(cover["sha256"], tf.sha256(cover_cmyk), "cover of the first track in track order")
        checks.eq(cover["mime"], "image/jpeg", "cover MIME by its bytes")
        checks.eq([cover["width"], cover["height"]], [int(w), int(h)], "cover pixel size as ImageMagick sees it")
        checks.eq(cover["cmyk"], space == "CMYK", "CMYK flag as ImageMagick sees it")

# A FIFO handed over on its own is skipped, not waited on.
r = intake(p("Disc 2", "fifo.wav"))
if r:
    checks.eq((r["tracks"], r["unreadable"], r["discs"]), ([], [], 0), "a FIFO alone gives nothing")

# A folder with no songs, and a path that does not exist.
empty = os.path.join(work, "Scans")
os.makedirs(empty)
with open(os.path.join(empty, "front.jpg"), "wb") as f:
    f.write(cover_png)
r = intake(empty, os.path.join(work, "missing"))
if r:
    checks.eq((r["tracks"], r["unreadable"], r["discs"], r["cover"]), ([], [], 0, None), "no songs")

# Many songs handed as their folder and one by one: each is read once.
many = os.path.join(work, "Many")
os.makedirs(many)
seed = tf.tone(os.path.join(work, "seed.mp3"), seconds=0.2)
with open(seed, "rb") as f:
    seed_bytes = f.read()
paths = []
for k in range(2000):
    q = os.path.join(many, f"{k:04d} song.mp3")
    with open(q, "wb") as f:
        f.write(seed_bytes)
    paths.append(q)
r = intake(many, *paths)
if r:
    checks.eq(len(r["tracks"]), 2000, "each song once")

tf.cleanup(work)
checks.finish()
