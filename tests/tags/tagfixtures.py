"""Fixtures and oracles for the MP3 and intake checks (importable by other tests).

Songs are made at test time: ffmpeg encodes sine tones (MP3 CBR and VBR, WAV, AIFF,
FLAC, M4A), mutagen writes ID3v2.3/2.4 tags and pictures, ImageMagick draws the
pictures, and a few tags are built byte by byte where no tool writes them (ID3v2.2,
unsynchronisation, compressed frames). What zavrin-tagtool reports is compared with
what mutagen and ffprobe see in the same files.

Stable functions: tagtool_read, tagtool_intake, tone, picture, write_id3, id3_oracle,
ffprobe_duration, sha256, syncsafe, id3v2_bytes, frame_v23, frame_v22, Checks.
"""
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TAGTOOL = os.environ.get("ZAVRIN_TAGTOOL", "")

TEXT_KEYS = ["title", "artist", "albumArtist", "album", "year", "genre", "writers", "producers",
             "isrc", "label", "copyright", "upc", "feat"]
NUMBER_KEYS = ["trackNo", "trackTotal", "discNo", "discTotal"]


class Checks:
    """Collects every mismatch of a run so one failure does not hide the others."""

    def __init__(self):
        self.failed = []

    def ok(self, cond, what):
        if not cond:
            self.failed.append(what)
            print("FAIL:", what, flush=True)
        return cond

    def eq(self, got, want, what):
        return self.ok(got == want, f"{what}: got {got!r}, want {want!r}")

    def near(self, got, want, tol, what):
        return self.ok(abs(got - want) <= tol, f"{what}: got {got}, want {want} ± {tol}")

    def finish(self):
        if self.failed:
            print(f"{len(self.failed)} check(s) failed")
            sys.exit(1)
        print("all checks passed")


def workdir(prefix="zavrin-tags-"):
    return tempfile.mkdtemp(prefix=prefix)


def cleanup(path):
    shutil.rmtree(path, ignore_errors=True)


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def _tool():
    if not TAGTOOL:
        raise SystemExit("ZAVRIN_TAGTOOL is not set")
    return TAGTOOL


def tagtool_read(*paths, timeout=60):
    """One dict per path, as `zavrin-tagtool read` prints them."""
    out = run([_tool(), "read", *paths], timeout=timeout).stdout.decode("utf-8")
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def tagtool_intake(*paths, timeout=60):
    out = run([_tool(), "intake", *paths], timeout=timeout).stdout.decode("utf-8")
    return json.loads(out)


# Encoder settings by kind of file. "mp3" is constant bit rate, "mp3vbr" variable.
_ENCODE = {
    "mp3": ["-c:a", "libmp3lame", "-b:a", "128k"],
    "mp3vbr": ["-c:a", "libmp3lame", "-q:a", "4"],
    "mp3-noxing": ["-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"],
    "wav": ["-c:a", "pcm_s16le"],
    "aiff": ["-c:a", "pcm_s16be", "-f", "aiff"],
    "flac": ["-c:a", "flac"],
    "m4a": ["-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart"],
    "m4a-moov-last": ["-c:a", "aac", "-b:a", "96k"],
    "m4a-fragmented": ["-c:a", "aac", "-b:a", "96k", "-movflags", "frag_keyframe+empty_moov",
                       "-f", "mp4"],
}


def tone(path, kind=None, seconds=2.0, channels=2, rate=44100):
    """A sine tone encoded by ffmpeg; `kind` defaults to the extension."""
    kind = kind or os.path.splitext(path)[1].lstrip(".").lower()
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         f"sine=frequency=440:duration={seconds}:sample_rate={rate}",
         "-ac", str(channels), "-map_metadata", "-1", *_ENCODE[kind], path])
    return path


def picture(fmt="jpeg", width=48, height=32, cmyk=False, color="red"):
    """Picture bytes drawn by ImageMagick: fmt "jpeg" or "png"; cmyk for a 4-component JPEG."""
    args = ["convert", "-size", f"{width}x{height}", f"xc:{color}"]
    if cmyk:
        args += ["-colorspace", "CMYK"]
    args.append(f"{fmt}:-")
    return run(args).stdout


def ffprobe_duration(path):
    out = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
               "default=nw=1:nk=1", path]).stdout.decode().strip()
    return float(out)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def cover_summary(data, mime):
    return {"mime": mime, "size": len(data), "sha256": sha256(data)}


# ---- ID3 through mutagen ----

def write_id3(path, fields, version=3, pictures=(), txxx=None, tipl=None, v1=False):
    """Tags an MP3 with mutagen. `fields` maps frame ids to text or a list of texts;
    `pictures` is a list of (mime, type, data); `txxx` maps descriptions to values;
    `tipl` is a list of (role, name)."""
    from mutagen import id3
    tags = id3.ID3()
    for fid, value in fields.items():
        values = value if isinstance(value, list) else [value]
        tags.add(getattr(id3, fid)(encoding=3, text=values))
    for desc, value in (txxx or {}).items():
        tags.add(id3.TXXX(encoding=3, desc=desc, text=[value]))
    for mime, ptype, data in pictures:
        tags.add(id3.APIC(encoding=3, mime=mime, type=ptype, desc=f"p{ptype}", data=data))
    if tipl:
        tags.add(id3.TIPL(encoding=3, people=[list(p) for p in tipl]))
    tags.save(path, v2_version=version, v1=2 if v1 else 0)


