"""WAV and AIFF layouts that real files have, saved and checked by ffmpeg's decoder:
odd-sized audio with and without its pad byte, chunks after the audio, a tag that
another tagger put after the audio, and files cut one byte short."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from save_helpers import (audio_md5, base_job, check, check_eq, ffmpeg, main, save, sha256, sine,
                          leftovers)
from formatfixtures import ffprobe_format_tags, tagtool_read  # noqa: E402

import io  # noqa: E402
from mutagen.apev2 import APEv2, APEValue, BINARY  # noqa: E402
from mutagen.id3 import ID3, PRIV, TIT2, TIT3, TXXX  # noqa: E402
from mutagen.wave import WAVE  # noqa: E402
from mutagen.aiff import AIFF  # noqa: E402

TITLE = "Song 1 (feat. Ada, Bo)"


def chunks(b, le):
    out, p = [], 12
    while p + 8 <= len(b):
        size = struct.unpack("<I" if le else ">I", b[p + 4:p + 8])[0]
        out.append((b[p:p + 4], p, size))
        p += 8 + size + (size & 1)
    return out


def tone(path, codec, samples):
    """A mono 8 kHz tone of exactly `samples` one-byte samples: odd sizes on demand."""
    ffmpeg("-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=8000:duration={samples / 8000}",
           "-c:a", codec, path)
    return path


def fix_riff_size(b):
    return b[:4] + struct.pack("<I", len(b) - 8) + b[8:]


def saves_with_the_same_audio(d, song, read_title):
    before = audio_md5(song)
    _, results = save(base_job([song]), d)
    check_eq(len(results), 1, "one result")
    check(results[0]["ok"], f"{os.path.basename(song)}: save failed: {results[0]}")
    check_eq(audio_md5(song), before, f"{os.path.basename(song)}: decoded audio")
    check_eq(read_title(song), TITLE, f"{os.path.basename(song)}: title read by mutagen")
    check_eq([n for n in leftovers(d, ["job.json"]) if n.startswith(".")], [], "leftovers")
    # A second save of the saved file changes nothing.
    first = open(song, "rb").read()
    _, results = save(base_job([song]), d)
    check(results[0]["ok"], f"{os.path.basename(song)}: second save failed: {results[0]}")
    check(open(song, "rb").read() == first, f"{os.path.basename(song)}: second save is stable")


def wav_title(p):
    return str(WAVE(p).tags["TIT2"])


def aiff_title(p):
    return str(AIFF(p).tags["TIT2"])


def test_odd_audio_with_chunks_after_it(d):
    song = tone(os.path.join(d, "odd.wav"), "pcm_u8", 101)
    b = open(song, "rb").read()
    check_eq(chunks(b, True)[-1][:1] + (chunks(b, True)[-1][2],), (b"data", 101), "fixture")
    if len(b) % 2:
        b += b"\0"
    body = b"adtl" + b"labl" + struct.pack("<I", 9) + b"\1\0\0\0lab\0" + b"\0"
    with_list = fix_riff_size(b + b"LIST" + struct.pack("<I", len(body)) + body)
    with open(song, "wb") as f:
        f.write(with_list)
    saves_with_the_same_audio(d, song, wav_title)
    ids = [c[0] for c in chunks(open(song, "rb").read(), True)]
    check_eq(ids[-2:], [b"data", b"LIST"], "the list after the audio stays after it")

    # The same file written without the audio's pad byte.
    song = os.path.join(d, "nopad.wav")
    data = [c for c in chunks(with_list, True) if c[0] == b"data"][0]
    end = data[1] + 8 + data[2]
    with open(song, "wb") as f:
        f.write(fix_riff_size(with_list[:end] + with_list[end + 1:]))
    saves_with_the_same_audio(d, song, wav_title)


def test_tag_written_after_odd_audio_by_another_tagger(d):
    song = tone(os.path.join(d, "mut.wav"), "pcm_u8", 101)
    w = WAVE(song)
    w.add_tags()
    w.tags.add(TIT2(encoding=3, text="Old"))
    w.save()
    check_eq(chunks(open(song, "rb").read(), True)[-1][0], b"id3 ", "fixture: id3 last")
    saves_with_the_same_audio(d, song, wav_title)
    ids = [c[0] for c in chunks(open(song, "rb").read(), True)]
    check_eq(ids.count(b"id3 "), 1, "one tag chunk")
    check(ids.index(b"id3 ") < ids.index(b"data"), "the tag chunk comes before the audio")


def test_files_cut_one_byte_short(d):
    # The audio chunk claims one byte more than the file holds: the file reads with
    # what is there, and a save keeps exactly that.
    for name, codec, samples in [("even.wav", "pcm_u8", 104), ("odd.wav", "pcm_u8", 103),
                                 ("even.aiff", "pcm_s8", 104), ("odd.aiff", "pcm_s8", 103)]:
        song = tone(os.path.join(d, name), codec, samples)
        b = open(song, "rb").read()
        with open(song, "wb") as f:
            f.write(b[:-1])
        saves_with_the_same_audio(d, song, wav_title if name.endswith("wav") else aiff_title)


NO_USABLE_SIZE = ("this file\u2019s audio chunk has no usable size (it may still be recording, "
                  "or be cut short)")


def refused_unchanged(d, song, message=NO_USABLE_SIZE):
    before = sha256(song)
    _, results = save(base_job([song]), d)
    check(not results[0]["ok"], f"{os.path.basename(song)}: refused")
    check_eq((results[0]["class"], results[0]["message"]), (5, message), "class and message")
    check_eq(sha256(song), before, "unchanged")
    check_eq([n for n in leftovers(d, ["job.json"]) if n.startswith(".")], [], "no temporary file")


def test_refused_files_are_left_as_they_were(d):
    # Trailing bytes after the audio that are not a tag may be sound: refused, also
    # where they follow a raw ID3v2 tag (a save would write the tag's frames, not them).
    junk = b"\x01\x02\x03\x04\x05\x06\x07\x08\x09"
    for name, tail in [("tail.wav", junk), ("tag-then-tail.wav", raw_id3(TIT2(encoding=3, text="Raw")) + junk)]:
        song = tone(os.path.join(d, name), "pcm_u8", 100)
        with open(song, "ab") as f:
            f.write(tail)
        refused_unchanged(d, song)


def test_sound_left_outside_an_audio_chunk_that_stopped_growing(d):
    # A recorder that stopped updating the audio chunk's size leaves the rest of the
    # sound after it; where its first bytes happen to read as a small chunk, a save
    # must still not drop what follows.
    for name, le in [("rec.wav", True), ("rec.aiff", False)]:
        song = os.path.join(d, name)
        ffmpeg("-f", "lavfi", "-i", "sine=duration=1", song)
        b = bytearray(open(song, "rb").read())
        audio = [c for c in chunks(bytes(b), le) if c[0] in (b"data", b"SSND")][0]
        declared = 1000
        b[audio[1] + 4:audio[1] + 8] = struct.pack("<I" if le else ">I", declared)
        at = audio[1] + 8 + declared
        b[at:at + 8] = b"abcd" + struct.pack("<I" if le else ">I", 4)
        b[at + 12:at + 16] = b"\x01\x02\x03\x04"
        with open(song, "wb") as f:
            f.write(b)
        refused_unchanged(d, song)


def id3v1(title):
    """An ID3v1 block: "TAG", title, artist, album (30 bytes each), year, comment, genre."""
    field = lambda t, n: t.encode("latin-1").ljust(n, b"\0")
    return b"TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + b"1999" + field("", 30) + b"\x11"


def test_tags_and_zeros_after_the_last_chunk_are_no_loss(d):
    # An ID3v1 block after the container stays the file's last 128 bytes, whatever its
    # title's first bytes would read as when taken for a chunk header ("TAGA" with a
    # size of 0, "TAGV" with a size past the end).
    for name, tail in [("v1.wav", b"TAG" + b"t" * 125), ("v1-short-title.wav", id3v1("A")),
                       ("v1-title.wav", id3v1("Vocal take")), ("v1.aiff", id3v1("A")), ("zeros.wav", bytes(3)),
                       ("id3.aiff", b"ID3\x03\x00\x00\x00\x00\x00\x00")]:
        song = os.path.join(d, name)
        ffmpeg("-f", "lavfi", "-i", "sine=duration=1", "-metadata", "title=Old", song)
        if name == "zeros.wav":  # zeros after a tag chunk that follows the audio
            w = WAVE(song)
            w.add_tags()
            w.tags.add(TIT2(encoding=3, text="Old"))
            w.save()
        with open(song, "ab") as f:
            f.write(tail)
        saves_with_the_same_audio(d, song, wav_title if name.endswith("wav") else aiff_title)
        if tail.startswith(b"TAG"):
            b = open(song, "rb").read()
            check(b.endswith(tail), f"{name}: the ID3v1 block ends the file unchanged")
            le = name.endswith("wav")
            size = struct.unpack("<I" if le else ">I", b[4:8])[0]
            check_eq(size + 8, len(b) - 128, f"{name}: the container ends where the block starts")


def test_info_items_written_without_pad_bytes(d):
    # Odd-sized INFO items without their pad byte: the kept comment and encoder items
    # must come out as they were, not as one item with a broken id.
    song = sine(os.path.join(d, "info.wav"), "-c:a", "pcm_s16le", "-map_metadata", "-1", "-fflags", "+bitexact",
                seconds=1)
    b = open(song, "rb").read()
    items = b"".join(i + struct.pack("<I", len(v)) + v for i, v in
                     [(b"INAM", b"Odd"), (b"ICMT", b"abc"), (b"ISFT", b"soft\0")])
    body = b"INFO" + items
    listing = b"LIST" + struct.pack("<I", len(body)) + body + b"\0" * (len(body) & 1)
    data = [c for c in chunks(b, True) if c[0] == b"data"][0]
    with open(song, "wb") as f:
        f.write(fix_riff_size(b[:data[1]] + listing + b[data[1]:]))
    check_eq(tagtool_read(song)["tags"]["title"], "Odd", "the title read before the save")
    before = audio_md5(song)
    _, results = save(base_job([song]), d)
    check(results[0]["ok"], f"saved: {results[0]}")
    tags = ffprobe_format_tags(song)
    check_eq((tags.get("title"), tags.get("comment"), tags.get("encoder")), (TITLE, "abc", "soft"),
             "INFO items read by ffprobe")
    check_eq(audio_md5(song), before, "decoded audio")


def raw_id3(*frames):
    tag = ID3()
    for f in frames:
        tag.add(f)
    raw = io.BytesIO()
    tag.save(raw, v2_version=3, padding=lambda info: 0)
    return raw.getvalue()


def test_raw_id3v2_tags_after_the_container(d):
    # Some taggers append a plain ID3v2 tag after the RIFF (here with an ID3v1 block
    # after it too), and a second one when they tag it again: the frames of every one
    # of them are kept like those of an "id3 " chunk.
    first = raw_id3(TIT2(encoding=3, text="Raw title"), TXXX(encoding=3, desc="mood", text="calm"),
                    PRIV(owner="example.com", data=b"\x01\xff\x00\x02"))
    second = raw_id3(TIT3(encoding=3, text="Second tag"), PRIV(owner="example.org", data=b"\x09"))
    privs = [("example.com", b"\x01\xff\x00\x02")]
    both = sorted(privs + [("example.org", b"\x09")])
    for name, tags, v1, want_privs, want_tit3 in [
            ("raw.wav", [first], b"", privs, None), ("raw-v1.wav", [first], id3v1("Old"), privs, None),
            ("two.wav", [first, second], b"", both, "Second tag"),
            ("two-v1.wav", [first, second], id3v1("Old"), both, "Second tag")]:
        song = sine(os.path.join(d, name), "-c:a", "pcm_s16le", seconds=1)
        with open(song, "ab") as f:
            f.write(b"".join(tags) + v1)
        check_eq(tagtool_read(song)["tags"]["title"], "Raw title", f"{name}: the raw tag is read")
        saves_with_the_same_audio(d, song, wav_title)
        tags = WAVE(song).tags
        check_eq(str(tags["TXXX:mood"]), "calm", f"{name}: TXXX kept")
        check_eq(sorted((p.owner, p.data) for p in tags.getall("PRIV")), want_privs, f"{name}: PRIV kept")
        check_eq(str(tags["TIT3"]) if "TIT3" in tags else None, want_tit3, f"{name}: TIT3 of the second tag")
        b = open(song, "rb").read()
        check_eq(len(b) - len(v1), struct.unpack("<I", b[4:8])[0] + 8, f"{name}: nothing after the container")
        check(b.endswith(v1), f"{name}: the ID3v1 block stays last")


def ape_tag():
    """The bytes of an APEv2 tag (header, items, footer) as mutagen writes it."""
    scratch = io.BytesIO()
    tag = APEv2()
    tag["Title"] = "APE title"
    tag["Catalog"] = "CAT-001"
    tag["Cover Art (Front)"] = APEValue(b"front.jpg\0\xff\xd8\xff\xe0", BINARY)
    tag.save(scratch)
    return scratch.getvalue()


def test_apev2_tag_after_the_container(d):
    # An APEv2 tag that another tagger appended after the RIFF or FORM (here also with
    # an ID3v1 block after it) stays the file's end, byte for byte, outside the container.
    ape = ape_tag()
    check_eq(ape[:8] + ape[-32:-24], b"APETAGEXAPETAGEX", "fixture: header and footer")
    for name, v1 in [("ape.wav", b""), ("ape-v1.wav", id3v1("Old")), ("ape.aiff", b""), ("ape-v1.aiff", id3v1("A"))]:
        song = os.path.join(d, name)
        ffmpeg("-f", "lavfi", "-i", "sine=duration=1", "-metadata", "title=Old", song)
        with open(song, "ab") as f:
            f.write(ape + v1)
        before = {k: bytes(v) for k, v in APEv2(song).items()}
        saves_with_the_same_audio(d, song, wav_title if name.endswith("wav") else aiff_title)
        b = open(song, "rb").read()
        check(b.endswith(ape + v1), f"{name}: the APE tag ends the file unchanged")
        le = name.endswith("wav")
        size = struct.unpack("<I" if le else ">I", b[4:8])[0]
        check_eq(size + 8, len(b) - len(ape) - len(v1), f"{name}: the container ends where the tag starts")
        check_eq({k: bytes(v) for k, v in APEv2(song).items()}, before, f"{name}: APE items read by mutagen")


if __name__ == "__main__":
    main([test_odd_audio_with_chunks_after_it, test_tag_written_after_odd_audio_by_another_tagger,
          test_files_cut_one_byte_short, test_refused_files_are_left_as_they_were,
          test_sound_left_outside_an_audio_chunk_that_stopped_growing,
          test_tags_and_zeros_after_the_last_chunk_are_no_loss, test_info_items_written_without_pad_bytes,
          test_raw_id3v2_tags_after_the_container, test_apev2_tag_after_the_container])
