"""FLAC files made by ffmpeg and tagged by mutagen: zavrin-tagtool must read the
tags mutagen reads, the duration ffprobe reports, and an audio range that starts
where metaflac says the metadata ends and holds every packet ffprobe finds."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formatfixtures as fx  # noqa: E402

from mutagen.flac import FLAC, Picture  # noqa: E402
from mutagen import id3  # noqa: E402

# Vorbis comment names and the tag each fills. A text field shows every value its
# comments give, each once, joined with ", " (as the ID3 reader joins the values of
# one frame); the year, the numbers and the explicit mark take the first comment.
VORBIS_KEYS = {
    "TITLE": "title", "ARTIST": "artist", "ALBUMARTIST": "albumArtist", "ALBUM ARTIST": "albumArtist",
    "ALBUM": "album", "DATE": "year", "YEAR": "year", "GENRE": "genre", "TRACKNUMBER": "trackNo",
    "TRACKTOTAL": "trackTotal", "TOTALTRACKS": "trackTotal", "DISCNUMBER": "discNo",
    "DISCTOTAL": "discTotal", "TOTALDISCS": "discTotal", "COMPOSER": "writers", "SONGWRITER": "writers",
    "PRODUCER": "producers", "ISRC": "isrc", "LABEL": "label", "PUBLISHER": "label",
    "ORGANIZATION": "label", "COPYRIGHT": "copyright", "UPC": "upc", "BARCODE": "upc",
    "FEATURING": "feat", "EXPLICIT": "explicit", "ITUNESADVISORY": "explicit",
}


def expected_from_mutagen(path):
    """What the song's tags are, worked out from mutagen's view of the file."""
    f = FLAC(path)
    table = {}
    seen = {}
    for name, value in (f.tags or []):
        key = VORBIS_KEYS.get(name.upper())
        if key is None:
            continue
        value = fx.trim(value)
        if key not in table:
            table[key] = value
            seen[key] = [value]
        elif key in fx.TEXT_KEYS and key != "year" and value and value not in seen[key]:
            table[key] = f"{table[key]}, {value}" if table[key] else value
            seen[key].append(value)
    want = fx.empty_tags()
    cover = None
    explicit_from_id3 = False
    try:
        prefix = id3.ID3(path)
    except id3.ID3NoHeaderError:
        prefix = None
    if prefix is not None:
        texts = {"title": "TIT2", "artist": "TPE1", "albumArtist": "TPE2", "album": "TALB", "year": "TDRC",
                 "genre": "TCON", "writers": "TCOM", "isrc": "TSRC", "label": "TPUB", "copyright": "TCOP"}
        for key, frame in texts.items():
            if key not in table and frame in prefix and str(prefix[frame].text[0]):
                table[key] = fx.trim(str(prefix[frame].text[0]))
        if "trackNo" not in table and "TRCK" in prefix:
            table["trackNo"] = str(prefix["TRCK"].text[0])
        apics = prefix.getall("APIC")
        if apics:
            front = [p for p in apics if p.type == 3] or apics
            cover = fx.cover_summary(front[0].data, "image/png" if "png" in front[0].mime.lower() else "image/jpeg")
        adv = prefix.getall("TXXX:ITUNESADVISORY")
        explicit_from_id3 = "explicit" not in table and bool(adv) and fx.trim(str(adv[0].text[0])) == "1"
    for key in fx.TEXT_KEYS:
        want[key] = table.get(key, "")
    want["year"] = want["year"][:4]
    for number, total in (("trackNo", "trackTotal"), ("discNo", "discTotal")):
        text = table.get(number, "")
        want[number] = fx.leading_number(text.split("/")[0])
        if table.get(total, ""):
            want[total] = fx.leading_number(table[total])
        else:
            parts = text.split("/")
            want[total] = fx.leading_number(parts[1]) if len(parts) > 1 else 0
    want["explicit"] = explicit_from_id3 or table.get("explicit", "").lower() in ("1", "yes", "true", "explicit")
    # A picture without bytes is no cover.
    with_bytes = [p for p in f.pictures if p.data]
    if cover is None and with_bytes:
        front = [p for p in with_bytes if p.type == 3] or with_bytes
        cover = fx.cover_summary(front[0].data, "image/png" if "png" in front[0].mime.lower() else "image/jpeg")
    want["cover"] = cover
    return want


def metaflac_audio_offset(path):
    """Where the audio starts by metaflac's block list: "fLaC", then each block's
    4-byte header and body."""
    out = subprocess.run(["metaflac", "--list", path], check=True, stdout=subprocess.PIPE).stdout.decode()
    lengths = [int(n) for n in re.findall(r"^\s*length: (\d+)$", out, re.M)]
    return 4 + sum(4 + n for n in lengths)


def add_picture(f, data, mime, kind):
    p = Picture()
    p.type = kind
    p.mime = mime
    p.data = data
    p.width, p.height, p.depth = 48, 32, 24
    f.add_picture(p)


def main():
    failures = fx.Failures()
    work = fx.workdir("zavrin-flac-xc-")
    try:
        png = fx.picture(os.path.join(work, "cover.png"))
        jpeg = fx.picture(os.path.join(work, "back.jpg"), color="blue")

        songs = {}

        path = fx.tone(os.path.join(work, "plain.flac"))
        songs["plain"] = path

        path = fx.tone(os.path.join(work, "full.flac"))
        f = FLAC(path)
        f["TITLE"] = [fx.UNICODE_TITLE]
        f["ARTIST"] = ["  Main Artist "]
        f["ALBUMARTIST"] = ["Album Artist"]
        f["ALBUM"] = ["The Album"]
        f["DATE"] = ["2021-03-04"]
        f["GENRE"] = ["Electronic", "House"]
        f["TRACKNUMBER"] = ["3/12"]
        f["DISCNUMBER"] = ["1"]
        f["DISCTOTAL"] = ["2"]
        f["COMPOSER"] = ["Writer One", "Writer Two"]
        f["SONGWRITER"] = ["Writer Three"]
        f["PRODUCER"] = ["Producer"]
        f["ISRC"] = ["USRC17607839"]
        f["ORGANIZATION"] = ["Label Name"]
        f["COPYRIGHT"] = ["2021 Label Name"]
        f["BARCODE"] = ["0123456789012"]
        f["FEATURING"] = ["Guest"]
        f["EXPLICIT"] = ["Yes"]
        f["CUSTOM"] = ["kept, not read"]
        add_picture(f, jpeg, "image/jpeg", 4)
        add_picture(f, png, "image/png", 3)
        f.save()
        songs["full"] = path

        path = fx.tone(os.path.join(work, "numbers.flac"))
        f = FLAC(path)
        f["TRACKNUMBER"] = ["3000000000/99999999999"]
        f["TOTALDISCS"] = ["7"]
        f["DISCNUMBER"] = ["-2"]
        f["ITUNESADVISORY"] = ["2"]
        f.save()
        songs["numbers"] = path

        # An ID3 tag in front of "fLaC": it completes what the comments leave out,
        # but an empty TITLE comment still hides the ID3 title.
        path = fx.tone(os.path.join(work, "id3prefix.flac"))
        f = FLAC(path)
        f["TITLE"] = [""]
        f["ALBUM"] = ["Comment Album"]
        add_picture(f, jpeg, "image/jpeg", 3)
        f.save()
        tag = id3.ID3()
        tag.add(id3.TIT2(encoding=3, text="Id3 Title"))
        tag.add(id3.TPE1(encoding=3, text="Id3 Artist"))
        tag.add(id3.TALB(encoding=3, text="Id3 Album"))
        tag.add(id3.TRCK(encoding=3, text="9/10"))
        tag.add(id3.APIC(encoding=3, mime="image/png", type=3, desc="front", data=png))
        tag.save(path, v2_version=3)
        songs["id3prefix"] = path

        # A field given several times, under one name or under two, and a value given twice.
        path = fx.tone(os.path.join(work, "several.flac"))
        f = FLAC(path)
        f["TITLE"] = ["One", "Two"]
        f["ARTIST"] = ["Ada", "Bo", "Ada"]
        f["ALBUMARTIST"] = ["The Band"]
        f["ALBUM ARTIST"] = ["The Band"]
        f["LABEL"] = ["Label"]
        f["ORGANIZATION"] = ["Org"]
        f["DATE"] = ["2020", "2021"]
        f.save()
        songs["several"] = path

        # An empty front cover (as some taggers leave behind) beside an "other" picture.
        path = fx.tone(os.path.join(work, "emptypicture.flac"))
        f = FLAC(path)
        add_picture(f, b"", "image/png", 3)
        add_picture(f, jpeg, "image/jpeg", 0)
        f.save()
        songs["emptypicture"] = path

        # 24-bit 96 kHz mono with a cover of a megabyte (a PICTURE block far
        # larger than the others).
        path = fx.tone(os.path.join(work, "hires.flac"), "-sample_fmt", "s32", seconds=1.37, channels=1, rate=96000)
        f = FLAC(path)
        f["TITLE"] = ["Hi-res"]
        big = png + bytes((i * 7919) % 251 for i in range(1 << 20))
        add_picture(f, big, "image/png", 3)
        f.save()
        songs["hires"] = path

        for name, path in songs.items():
            got = fx.tagtool_read(path)
            if not failures.check("error" not in got, f"{name}: read failed: {got.get('error')}"):
                continue
            failures.equal(got["format"], "flac", f"{name}: format")
            fx.compare_tags(failures, name, got["tags"], expected_from_mutagen(path))
            fx.compare_duration(failures, name, path, got["duration"])
            audio = got["audio"]
            size = os.path.getsize(path)
            failures.equal(len(audio), 1, f"{name}: one audio range")
            failures.equal(audio[0][0] + audio[0][1], size, f"{name}: audio runs to the end of the file")
            fx.audio_covers_packets(failures, name, path, audio)
            if name != "id3prefix":
                failures.equal(audio[0][0], metaflac_audio_offset(path), f"{name}: audio starts after the metadata")
            else:
                failures.equal(audio[0][0], metaflac_offset_after_prefix(path, work),
                               f"{name}: audio starts after the ID3 tag and the metadata")
            first_frame = fx.file_bytes(path, audio[0][0], 2)
            failures.check(first_frame[0] == 0xFF and first_frame[1] & 0xFE == 0xF8,
                           f"{name}: audio starts with a frame sync code")

        # Cut short inside its PICTURE block: metaflac cannot list it either; we
        # refuse it instead of reporting an audio range past the end of the file.
        full = fx.file_bytes(songs["full"])
        cut = os.path.join(work, "cut.flac")
        with open(cut, "wb") as out:
            out.write(full[: full.find(png[:64]) + 100])
        listed = subprocess.run(["metaflac", "--list", cut], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        failures.check(listed.returncode != 0, "cut: metaflac refuses the cut file")
        got = fx.tagtool_read(cut)
        failures.equal(got.get("error"), "this FLAC file’s header is cut short", "cut: refused")
    finally:
        fx.cleanup(work)
    failures.finish()


def metaflac_offset_after_prefix(path, work):
    """metaflac does not look past an ID3 prefix: list a copy without it. The
    prefix's length is mutagen's size of the ID3 tag."""
    data = fx.file_bytes(path)
    start = id3.ID3(path).size
    assert data[start:start + 4] == b"fLaC", "mutagen's ID3 size does not end at fLaC"
    bare = os.path.join(work, "bare.flac")
    with open(bare, "wb") as out:
        out.write(data[start:])
    return start + metaflac_audio_offset(bare)


if __name__ == "__main__":
    main()
