"""Fixtures and oracles shared by the FLAC, WAV/AIFF and M4A cross-checks.

Songs are made at test time with ffmpeg (sine tones) and tagged with mutagen;
what zavrin-tagtool reads is compared with what mutagen, ffprobe and Python's
own wave/aifc readers see in the same files.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

TAGTOOL = os.environ.get("ZAVRIN_TAGTOOL", "")

TEXT_KEYS = ["title", "artist", "albumArtist", "album", "year", "genre", "writers", "producers",
             "isrc", "label", "copyright", "upc", "feat"]
NUMBER_KEYS = ["trackNo", "trackTotal", "discNo", "discTotal"]

# Texts with characters outside ASCII, inner blanks and marks the readers must keep.
UNICODE_TITLE = "Ünïcødé — 日本語 “quoted” 𝄞"


class Failures:
    """Collects every mismatch of a run so one failure does not hide the others."""

    def __init__(self):
        self.items = []

    def check(self, ok, what):
        if not ok:
            self.items.append(what)
            print("FAIL:", what)
        return ok

    def equal(self, got, want, what):
        return self.check(got == want, f"{what}: got {got!r}, want {want!r}")

    def finish(self):
        if self.items:
            print(f"{len(self.items)} check(s) failed")
            sys.exit(1)
        print("all checks passed")


def workdir(prefix):
    path = tempfile.mkdtemp(prefix=prefix)
    return path


def cleanup(path):
    shutil.rmtree(path, ignore_errors=True)


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def tone(path, *extra, seconds=2.5, channels=2, rate=44100):
    """A sine tone encoded by ffmpeg; `extra` goes before the output name."""
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         f"sine=frequency=440:duration={seconds}:sample_rate={rate}",
         "-ac", str(channels), "-map_metadata", "-1", *extra, path])
    return path


def picture(path, size="48x32", color="red"):
    """A small PNG or JPEG (by the name's extension), returned as bytes."""
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"color={color}:s={size}",
         "-frames:v", "1", path])
    with open(path, "rb") as f:
        return f.read()


def tagtool_read(path):
    if not TAGTOOL:
        raise SystemExit("ZAVRIN_TAGTOOL is not set")
    out = run([TAGTOOL, "read", path]).stdout.decode("utf-8")
    lines = [line for line in out.splitlines() if line.strip()]
    assert len(lines) == 1, out
    return json.loads(lines[0])


def ffprobe_duration(path):
    out = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path]).stdout
    return float(out.decode().strip())


def ffprobe_packets(path):
    """(position, size) of every audio packet as ffprobe demuxes it."""
    out = run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pos,size",
               "-of", "json", path]).stdout
    packets = json.loads(out.decode()).get("packets", [])
    return [(int(p["pos"]), int(p["size"])) for p in packets if p.get("pos", "N/A") != "N/A"]


def ffprobe_format_tags(path):
    out = run(["ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json", path]).stdout
    tags = json.loads(out.decode()).get("format", {}).get("tags", {})
    return {k.lower(): v for k, v in tags.items()}


def file_bytes(path, offset=0, length=None):
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read() if length is None else f.read(length)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def cover_summary(data, mime):
    if data is None:
        return None
    return {"mime": mime, "size": len(data), "sha256": sha256(data)}


def empty_tags():
    tags = {k: "" for k in TEXT_KEYS}
    tags.update({k: 0 for k in NUMBER_KEYS})
    tags["explicit"] = False
    tags["cover"] = None
    return tags


# The trim set of the readers (Unicode spaces, the byte-order mark, not U+0085).
_TRIM = "\t\n\v\f\r \u00a0\u1680" + "".join(chr(c) for c in range(0x2000, 0x200B)) + \
    "\u2028\u2029\u202f\u205f\u3000\ufeff"


def trim(text):
    return text.strip(_TRIM)


def leading_number(text):
    """The leading-number rule: blanks, an optional sign, ASCII digits; stored
    clamped to 0 … 4294967295."""
    text = text.lstrip(_TRIM)
    sign = 1
    if text[:1] in "+-" and text:
        sign = -1 if text[0] == "-" else 1
        text = text[1:]
    digits = ""
    for ch in text:
        if "0" <= ch <= "9":
            digits += ch
        else:
            break
    if not digits:
        return 0
    n = sign * int(digits)
    return max(0, min(n, 4294967295))


def compare_tags(failures, what, got, want):
    for key in TEXT_KEYS + NUMBER_KEYS + ["explicit", "cover"]:
        failures.equal(got.get(key), want.get(key), f"{what}: {key}")


def compare_duration(failures, what, path, got):
    want = ffprobe_duration(path)
    failures.check(abs(got - want) <= 0.05, f"{what}: duration {got} vs ffprobe {want}")


def audio_covers_packets(failures, what, path, audio):
    """Every packet ffprobe demuxes lies inside one of the reported audio ranges."""
    packets = ffprobe_packets(path)
    failures.check(len(packets) > 0, f"{what}: ffprobe found packets")
    for pos, size in packets:
        inside = any(off <= pos and pos + size <= off + length for off, length in audio)
        if not failures.check(inside, f"{what}: packet at {pos} (+{size}) outside the audio ranges {audio}"):
            break


def quiet_aifc():
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    import aifc  # noqa: E402  (deprecated, still the stdlib's independent AIFF reader)
    return aifc
