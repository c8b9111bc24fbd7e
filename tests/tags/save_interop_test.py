"""After a save, independent tools read exactly the wanted tags and the audio decodes
to the same samples: mutagen, metaflac, flac -t, exiftool and ffmpeg."""
import hashlib
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from save_helpers import (Failed, audio_md5, base_job, check, check_eq, ffmpeg, flac_parts,
                          flac_picture_body, main, metaflac_comments, png, run, save, sine, stream_md5,
                          leftovers, vorbis_body, write_flac)
from formatfixtures import tagtool_read  # noqa: E402
from tagfixtures import (frame_v22, frame_v23, frame_v24, id3v2_bytes, text_body,  # noqa: E402
                         unsynchronise)

import mutagen  # noqa: E402
from mutagen.flac import FLAC, Picture  # noqa: E402
from mutagen.id3 import (APIC, CHAP, COMM, CTOC, GEOB, ID3, IPLS, PRIV, TDOR, TDRC, TIPL, TIT2, TIT3,  # noqa: E402
                         TPUB, TXXX, WXXX, CTOCFlags)
from mutagen.mp4 import MP4  # noqa: E402

TITLE = "Song 1 (feat. Ada, Bo)"


def saved_ok(results, n=1):
    check_eq(len(results), n, "result count")
    for r in results:
        check(r["ok"], f"save failed: {r}")
        check_eq(r["class"], 255, "class of a success")
        check(r["mark"] and r["mark"]["size"] > 0, "a success carries the new mark")


def check_id3(tags, cover_bytes):
    check_eq(tags.version[:2], (2, 3), "ID3 version")
    check_eq(str(tags["TIT2"]), TITLE, "TIT2")
    check_eq(str(tags["TPE1"]), "Mara Vell", "TPE1")
    check_eq(str(tags["TPE2"]), "Mara Vell", "TPE2")
    check_eq(str(tags["TALB"]), "Night Drive", "TALB")
    # mutagen upgrades a 2.3 TYER to TDRC unless told not to translate
    check_eq(str(tags.get("TYER") or tags.get("TDRC")), "2024", "TYER")
    check_eq(str(tags["TCON"]), "Electronic", "TCON")
    check_eq(str(tags["TRCK"]), "3/12", "TRCK")
    check_eq(str(tags["TPOS"]), "1/2", "TPOS")
    check_eq(str(tags["TCOM"]), "W One, W Two", "TCOM")
    check_eq(str(tags["TSRC"]), "USXXX2400001", "TSRC")
    check_eq(str(tags["TPUB"]), "Low Tide", "TPUB")
    check_eq(str(tags["TCOP"]), "2024 Low Tide", "TCOP")
    check_eq(str(tags["TXXX:PRODUCER"]), "P One", "TXXX PRODUCER")
    check_eq(str(tags["TXXX:BARCODE"]), "123456789012", "TXXX BARCODE")
    check_eq(str(tags["TXXX:ITUNESADVISORY"]), "1", "TXXX ITUNESADVISORY")
    apics = tags.getall("APIC")
    check_eq(len(apics), 1, "one APIC")
    check_eq(apics[0].type, 3, "APIC is the front cover")
    check_eq(apics[0].mime, "image/png", "APIC MIME")
    check_eq(apics[0].data, cover_bytes, "APIC picture bytes")


def with_cover(job, d):
    cover = png(os.path.join(d, "cover.png"))
    job["cover"] = {"mime": "", "path": cover}
    with open(cover, "rb") as f:
        return f.read()


def test_mp3(d):
    song = os.path.join(d, "song.mp3")
    sine(song, "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "4",
         "-write_id3v1", "1", "-metadata", "title=Old")
    # Frames in UTF-8 (a 2.4 encoding) that the 2.3 tag must carry over re-encoded.
    old = ID3(song)
    old.add(COMM(encoding=3, lang="eng", desc="note", text="keep me ë Ж"))
    old.add(TXXX(encoding=3, desc="replaygain_track_gain", text="-3 dB"))
    old.add(TXXX(encoding=3, desc=" barcode ", text="old code"))
    old.add(APIC(encoding=3, mime="image/jpeg", type=0, desc="old", data=b"\xff\xd8old"))
    old.save(song, v2_version=4, v1=1)
    before = stream_md5(song)
    job = base_job([song])
    cover = with_cover(job, d)
    progress, results = save(job, d)
    saved_ok(results)
    check_id3(ID3(song, translate=False), cover)
    tags = ID3(song)
    comms = [(c.lang, c.desc, c.text) for c in tags.getall("COMM")]
    check_eq(comms, [("eng", "note", ["keep me ë Ж"])], "the old comment is kept")
    check_eq(str(tags["TXXX:replaygain_track_gain"]), "-3 dB", "unmanaged TXXX kept")
    check("TXXX: barcode " not in tags, "a managed TXXX is dropped")
    with open(song, "rb") as f:
        data = f.read()
    check(data[-128:-125] != b"TAG", "the ID3v1 block is gone")
    check_eq(stream_md5(song), before, "MP3 audio frames unchanged")
    check_eq(leftovers(d, ["song.mp3", "cover.png", "job.json"]), [], "left files")


