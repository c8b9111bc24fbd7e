"""WAV and AIFF files made by ffmpeg, tagged by mutagen (ID3 chunks) or given
LIST/INFO, NAME and AUTH chunks: zavrin-tagtool must read what mutagen and
ffprobe read, the duration ffprobe reports, and an audio range holding exactly
the sample bytes Python's wave and aifc modules read. Files whose audio chunk
size cannot be trusted are refused."""
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import formatfixtures as fx  # noqa: E402

from mutagen import id3  # noqa: E402
from mutagen.aiff import AIFF  # noqa: E402
from mutagen.wave import WAVE  # noqa: E402

NO_USABLE_SIZE = "this file’s audio chunk has no usable size (it may still be recording, or be cut short)"


def chunk(cid, body, little=True):
    size = struct.pack("<I" if little else ">I", len(body))
    return cid + size + body + (b"\0" if len(body) % 2 else b"")


def insert_before_audio(path, new_chunks, little=True):
    """Puts chunks just before "data"/"SSND" and corrects the container size."""
    data = fx.file_bytes(path)
    at = data.find(b"data" if little else b"SSND", 12)
    data = data[:at] + new_chunks + data[at:]
    size = struct.pack("<I" if little else ">I", len(data) - 8)
    with open(path, "wb") as out:
        out.write(data[:4] + size + data[8:])


def set_audio_size(path, size, little=True):
    data = bytearray(fx.file_bytes(path))
    at = data.find(b"data" if little else b"SSND", 12)
    data[at + 4:at + 8] = struct.pack("<I" if little else ">I", size)
    with open(path, "wb") as out:
        out.write(data)


def add_id3(tags):
    tags.add(id3.TIT2(encoding=3, text=fx.UNICODE_TITLE))
    tags.add(id3.TPE1(encoding=3, text="Main Artist"))
    tags.add(id3.TPE2(encoding=3, text="Album Artist"))
    tags.add(id3.TALB(encoding=3, text="The Album"))
    tags.add(id3.TDRC(encoding=3, text="2020-06-01"))
    tags.add(id3.TCON(encoding=3, text="(17)"))
    tags.add(id3.TRCK(encoding=3, text="3/12"))
    tags.add(id3.TPOS(encoding=3, text="1/2"))
    tags.add(id3.TCOM(encoding=3, text="Writer"))
    tags.add(id3.TSRC(encoding=3, text="USRC17607839"))
    tags.add(id3.TPUB(encoding=3, text="Label"))
    tags.add(id3.TCOP(encoding=3, text="2020 Label"))
    tags.add(id3.TXXX(encoding=3, desc="BARCODE", text="0123456789012"))
    tags.add(id3.TXXX(encoding=3, desc="FEATURING", text="Guest"))
    tags.add(id3.TXXX(encoding=3, desc="PRODUCER", text="Producer"))
    tags.add(id3.TXXX(encoding=3, desc="ITUNESADVISORY", text="1"))


def expected_from_id3(tags):
    """The tags mutagen reads from the ID3 chunk, in our keys."""
    want = fx.empty_tags()
    if tags is None:
        return want

    def text(frame):
        return ", ".join(fx.trim(str(v)) for v in tags[frame].text if fx.trim(str(v))) if frame in tags else ""

    def txxx(desc):
        frames = tags.getall("TXXX:" + desc)
        return fx.trim(str(frames[0].text[0])) if frames else ""

    want.update(title=text("TIT2"), artist=text("TPE1"), albumArtist=text("TPE2"), album=text("TALB"),
                year=text("TDRC")[:4], writers=text("TCOM"), isrc=text("TSRC"), label=text("TPUB"),
                copyright=text("TCOP"), upc=txxx("BARCODE"), feat=txxx("FEATURING"), producers=txxx("PRODUCER"),
                explicit=txxx("ITUNESADVISORY") == "1")
    if "TCON" in tags:
        want["genre"] = tags["TCON"].genres[0]
    for frame, number, total in (("TRCK", "trackNo", "trackTotal"), ("TPOS", "discNo", "discTotal")):
        parts = text(frame).split("/")
        want[number] = fx.leading_number(parts[0])
        want[total] = fx.leading_number(parts[1]) if len(parts) > 1 else 0
    apics = tags.getall("APIC")
    if apics:
        front = [p for p in apics if p.type == 3] or apics
        want["cover"] = fx.cover_summary(front[0].data, "image/png" if "png" in front[0].mime.lower() else "image/jpeg")
    return want


def fill_from_ffprobe(want, path):
    """INFO (WAV) or NAME/AUTH (AIFF) values as ffprobe reads them fill what
    the ID3 tag left empty."""
    tags = fx.ffprobe_format_tags(path)
    for ours, theirs in (("title", "title"), ("artist", "artist"), ("artist", "author"), ("album", "album"),
                         ("genre", "genre"), ("copyright", "copyright")):
        if not want[ours] and fx.trim(tags.get(theirs, "")):
            want[ours] = fx.trim(tags[theirs])
    if not want["year"] and tags.get("date"):
        want["year"] = fx.trim(tags["date"])[:4]
    if not want["trackNo"] and tags.get("track"):
        want["trackNo"] = fx.leading_number(tags["track"])
    return want


