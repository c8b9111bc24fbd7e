"""M4A files made by ffmpeg (AAC and ALAC, moov before and after the audio) and
tagged by mutagen: zavrin-tagtool must read the items mutagen reads, the
duration ffprobe reports, and audio ranges holding every packet ffprobe finds.
Fragmented files are refused."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formatfixtures as fx  # noqa: E402

from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm  # noqa: E402

TEXT_ITEMS = {"title": "\xa9nam", "artist": "\xa9ART", "albumArtist": "aART", "album": "\xa9alb",
              "year": "\xa9day", "genre": "\xa9gen", "writers": "\xa9wrt", "copyright": "cprt"}
FREEFORM = {"UPC": "upc", "BARCODE": "upc", "ISRC": "isrc", "LABEL": "label", "PRODUCER": "producers",
            "FEATURING": "feat"}


def expected_from_mutagen(path):
    tags = MP4(path).tags or {}
    want = fx.empty_tags()
    for ours, item in TEXT_ITEMS.items():
        if item in tags and tags[item]:
            want[ours] = fx.trim(str(tags[item][0]))
    want["year"] = want["year"][:4]
    for item, number, total in (("trkn", "trackNo", "trackTotal"), ("disk", "discNo", "discTotal")):
        if item in tags:
            want[number], want[total] = tags[item][0]
    if "rtng" in tags:
        want["explicit"] = tags["rtng"][0] in (1, 4)
    if "covr" in tags:
        cover = tags["covr"][0]
        mime = "image/png" if cover.imageformat == MP4Cover.FORMAT_PNG else "image/jpeg"
        want["cover"] = fx.cover_summary(bytes(cover), mime)
    # Freeform items in file order; the first one for a field wins.
    for key, values in tags.items():
        if not key.startswith("----:"):
            continue
        field = FREEFORM.get(key.split(":", 2)[2].upper())
        if field and not want[field]:
            want[field] = fx.trim(bytes(values[0]).decode("utf-8", "replace"))
    return want


def tag(path, covers):
    song = MP4(path)
    song["\xa9nam"] = [fx.UNICODE_TITLE]
    song["\xa9ART"] = [" Main Artist "]
    song["aART"] = ["Album Artist"]
    song["\xa9alb"] = ["The Album"]
    song["\xa9day"] = ["2020-01-01T08:00:00Z"]
    song["\xa9gen"] = ["Deep House"]
    song["\xa9wrt"] = ["Writer"]
    song["cprt"] = ["2020 Label"]
    song["trkn"] = [(3, 12)]
    song["disk"] = [(1, 2)]
    song["rtng"] = [4]
    song["covr"] = covers
    song["----:com.apple.iTunes:barcode"] = [MP4FreeForm(b"0123456789012")]
    song["----:com.apple.iTunes:ISRC"] = [MP4FreeForm(b"USRC17607839")]
    song["----:com.apple.iTunes:LABEL"] = [MP4FreeForm(b"Label")]
    song["----:com.apple.iTunes:PRODUCER"] = [MP4FreeForm(b"Producer")]
    song["----:com.apple.iTunes:FEATURING"] = [MP4FreeForm("Guést".encode())]
    song["----:com.apple.iTunes:MOOD"] = [MP4FreeForm(b"not ours")]
    song.save()


def main():
    failures = fx.Failures()
    work = fx.workdir("zavrin-mp4-xc-")
    try:
        png = fx.picture(os.path.join(work, "cover.png"))
        jpeg = fx.picture(os.path.join(work, "cover.jpg"), color="yellow")

        songs = {
            "plain.m4a": fx.tone(os.path.join(work, "plain.m4a"), "-c:a", "aac"),
            "moov-last.m4a": fx.tone(os.path.join(work, "moov-last.m4a"), "-c:a", "aac"),
            "moov-first.m4a": fx.tone(os.path.join(work, "moov-first.m4a"), "-c:a", "aac", "-movflags", "+faststart"),
            "alac.m4a": fx.tone(os.path.join(work, "alac.m4a"), "-c:a", "alac", seconds=1.3),
            "song.mp4": fx.tone(os.path.join(work, "song.mp4"), "-c:a", "aac", seconds=3.7, channels=1),
        }
        tag(songs["moov-last.m4a"], [MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)])
        tag(songs["moov-first.m4a"], [MP4Cover(jpeg, imageformat=MP4Cover.FORMAT_JPEG),
                                      MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)])
        tag(songs["alac.m4a"], [MP4Cover(jpeg, imageformat=MP4Cover.FORMAT_JPEG)])

        # Tags on a song.mp4 with a short track number and the plain rating.
        song = MP4(songs["song.mp4"])
        song["trkn"] = [(7, 0)]
        song["rtng"] = [2]
        song.save()

        for name, path in songs.items():
            got = fx.tagtool_read(path)
            if not failures.check("error" not in got, f"{name}: read failed: {got.get('error')}"):
                continue
            failures.equal(got["format"], "m4a", f"{name}: format")
            want = expected_from_mutagen(path)
            if name == "moov-last.m4a":
                failures.equal(want["title"], fx.UNICODE_TITLE, f"{name}: the fixture carries its title")
            fx.compare_tags(failures, name, got["tags"], want)
            fx.compare_duration(failures, name, path, got["duration"])
            fx.audio_covers_packets(failures, name, path, got["audio"])
            size = os.path.getsize(path)
            for offset, length in got["audio"]:
                failures.check(offset + length <= size, f"{name}: audio range inside the file")
                failures.equal(fx.file_bytes(path, offset - 4, 4), b"mdat", f"{name}: range starts in an mdat atom")

        path = fx.tone(os.path.join(work, "fragmented.m4a"), "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov")
        failures.check(fx.ffprobe_duration(path) > 2.4, "fragmented.m4a: ffprobe reads it")
        failures.equal(fx.tagtool_read(path).get("error"), "Zavrin can’t save into fragmented M4A files",
                       "fragmented.m4a: refused")

        # Cut inside the audio: the mdat atom claims more than the file holds.
        data = fx.file_bytes(songs["moov-first.m4a"])
        cut = os.path.join(work, "cut.m4a")
        with open(cut, "wb") as out:
            out.write(data[: len(data) - 1000])
        failures.equal(fx.tagtool_read(cut).get("error"), "this M4A file is cut short", "cut.m4a: refused")
    finally:
        fx.cleanup(work)
    failures.finish()


if __name__ == "__main__":
    main()