def test_wav(d):
    song = os.path.join(d, "song.wav")
    sine(song, "-c:a", "pcm_s16le", "-metadata", "title=Old")
    before = audio_md5(song)
    job = base_job([song])
    cover = with_cover(job, d)
    _, results = save(job, d)
    saved_ok(results)
    check_id3(mutagen.File(song).tags, cover)
    exif = exiftool(song)
    check_eq(exif.get("RIFF:Title"), TITLE, "INFO INAM")
    check_eq(exif.get("RIFF:Artist"), "Mara Vell", "INFO IART")
    check_eq(exif.get("RIFF:Product"), "Night Drive", "INFO IPRD")
    check_eq(exif.get("RIFF:Genre"), "Electronic", "INFO IGNR")
    check_eq(str(exif.get("RIFF:TrackNumber")), "3", "INFO ITRK")
    check_eq(exif.get("RIFF:Copyright"), "\u2117 2024 Low Tide", "INFO ICOP")
    check(str(exif.get("RIFF:Software", "")).startswith("Lavf"), "the ISFT item is kept")
    check_eq(audio_md5(song), before, "WAV samples unchanged")
    probe = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", song])
    check(abs(float(probe.stdout) - 2.0) < 0.01, "ffprobe still reads the WAV")


def exiftool(path):
    import json
    out = run(["exiftool", "-j", "-a", "-G1", "-charset", "utf8", "-charset", "riff=utf8", path]).stdout
    items = json.loads(out)[0]
    # -G1 groups: RIFF INFO tags come as "RIFF:Title"; keep the last word of each group
    return {k.split(":")[0].split("-")[0] + ":" + k.split(":")[-1]: v for k, v in items.items()}


def test_aiff(d):
    song = os.path.join(d, "song.aiff")
    sine(song, "-c:a", "pcm_s16be", "-metadata", "title=Old", "-metadata", "author=Old Artist")
    before = audio_md5(song)
    job = base_job([song])
    job["songs"][0]["artist"] = "Žofia Łuk"  # outside Latin-1 in AUTH
    cover = with_cover(job, d)
    _, results = save(job, d)
    saved_ok(results)
    tags = mutagen.File(song).tags
    check_eq(str(tags["TPE1"]), "Žofia Łuk", "ID3 keeps the full artist")
    check_eq(str(tags["TIT2"]), TITLE, "TIT2")
    check_eq(len(tags.getall("APIC")), 1, "one APIC")
    check_eq(tags.getall("APIC")[0].data, cover, "APIC bytes")
    exif = exiftool(song)
    check_eq(exif.get("AIFF:Name"), TITLE, "AIFF NAME")
    check_eq(exif.get("AIFF:Author"), "?ofia ?uk", "AIFF AUTH: non-Latin-1 as ?")
    check_eq(audio_md5(song), before, "AIFF samples unchanged")


def test_aifc_keeps_its_form(d):
    song = os.path.join(d, "song.aifc")
    sine(song, "-c:a", "pcm_s16be", "-f", "aiff", "-write_id3v2", "0")
    with open(song, "rb") as f:
        form = f.read(12)[8:12]
    job = base_job([song])
    _, results = save(job, d)
    saved_ok(results)
    with open(song, "rb") as f:
        check_eq(f.read(12)[8:12], form, "form type kept")


def test_flac(d):
    song = os.path.join(d, "song.flac")
    sine(song, "-c:a", "flac", "-metadata", "title=Old", "-metadata", "REPLAYGAIN_TRACK_GAIN=-3 dB")
    back = png(os.path.join(d, "back.png"), "32x32")
    run(["metaflac", f"--import-picture-from=4||back||{back}", song])
    run(["metaflac", "--add-seekpoint=1s", song])
    before = audio_md5(song)
    job = base_job([song])
    cover = with_cover(job, d)
    _, results = save(job, d)
    saved_ok(results)
    run(["flac", "-t", "-s", song])
    listing = run(["metaflac", "--list", song]).stdout.decode()
    lines = listing.splitlines()
    types = [lines[i + 1].split(":", 1)[1].strip().split()[0] for i, line in enumerate(lines)
             if line.startswith("METADATA block #")]
    check_eq(types, ["0", "3", "4", "6", "6", "1"], "block order")
    lengths = [int(lines[i + 3].split(":")[1]) for i, line in enumerate(lines)
               if line.startswith("METADATA block #")]
    check_eq(lengths[-1], 8192, "padding last, 8192 bytes")
    check_eq(listing.count("is last: true"), 1, "one last block")
    f = FLAC(song)
    check_eq(f["TITLE"], [TITLE], "TITLE")
    check_eq(f["TRACKNUMBER"], ["3"], "TRACKNUMBER")
    check_eq(f["TRACKTOTAL"], ["12"], "TRACKTOTAL")
    check_eq(f["DISCNUMBER"], ["1"], "DISCNUMBER")
    check_eq(f["DISCTOTAL"], ["2"], "DISCTOTAL")
    check_eq(f["COPYRIGHT"], ["\u2117 2024 Low Tide"], "COPYRIGHT")
    check_eq(f["ITUNESADVISORY"], ["1"], "ITUNESADVISORY")
    check_eq(f["replaygain_track_gain"], ["-3 dB"], "unmanaged comment kept")
    pics = sorted((p.type, p.data) for p in f.pictures)
    check_eq([t for t, _ in pics], [3, 4], "front cover and back cover")
    check_eq(pics[0][1], cover, "front cover bytes")
    check_eq(audio_md5(song), before, "FLAC samples unchanged")