def _leading_number(text):
    """The leading-number rule, clamped as readers store numbers."""
    s = text.lstrip(" \t\r\n\v\f\u00a0\u3000\ufeff")
    sign = 1
    if s[:1] in "+-" and s:
        sign = -1 if s[0] == "-" else 1
        s = s[1:]
    digits = ""
    for ch in s:
        if not ("0" <= ch <= "9"):
            break
        digits += ch
    if not digits:
        return 0
    n = sign * int(digits)
    return 0 if n <= 0 else min(n, 4294967295)


def _pair(text):
    if "/" not in text:
        return _leading_number(text), 0
    first, rest = text.split("/", 1)
    return _leading_number(first), _leading_number(rest.split("/", 1)[0])


def id3_oracle(path):
    """The TagSet keys as mutagen reads the ID3v2 tag of a file (not normalised)."""
    from mutagen import id3
    tags = id3.ID3(path)
    out = {k: "" for k in TEXT_KEYS}
    out.update({k: 0 for k in NUMBER_KEYS})
    out["explicit"] = False
    out["cover"] = None

    def text(fid):
        frames = tags.getall(fid)
        if not frames:
            return ""
        return ", ".join(v.strip() for v in (str(x) for x in frames[0].text) if v.strip())

    user = {}
    for fr in tags.getall("TXXX"):
        user[fr.desc.strip().upper()] = ", ".join(v.strip() for v in map(str, fr.text) if v.strip())
    out["title"], out["artist"] = text("TIT2"), text("TPE1")
    out["albumArtist"], out["album"] = text("TPE2"), text("TALB")
    for fid in ("TDRC", "TYER", "TORY", "TDOR"):
        y = text(fid)
        if y:
            out["year"] = y[:4]
            break
    tcon = tags.getall("TCON")
    if tcon and tcon[0].genres:
        out["genre"] = tcon[0].genres[0]
    out["trackNo"], out["trackTotal"] = _pair(text("TRCK"))
    out["discNo"], out["discTotal"] = _pair(text("TPOS"))
    out["writers"] = text("TCOM")
    producers = user.get("PRODUCER", "")
    if not producers:
        names = []
        for fr in tags.getall("TIPL") + tags.getall("IPLS"):
            names += [name for role, name in fr.people if "produc" in role.lower()]
        producers = ", ".join(names)
    out["producers"] = producers
    out["isrc"] = text("TSRC") or user.get("ISRC", "")
    out["label"] = text("TPUB") or user.get("LABEL", "")
    out["copyright"] = text("TCOP")
    out["upc"] = user.get("BARCODE", "") or user.get("UPC", "")
    out["feat"] = user.get("FEATURING", "")
    out["explicit"] = user.get("ITUNESADVISORY", "") == "1"
    pics = tags.getall("APIC")
    front = [p for p in pics if p.type == 3]
    chosen = (front or pics or [None])[0]
    if chosen is not None and chosen.data:
        mime = "image/png" if "png" in chosen.mime.lower() else "image/jpeg"
        out["cover"] = cover_summary(chosen.data, mime)
    return out


def id3_total_size(path):
    """Bytes of every ID3v2 tag at the start of the file (mutagen's size of each)."""
    from mutagen import id3
    total = 0
    with open(path, "rb") as f:
        data = f.read()
    while data[total:total + 3] == b"ID3" and data[total + 3] in (2, 3, 4):
        size = 10 + syncsafe_value(data[total + 6:total + 10])
        if data[total + 3] == 4 and data[total + 5] & 0x10:
            size += 10
        total += size
    # mutagen agrees on the first tag's size; a cross-check on our own arithmetic.
    first = id3.ID3(path).size if total else 0
    assert total == 0 or first <= total
    return total


# ---- hand-built ID3 bytes ----

def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def syncsafe_value(b):
    return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]


def frame_v23(fid, body, flags=0):
    return fid.encode() + struct.pack(">IH", len(body), flags) + body


def frame_v24(fid, body, flags=0):
    return fid.encode() + syncsafe(len(body)) + struct.pack(">H", flags) + body


def frame_v22(fid, body):
    return fid.encode() + len(body).to_bytes(3, "big") + body


def text_body(text, encoding=3):
    enc = {0: "latin-1", 1: "utf-16", 2: "utf-16-be", 3: "utf-8"}[encoding]
    return bytes([encoding]) + text.encode(enc)


def compressed_v23(fid, body):
    return frame_v23(fid, struct.pack(">I", len(body)) + zlib.compress(body), flags=0x0080)


def unsynchronise(data):
    """Inserts 00 after every FF that is followed by 111xxxxx or 00 (and at the end)."""
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


def id3v2_bytes(version, frames, flags=0, padding=0):
    body = frames + b"\0" * padding
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(body)) + body


def mp3_audio(path):
    """The bytes of an MP3 after its leading ID3v2 tags."""
    with open(path, "rb") as f:
        data = f.read()
    return data[id3_total_size(path):]