def sample_bytes(path, aiff):
    if aiff:
        aifc = fx.quiet_aifc()
        with aifc.open(path, "rb") as f:
            frames = f.readframes(f.getnframes())
            if f.getcomptype() == b"sowt":
                # aifc hands little-endian 16-bit samples back big-endian: undo that.
                swapped = bytearray(frames)
                swapped[0::2], swapped[1::2] = frames[1::2], frames[0::2]
                frames = bytes(swapped)
            return frames
    try:
        with wave.open(path, "rb") as f:
            return f.readframes(f.getnframes())
    except wave.Error:
        # WAVE_FORMAT_EXTENSIBLE (more than two channels, float or 24-bit
        # samples): ffmpeg copies the sample bytes out unchanged instead.
        return fx.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "data", "-"]).stdout


def check_song(failures, name, path, want, aiff):
    got = fx.tagtool_read(path)
    if not failures.check("error" not in got, f"{name}: read failed: {got.get('error')}"):
        return
    failures.equal(got["format"], "aiff" if aiff else "wav", f"{name}: format")
    fx.compare_tags(failures, name, got["tags"], want)
    fx.compare_duration(failures, name, path, got["duration"])
    audio = got["audio"]
    failures.equal(len(audio), 1, f"{name}: one audio range")
    offset, length = audio[0]
    bytes_in_range = fx.file_bytes(path, offset, length)
    # SSND's range starts with its own offset and block-size fields.
    samples = bytes_in_range[8:] if aiff else bytes_in_range
    failures.check(samples == sample_bytes(path, aiff), f"{name}: audio range holds exactly the sample bytes")