def test_flac_back_cover_only_saves_without_cover(d):
    song = os.path.join(d, "song.flac")
    sine(song, "-c:a", "flac")
    back = png(os.path.join(d, "back.png"), "32x32")
    run(["metaflac", f"--import-picture-from=4||back||{back}", song])
    job = base_job([song])
    _, results = save(job, d)
    saved_ok(results)
    _, results = save(job, d)  # and again: it must not fail on the cover either
    saved_ok(results)
    check_eq([p.type for p in FLAC(song).pictures], [4], "the back cover stays")


def test_flac_pictures_the_save_does_not_replace_keep_their_bytes(d):
    # A GIF band logo and a lead-artist picture given as a link (MIME "-->", a URL as
    # its data) stay exactly as stored: MIME text, description, sizes and data.
    song = os.path.join(d, "song.flac")
    sine(song, "-c:a", "flac")
    gif = os.path.join(d, "logo.gif")
    ffmpeg("-f", "lavfi", "-i", "color=c=blue:s=16x8", "-frames:v", "1", gif)
    run(["metaflac", f"--import-picture-from=8|image/gif|band logo|16x8x8/2|{gif}", song])
    run(["metaflac", "--import-picture-from=7|-->|lead artist|300x300x24|https://example.com/lead.png", song])

    def kept(path):
        return [(p.type, p.mime, p.desc, p.width, p.height, p.depth, p.colors, hashlib.sha256(p.data).hexdigest())
                for p in FLAC(path).pictures if p.type not in (0, 3)]
    before = kept(song)
    check_eq([p[:3] for p in before], [(8, "image/gif", "band logo"), (7, "-->", "lead artist")], "fixture")
    job = base_job([song])
    cover = with_cover(job, d)
    _, results = save(job, d)
    saved_ok(results)
    check_eq(kept(song), before, "pictures kept as stored")
    fronts = [p.data for p in FLAC(song).pictures if p.type == 3]
    check_eq(fronts, [cover], "the new front cover")
    run(["flac", "-t", "-s", song])

# ---- FLAC saves keep what they do not change ----
# Each case makes a song, the job that saves it, and the checks of what the save must
# have kept (by metaflac's bytes or mutagen) besides the new tags; every case also
# checks that flac accepts the file and that the decoded audio is the same.

def flac_tone(d):
    return sine(os.path.join(d, "song.flac"), "-c:a", "flac", seconds=1)


def with_comment_block(song, vendor, comments):
    prefix, blocks, audio = flac_parts(song)
    blocks = [(kind, body) for kind, body in blocks if kind != 4]
    blocks.insert(1, (4, vorbis_body(vendor, comments)))
    write_flac(song, prefix, blocks, audio)


def flac_comments_not_utf8_or_not_tags(d):
    # Latin-1 bytes as old taggers wrote them, a comment without "=" and one without a
    # name: the save replaces none of them, so each keeps its bytes, and so does the vendor.
    song = flac_tone(d)
    kept = [b"COMMENT=Caf\xe9", b"JUSTTEXT", b"=value"]
    with_comment_block(song, b"ref\xe9 lib", kept[:1] + [b"TITLE=Old"] + kept[1:])

    def saved():
        vendor, comments = metaflac_comments(song)
        check_eq(vendor, b"ref\xe9 lib", "the vendor text, byte for byte")
        check_eq(comments[:3], kept, "the comments the save does not replace, byte for byte")
        check_eq(FLAC(song)["TITLE"], [TITLE], "the new title")
    return song, base_job([song]), saved


def flac_several_values(d):
    # Two ARTIST and two GENRE comments show as one value each; left as they were, they
    # are written back as they were. The writers, edited, become one new comment.
    song = flac_tone(d)
    f = FLAC(song)
    f["ARTIST"], f["GENRE"], f["COMPOSER"] = ["Ada", "Bo"], ["House", "Techno"], ["W1", "W2"]
    f.save()
    tags = tagtool_read(song)["tags"]
    check_eq((tags["artist"], tags["genre"], tags["writers"]), ("Ada, Bo", "House, Techno", "W1, W2"),
             "several values shown as one")
    job = base_job([song])
    job["songs"][0].update(artist="Ada, Bo", genre="House, Techno")

    def saved():
        f = FLAC(song)
        check_eq((f["ARTIST"], f["GENRE"]), (["Ada", "Bo"], ["House", "Techno"]), "unedited values as they were")
        check_eq(f["COMPOSER"], ["W One, W Two"], "the edited writers")
        comments = metaflac_comments(song)[1]
        check(b"ARTIST=Ada" in comments and comments[comments.index(b"ARTIST=Ada") + 1] == b"ARTIST=Bo",
              "the ARTIST comments in their order")
    return song, job, saved


def flac_id3_tag_in_front(d):
    # An ID3v2 tag in front of "fLaC" stays byte for byte with its COMM, TXXX and PRIV
    # frames. Its label, cleared in the job, is hidden by an empty LABEL comment.
    song = flac_tone(d)
    tag = ID3()
    tag.add(TIT2(encoding=3, text="Id3 Title"))
    tag.add(TPUB(encoding=3, text="Id3 Label"))
    tag.add(COMM(encoding=3, lang="eng", desc="note", text="keep me"))
    tag.add(TXXX(encoding=3, desc="replaygain_track_gain", text="-3 dB"))
    tag.add(PRIV(owner="example.com", data=b"\x00\x01private"))
    tag.save(song, v2_version=3)
    prefix = flac_parts(song)[0]
    job = base_job([song], label="")

    def saved():
        check_eq(flac_parts(song)[0], prefix, "the bytes in front of fLaC")
        tags = ID3(song)
        check_eq(str(tags["COMM:note:eng"]), "keep me", "COMM")
        check_eq(str(tags["TXXX:replaygain_track_gain"]), "-3 dB", "TXXX")
        check_eq([(p.owner, p.data) for p in tags.getall("PRIV")], [("example.com", b"\x00\x01private")], "PRIV")
        check_eq(FLAC(song)["LABEL"], [""], "an empty LABEL comment hides the ID3 label")
        got = tagtool_read(song)["tags"]
        check_eq((got["title"], got["label"]), (TITLE, ""), "title and label as saved")
    return song, job, saved


def flac_id3_tag_in_front_shows_the_cover(d):
    # The reader takes the cover from the ID3 tag in front: a new cover rewrites that
    # tag (its other frames kept) and goes into a PICTURE block for FLAC readers too.
    song = flac_tone(d)
    tag = ID3()
    tag.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="old", data=b"\xff\xd8old cover"))
    tag.add(COMM(encoding=3, lang="eng", desc="note", text="keep me"))
    tag.save(song, v2_version=4)
    job = base_job([song])
    cover = with_cover(job, d)

    def saved():
        tags = ID3(song)
        check_eq([a.data for a in tags.getall("APIC")], [cover], "the ID3 tag holds the new cover")
        check_eq(str(tags["COMM:note:eng"]), "keep me", "COMM")
        check_eq([(p.type, p.data) for p in FLAC(song).pictures], [(3, cover)], "the PICTURE block")
        check_eq(tagtool_read(song)["tags"]["cover"]["sha256"], hashlib.sha256(cover).hexdigest(), "cover read")
    return song, job, saved


def add_picture(song, kind, data, desc):
    f = FLAC(song)
    p = Picture()
    p.type, p.mime, p.desc, p.data = kind, "image/png", desc, data
    p.width, p.height, p.depth = 64, 48, 24
    f.add_picture(p)
    f.save()


def pictures(song):
    return [(p.type, p.mime, p.desc, p.width, p.height, p.depth, p.data) for p in FLAC(song).pictures]


def flac_other_picture_beside_the_front_cover(d):
    # A picture of type 0 ("other") and the front cover: only the front cover gives way.
    song = flac_tone(d)
    add_picture(song, 0, open(png(os.path.join(d, "other.png"), "16x16"), "rb").read(), "other")
    add_picture(song, 3, open(png(os.path.join(d, "front.png"), "24x24"), "rb").read(), "front")
    other = pictures(song)[0]
    job = base_job([song])
    cover = with_cover(job, d)

    def saved():
        check_eq(pictures(song), [other, (3, "image/png", "", 0, 0, 0, cover)], "the other picture as it was")
    return song, job, saved


def flac_same_cover_keeps_every_picture(d):
    # The job's cover is the song's own: no picture changes.
    song = flac_tone(d)
    front = open(png(os.path.join(d, "cover.png")), "rb").read()
    add_picture(song, 3, front, "front")
    add_picture(song, 0, b"\x89PNG other", "other")
    blocks = [body for kind, body in flac_parts(song)[1] if kind == 6]
    job = base_job([song])
    with_cover(job, d)

    def saved():
        check_eq([body for kind, body in flac_parts(song)[1] if kind == 6], blocks, "PICTURE blocks, byte for byte")
    return song, job, saved