def main():
    failures = fx.Failures()
    work = fx.workdir("zavrin-riff-xc-")
    try:
        png = fx.picture(os.path.join(work, "cover.png"))
        jpeg = fx.picture(os.path.join(work, "other.jpg"), color="green")

        # WAV with an "id3 " chunk (version 2.3) and a picture.
        path = fx.tone(os.path.join(work, "id3.wav"))
        song = WAVE(path)
        song.add_tags()
        add_id3(song.tags)
        song.tags.add(id3.APIC(encoding=3, mime="image/jpeg", type=0, desc="other", data=jpeg))
        song.tags.add(id3.APIC(encoding=3, mime="image/png", type=3, desc="front", data=png))
        song.save(v2_version=3)
        want = expected_from_id3(WAVE(path).tags)
        failures.equal(want["title"], fx.UNICODE_TITLE, "id3.wav: the fixture carries its title")
        check_song(failures, "id3.wav", path, want, aiff=False)

        # WAV with LIST/INFO only (ffmpeg's own INFO chunk stays in front of it).
        path = fx.tone(os.path.join(work, "info.wav"), seconds=1.75, channels=1, rate=22050)
        items = b"".join(chunk(cid, value) for cid, value in (
            (b"INAM", "Tïtle ".encode() + b"\0"), (b"IART", b"Info Artist\0"), (b"IPRD", b"Info Album\0"),
            (b"ICRD", b"2019-02-03\0"), (b"IGNR", b"Jazz\0"), (b"ITRK", b"07\0"), (b"ICOP", b"2019 X\0"),
            (b"IPRT", b"5\0"), (b"ICMT", b"not ours\0")))
        insert_before_audio(path, chunk(b"LIST", b"INFO" + items))
        want = fill_from_ffprobe(fx.empty_tags(), path)
        failures.equal(want["trackNo"], 5, "info.wav: ffprobe sees the later IPRT")
        check_song(failures, "info.wav", path, want, aiff=False)

        # ID3 and INFO together: ID3 values win, INFO fills the rest.
        path = fx.tone(os.path.join(work, "both.wav"))
        insert_before_audio(path, chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Info Title\0") +
                                        chunk(b"IART", b"Info Artist\0")))
        song = WAVE(path)
        song.add_tags()
        song.tags.add(id3.TPE1(encoding=3, text="Id3 Artist"))
        song.save(v2_version=4)
        want = fill_from_ffprobe(expected_from_id3(WAVE(path).tags), path)
        failures.equal((want["title"], want["artist"]), ("Info Title", "Id3 Artist"), "both.wav: fixture values")
        check_song(failures, "both.wav", path, want, aiff=False)

        # AIFF with an "ID3 " chunk (version 2.4).
        path = fx.tone(os.path.join(work, "id3.aiff"))
        song = AIFF(path)
        song.add_tags()
        add_id3(song.tags)
        song.tags.add(id3.APIC(encoding=3, mime="image/png", type=3, desc="", data=png))
        song.save()
        check_song(failures, "id3.aiff", path, expected_from_id3(AIFF(path).tags), aiff=True)

        # AIFF with NAME and AUTH text chunks and no ID3.
        path = fx.tone(os.path.join(work, "name.aiff"), seconds=3.2, channels=1)
        insert_before_audio(path, chunk(b"NAME", b"Plain Name", little=False) +
                            chunk(b"AUTH", b" Author ", little=False), little=False)
        want = fill_from_ffprobe(fx.empty_tags(), path)
        failures.equal(want["title"], "Plain Name", "name.aiff: ffprobe reads NAME")
        check_song(failures, "name.aiff", path, want, aiff=True)

        # AIFC (little-endian "sowt" samples) made by ffmpeg.
        path = fx.tone(os.path.join(work, "pcm.aifc"), "-f", "aiff", "-c:a", "pcm_s16le", seconds=1.0)
        check_song(failures, "pcm.aifc", path, fx.empty_tags(), aiff=True)

        # An odd-sized "data" chunk followed by mutagen's "id3 " chunk, then the
        # same file with the pad byte left out (as some writers do): the tag
        # after it must still be found, with the same audio.
        path = fx.tone(os.path.join(work, "odd.wav"), "-c:a", "pcm_u8", seconds=0.05, channels=1)
        song = WAVE(path)
        song.add_tags()
        song.tags.add(id3.TIT2(encoding=3, text="Odd"))
        song.tags.add(id3.TPE1(encoding=3, text="Unpadded"))
        song.save()
        want = expected_from_id3(WAVE(path).tags)
        check_song(failures, "odd.wav", path, want, aiff=False)
        data = fx.file_bytes(path)
        at = data.find(b"data", 12)
        size = struct.unpack("<I", data[at + 4:at + 8])[0]
        failures.check(size % 2 == 1 and data[at + 8 + size] == 0, "odd.wav: ffmpeg wrote a pad byte")
        unpadded = data[:at + 8 + size] + data[at + 9 + size:]
        nopad = os.path.join(work, "nopad.wav")
        with open(nopad, "wb") as out:
            out.write(unpadded[:4] + struct.pack("<I", len(unpadded) - 8) + unpadded[8:])
        got = fx.tagtool_read(nopad)
        if failures.check("error" not in got, f"nopad.wav: read failed: {got.get('error')}"):
            fx.compare_tags(failures, "nopad.wav", got["tags"], want)
            offset, length = got["audio"][0]
            failures.check(fx.file_bytes(nopad, offset, length) == sample_bytes(path, aiff=False),
                           "nopad.wav: audio range holds the sample bytes")

        # Other sample formats: the duration comes from the byte rate (WAV) or
        # the frame count and the extended-float rate (AIFF).
        for name, extra, rate, channels in (("s24.wav", ["-c:a", "pcm_s24le"], 48000, 2),
                                            ("f32.wav", ["-c:a", "pcm_f32le"], 96000, 1),
                                            ("u8.wav", ["-c:a", "pcm_u8"], 8000, 1),
                                            ("surround.wav", ["-c:a", "pcm_s16le"], 44100, 6),
                                            ("s24.aiff", ["-c:a", "pcm_s24be"], 88200, 2),
                                            ("s32.aiff", ["-c:a", "pcm_s32be"], 22050, 1)):
            path = fx.tone(os.path.join(work, name), *extra, seconds=1.37, channels=channels, rate=rate)
            check_song(failures, name, path, fx.empty_tags(), aiff=name.endswith(".aiff"))

        # Refused: RF64, and audio chunks whose stored size leaves audio uncovered.
        refused = []
        path = fx.tone(os.path.join(work, "rf64.wav"), "-rf64", "always")
        refused.append(("rf64.wav", path, "Zavrin can’t save into RF64 files (WAVs over 4 GB) yet"))
        for name, size_of, little in (("zero.wav", lambda n: 0, True), ("half.wav", lambda n: n // 2, True),
                                      ("half.aiff", lambda n: n // 2, False)):
            path = fx.tone(os.path.join(work, name))
            true_size = os.path.getsize(path) - fx.file_bytes(path).find(b"data" if little else b"SSND", 12) - 8
            set_audio_size(path, size_of(true_size), little)
            refused.append((name, path, NO_USABLE_SIZE))
        path = fx.tone(os.path.join(work, "recording.wav"))
        set_audio_size(path, 0xFFFFFFFF)
        refused.append(("recording.wav", path, NO_USABLE_SIZE))
        path = fx.tone(os.path.join(work, "aiff-named.wav"), "-f", "aiff")
        refused.append(("aiff-named.wav", path, "not a WAV file"))
        for name, path, message in refused:
            failures.equal(fx.tagtool_read(path).get("error"), message, f"{name}: refused")
        # What the sizes hide is real sound: ffprobe still finds the full length.
        failures.check(fx.ffprobe_duration(os.path.join(work, "rf64.wav")) > 2.4, "rf64.wav: ffprobe reads it")
    finally:
        fx.cleanup(work)
    failures.finish()


if __name__ == "__main__":
    main()