def flac_empty_picture(d):
    # A PICTURE block without bytes is no cover; it stays, and the new cover comes in.
    song = flac_tone(d)
    prefix, blocks, audio = flac_parts(song)
    empty = flac_picture_body(3, b"image/png", b"")
    write_flac(song, prefix, blocks[:1] + [(6, empty)] + blocks[1:], audio)
    check_eq(tagtool_read(song)["tags"]["cover"], None, "an empty picture is no cover")
    intake = json.loads(run([os.environ["ZAVRIN_TAGTOOL"], "intake", song]).stdout)
    check_eq(intake.get("cover"), None, "the release has no cover")
    job = base_job([song])
    cover = with_cover(job, d)

    def saved():
        check_eq([body for kind, body in flac_parts(song)[1] if kind == 6][0], empty, "the empty block as it was")
        check_eq([(p.type, p.data) for p in FLAC(song).pictures], [(3, b""), (3, cover)], "pictures")
        check_eq(tagtool_read(song)["tags"]["cover"]["sha256"], hashlib.sha256(cover).hexdigest(), "cover read")
    return song, job, saved


def flac_advisory(stored, explicit, want):
    def make(d):
        song = flac_tone(d)
        f = FLAC(song)
        f["ITUNESADVISORY"] = [stored]
        f.save()
        job = base_job([song])
        job["songs"][0]["explicit"] = explicit

        def saved():
            check_eq(FLAC(song)["ITUNESADVISORY"], want, "ITUNESADVISORY")
            check_eq(tagtool_read(song)["tags"]["explicit"], explicit, "explicit as saved")
        return song, job, saved
    make.__name__ = f"flac_advisory_{stored}_{'explicit' if explicit else 'not_explicit'}"
    return make


FLAC_KEEPS = [flac_comments_not_utf8_or_not_tags, flac_several_values, flac_id3_tag_in_front,
              flac_id3_tag_in_front_shows_the_cover, flac_other_picture_beside_the_front_cover,
              flac_same_cover_keeps_every_picture, flac_empty_picture,
              # A clean mark stays while the track is not explicit; marked explicit, the
              # track gets the explicit mark instead.
              flac_advisory("2", False, ["2"]), flac_advisory("2", True, ["1"])]


def test_flac_saves_keep_what_they_do_not_change(d):
    for make in FLAC_KEEPS:
        case = os.path.join(d, make.__name__)
        os.makedirs(case)
        try:
            song, job, saved = make(case)
            before = audio_md5(song)
            _, results = save(job, case)
            saved_ok(results)
            run(["flac", "-t", "-s", song])
            check_eq(audio_md5(song), before, "FLAC samples unchanged")
            check_eq(FLAC(song)["TITLE"], [TITLE], "TITLE")
            saved()
            # A second save of the same job changes nothing.
            first = open(song, "rb").read()
            saved_ok(save(job, case)[1])
            check(open(song, "rb").read() == first, "a second save is stable")
        except Failed as e:
            raise Failed(f"{make.__name__}: {e}")


def test_id3_clean_advisory_and_empty_picture(d):
    # MP3, WAV and AIFF carry ID3 tags: a clean mark (TXXX ITUNESADVISORY 2) stays while
    # the track is not explicit and gives way to "1" when it is; an APIC without bytes
    # is no cover.
    for name, extra in (("song.mp3", ["-c:a", "libmp3lame"]), ("song.wav", []), ("song.aiff", [])):
        for explicit, want in ((False, "2"), (True, "1")):
            song = sine(os.path.join(d, name), *extra, seconds=1)
            f = mutagen.File(song)
            if f.tags is None:
                f.add_tags()
            f.tags.add(TXXX(encoding=3, desc="ITUNESADVISORY", text="2"))
            f.tags.add(APIC(encoding=0, mime="image/png", type=3, desc="", data=b""))
            f.save()
            what = f"{name}, explicit {explicit}"
            check_eq(tagtool_read(song)["tags"]["cover"], None, f"{what}: an empty APIC is no cover")
            before = audio_md5(song)
            job = base_job([song])
            job["songs"][0]["explicit"] = explicit
            saved_ok(save(job, d)[1])
            check_eq([str(t) for t in mutagen.File(song).tags.getall("TXXX:ITUNESADVISORY")], [want],
                     f"{what}: ITUNESADVISORY")
            check_eq(tagtool_read(song)["tags"]["explicit"], explicit, f"{what}: explicit as saved")
            check_eq(audio_md5(song), before, f"{what}: audio")
            os.remove(song)


def test_mp3_v24_tag_wide_unsynchronisation(d):
    # A version 2.4 tag whose header says it is unsynchronised: every frame is, so the
    # stuffing zeros come out before a frame is read or kept (a PRIV frame's data).
    song = os.path.join(d, "song.mp3")
    sine(song, "-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "0")
    data = b"\xff\xe0\xff\x00\x01\xff"
    frames = (frame_v24("TIT2", unsynchronise(text_body("Old"))) +
              frame_v24("PRIV", unsynchronise(b"example.com\0" + data)))
    with open(song, "rb") as f:
        audio = f.read()
    with open(song, "wb") as f:
        f.write(id3v2_bytes(4, frames, flags=0x80) + audio)
    check_eq([(p.owner, p.data) for p in ID3(song).getall("PRIV")], [("example.com", data)], "fixture")
    before = stream_md5(song)
    _, results = save(base_job([song]), d)
    saved_ok(results)
    tags = ID3(song)
    check_eq([(p.owner, p.data) for p in tags.getall("PRIV")], [("example.com", data)], "PRIV kept as it was")
    check_eq(str(tags["TIT2"]), TITLE, "TIT2")
    check_eq(stream_md5(song), before, "MP3 audio frames unchanged")


def mp3_song(d, tag):
    """An MP3 whose only tag is `tag` (bytes, or an ID3 to save as version 2.4)."""
    song = os.path.join(d, "song.mp3")
    sine(song, "-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "0")
    if isinstance(tag, bytes):
        with open(song, "rb") as f:
            audio = f.read()
        with open(song, "wb") as f:
            f.write(tag + audio)
    else:
        tag.save(song, v2_version=4)
    return song


def people(frame):
    return [list(p) for p in frame.people]


def shown(frame):
    """A frame's fields as mutagen reads them, but its text encoding (which a version
    2.3 tag may have to change); embedded frames likewise."""
    out = []
    for spec in frame._framespec + frame._optionalspec:
        value = getattr(frame, spec.name, None)
        if spec.name == "encoding":
            continue
        if spec.name == "sub_frames":
            value = sorted((k, shown(f)) for k, f in value.items())
        elif isinstance(value, list):
            value = [v if isinstance(v, (list, bytes)) else str(v) for v in value]
        elif not isinstance(value, (bytes, str, type(None))):
            value = int(value)
        out.append((spec.name, value))
    return out


def frames_of(tags, *ids):
    """The frames named, as mutagen shows them."""
    return {i: sorted(repr(shown(f)) for f in tags.getall(i)) for i in ids}


def itunes_plain_sizes():
    # Version 2.4 with 2.3's plain frame sizes, as iTunes wrote them: a 300-character
    # comment, then an encoder and a user text that a syncsafe reading never reaches.
    comment = "long note " * 30
    frames = (frame_v23("TIT2", text_body("Old", 0)) +
              frame_v23("COMM", b"\x01eng\xff\xfe\x00\x00" + comment.encode("utf-16-le")) +
              frame_v23("TENC", text_body("iTunes 12.1", 0)) +
              frame_v23("TXXX", text_body("iTunNORM\0 000001 000002", 0)))
    return id3v2_bytes(4, frames, padding=100), ("COMM", "TENC", "TXXX:iTunNORM")


def chapters_in_v24():
    # Sub-frames in UTF-8 with syncsafe sizes above 127, which a 2.3 reader misreads.
    tag = ID3()
    tag.add(CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=["ch0", "ch1"],
                 sub_frames=[TIT2(encoding=3, text="Contents ë")]))
    tag.add(CHAP(element_id="ch0", start_time=0, end_time=1000, sub_frames=[
        TIT2(encoding=3, text="Intro — " + "Ж" * 60), TIT3(encoding=3, text="sub title" * 22)]))
    tag.add(CHAP(element_id="ch1", start_time=1000, end_time=2000, sub_frames=[
        TIT2(encoding=3, text="Outro"), WXXX(encoding=3, desc="link ë", url="https://example.com/ch1")]))
    return tag, ("CTOC", "CHAP")


def utf8_links_and_objects():
    tag = ID3()
    tag.add(TIT2(encoding=3, text="Old"))
    tag.add(WXXX(encoding=3, desc="shop ë Ж", url="https://example.com/a?b=c"))
    tag.add(GEOB(encoding=3, mime="application/octet-stream", filename="naïve Ж.bin", desc="blob ë",
                 data=b"\x00\x01\xff\xfe" * 8))
    return tag, ("WXXX", "GEOB")


def version22():
    frames = b"".join([
        frame_v22("TT2", text_body("Old", 0)), frame_v22("TEN", text_body("Old Encoder", 0)),
        frame_v22("TT3", text_body("The Subtitle", 1)), frame_v22("TBP", text_body("120", 0)),
        frame_v22("POP", b"someone@example.com\0\xc4\x00\x00\x01\x02"),
        frame_v22("UFI", b"http://musicbrainz.org\0" + b"4f5e-11aa"),
        frame_v22("TOA", text_body("Original Artist", 0)), frame_v22("TXT", text_body("Lyricist", 0)),
    ])
    return id3v2_bytes(2, frames, padding=32), ("TENC", "TIT3", "TBPM", "POPM", "UFID", "TOPE", "TEXT")


def encrypted_frames():
    # An encrypted comment (method 0x80, registered by the ENCR frame) and an encrypted
    # frame of unknown content: kept byte for byte, flags and all.
    sealed = frame_v23("COMM", b"\x80" + bytes(range(40)), flags=0x0040)
    grouped = frame_v23("PRIV", b"\x80\x07" + b"\xaa" * 9, flags=0x2060)
    frames = (frame_v23("TIT2", text_body("Old", 0)) + sealed +
              frame_v23("ENCR", b"http://example.com/enc\0\x80key") + grouped)
    return id3v2_bytes(3, frames), (sealed, grouped)


def involved_people(version):
    if version == 4:
        tag = ID3()
        tag.add(TIPL(encoding=3, people=[["producer", "Ann"], ["mix engineer", "Bøb"], ["mastering", "Ж"]]))
        return tag
    body = b"\x00" + b"\0".join(x.encode("latin-1") for x in
                                ["Producer", "Ann", "engineer", "Bob", "mastering", "Cy"]) + b"\0"
    return id3v2_bytes(3, frame_v23("IPLS", body))


def dates(version, year):
    if version == 4:
        tag = ID3()
        tag.add(TDRC(encoding=3, text=f"{year}-05-01T10:30"))
        tag.add(TDOR(encoding=3, text="1975-03-02"))
        return tag
    frames = b"".join(frame_v23(i, text_body(t, 0)) for i, t in
                      [("TYER", year), ("TDAT", "0105"), ("TIME", "1030"), ("TRDA", "May 1st"), ("TORY", "1975")])
    return id3v2_bytes(3, frames)


def test_mp3_keeps_what_it_does_not_manage(d):
    # Frames no field stands for, in the forms real taggers leave them: after a save
    # mutagen reads them as it did before (in version 2.3), the new tags as written
    # and the audio frames unchanged.
    def same(ids):
        def check_kept(before, after, raw):
            check_eq(frames_of(after, *ids), frames_of(before, *ids), "kept frames")
        return check_kept

    def kept_bytes(frames):
        def check_kept(before, after, raw):
            check_eq([f for f in after.unknown_frames if f[:4] != b"ENCR"], list(frames), "encrypted frames as stored")
            for f in frames:
                check(f in raw, f"{f[:4]} kept byte for byte")
            check_eq(frames_of(after, "ENCR"), frames_of(before, "ENCR"), "ENCR")
        return check_kept

    def kept_people(want):
        def check_kept(before, after, raw):
            check_eq(people(after["IPLS"]) if "IPLS" in after else None, want, "the other involved people")
            check_eq(str(after["TXXX:PRODUCER"]), "P One", "the producers beside them")
        return check_kept

    def kept_dates(want):
        def check_kept(before, after, raw):
            got = {i: str(after[i]) for i in ("TYER", "TDAT", "TIME", "TRDA", "TORY", "TDRC", "TDOR") if i in after}
            check_eq(got, want, "date frames")
        return check_kept

    itunes, itunes_ids = itunes_plain_sizes()
    v22, v22_ids = version22()
    toc, toc_ids = chapters_in_v24()
    links, links_ids = utf8_links_and_objects()
    sealed, sealed_frames = encrypted_frames()
    year_frames = {"TYER": "2024", "TDAT": "0105", "TIME": "1030", "TRDA": "May 1st", "TORY": "1975"}
    cases = [
        ("itunes v2.4 plain sizes", itunes, same(itunes_ids)),
        ("chapters", toc, same(toc_ids)),
        ("utf-8 WXXX and GEOB", links, same(links_ids)),
        ("version 2.2", v22, same(v22_ids)),
        ("encrypted", sealed, kept_bytes(sealed_frames)),
        ("IPLS", involved_people(3), kept_people([["engineer", "Bob"], ["mastering", "Cy"]])),
        ("TIPL", involved_people(4), kept_people([["mix engineer", "Bøb"], ["mastering", "Ж"]])),
        ("dates, year unchanged", dates(3, "2024"), kept_dates(year_frames)),
        ("dates, year changed", dates(3, "2019"), kept_dates({"TYER": "2024", "TORY": "1975"})),
        ("v2.4 dates", dates(4, "2024"), kept_dates({"TYER": "2024", "TDAT": "0105", "TIME": "1030",
                                                      "TORY": "1975"})),
    ]
    for name, tag, check_kept in cases:
        song = mp3_song(d, tag)
        before = ID3(song, translate=False)
        audio = stream_md5(song)
        job = base_job([song])
        cover = with_cover(job, d)
        _, results = save(job, d)
        try:
            saved_ok(results)
            after = ID3(song, translate=False)
            check_id3(after, cover)
            with open(song, "rb") as f:
                check_kept(before, after, f.read(after.size))
            check_eq(stream_md5(song), audio, "MP3 audio frames unchanged")
            with open(song, "rb") as f:
                first = f.read()
            _, results = save(job, d)
            saved_ok(results)
            with open(song, "rb") as f:
                check(f.read() == first, "a second save changes nothing")
        except Failed as e:
            raise Failed(f"{name}: {e}")
        os.remove(song)


def m4a_case(d, faststart):
    song = os.path.join(d, "song.m4a")
    extra = ["-movflags", "+faststart"] if faststart else []
    sine(song, "-c:a", "aac", "-b:a", "96k", "-metadata", "title=Old",
         "-metadata", "encoder=keep", *extra)
    with open(song, "rb") as f:
        head = f.read(64)
    check_eq(b"moov" in head[:64] and faststart or not faststart, True, "fixture layout")
    # Items another tagger wrote (mutagen also leaves its "free" padding in the meta).
    pre = MP4(song)
    pre["\xa9cmt"] = ["keep this comment"]
    pre["----:com.apple.iTunes:MOOD"] = [b"calm"]
    pre["----:com.apple.iTunes:isrc"] = [b"OLDISRC"]
    pre.save()
    before = stream_md5(song)
    job = base_job([song])
    cover = with_cover(job, d)
    _, results = save(job, d)
    saved_ok(results)
    m = MP4(song)
    check_eq(m["\xa9cmt"], ["keep this comment"], "an unmanaged item is kept")
    check_eq([bytes(v) for v in m["----:com.apple.iTunes:MOOD"]], [b"calm"], "an unmanaged freeform item")
    check("----:com.apple.iTunes:isrc" not in m, "a managed freeform item in lower case is dropped")
    check_eq([bytes(v) for v in m["----:com.apple.iTunes:ISRC"]], [b"USXXX2400001"], "ISRC")
    check_eq(m["\xa9gen"], ["Electronic"], "©gen")
    check_eq(m["\xa9nam"], [TITLE], "©nam")
    check_eq(m["\xa9ART"], ["Mara Vell"], "©ART")
    check_eq(m["aART"], ["Mara Vell"], "aART")
    check_eq(m["\xa9alb"], ["Night Drive"], "©alb")
    check_eq(m["\xa9day"], ["2024"], "©day")
    check_eq(m["trkn"], [(3, 12)], "trkn")
    check_eq(m["disk"], [(1, 2)], "disk")
    check_eq(m["rtng"], [1], "rtng")
    check_eq(m["cprt"], ["\u2117 2024 Low Tide"], "cprt")
    check_eq([bytes(v) for v in m["----:com.apple.iTunes:BARCODE"]], [b"123456789012"], "BARCODE")
    check_eq([bytes(v) for v in m["----:com.apple.iTunes:PRODUCER"]], [b"P One"], "PRODUCER")
    check_eq(len(m["covr"]), 1, "one cover")
    check_eq(bytes(m["covr"][0]), cover, "cover bytes")
    check_eq(m["covr"][0].imageformat, 14, "PNG cover type")
    check("\xa9too" in m, "the encoder item is kept")
    check_eq(stream_md5(song), before, "AAC packets unchanged")
    audio_md5(song)  # still decodes


def test_m4a_moov_first(d):
    m4a_case(d, True)


def test_m4a_moov_last(d):
    m4a_case(d, False)


def test_repeated_saves_are_stable(d):
    for name, extra in [("a.mp3", ["-c:a", "libmp3lame"]), ("b.wav", []), ("c.aiff", []),
                        ("d.flac", []), ("e.m4a", ["-c:a", "aac", "-movflags", "+faststart"])]:
        song = sine(os.path.join(d, name), *extra, seconds=1)
        job = base_job([song])
        _, r1 = save(job, d)
        saved_ok(r1)
        with open(song, "rb") as f:
            first = f.read()
        _, r2 = save(job, d)
        saved_ok(r2)
        with open(song, "rb") as f:
            check(f.read() == first, f"{name}: second save equals the first")


if __name__ == "__main__":
    main([test_mp3, test_wav, test_aiff, test_aifc_keeps_its_form, test_flac,
          test_flac_back_cover_only_saves_without_cover, test_flac_pictures_the_save_does_not_replace_keep_their_bytes,
          test_flac_saves_keep_what_they_do_not_change, test_id3_clean_advisory_and_empty_picture,
          test_mp3_v24_tag_wide_unsynchronisation, test_mp3_keeps_what_it_does_not_manage, test_m4a_moov_first,
          test_m4a_moov_last,
          test_repeated_saves_are_stable])
