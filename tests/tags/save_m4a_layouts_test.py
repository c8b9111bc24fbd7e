"""M4A layouts that real files have, saved and checked by ffmpeg's decoder: audio on
both sides of the moov, 64-bit chunk offsets in a moov that comes first, a moov that
shrinks, a QuickTime-style meta, items a save keeps (a second cover image, a clean
rating, an empty image); and a moov whose children cannot all be walked is never
rewritten."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from save_helpers import (audio_md5, base_job, check, check_eq, main, png, run, save, sha256, sine,
                          leftovers)
from formatfixtures import tagtool_read  # noqa: E402
import hashlib  # noqa: E402

from mutagen.mp4 import MP4, MP4Cover  # noqa: E402

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}


def atoms(b, start, end):
    out, p = [], start
    while p + 8 <= end:
        size, typ = struct.unpack(">I4s", b[p:p + 8])
        if size < 8 or p + size > end:
            break
        out.append((typ, p, size))
        p += size
    return out


def top(b, typ):
    for t, p, s in atoms(b, 0, len(b)):
        if t == typ:
            return p, s
    raise AssertionError(f"no {typ} atom")


def rebuild(b, p, size, fn):
    """The atom at p rebuilt: containers recursively, every other atom through fn."""
    typ = b[p + 4:p + 8]
    if typ not in CONTAINERS:
        return fn(typ, bytes(b[p:p + size]))
    body = b"".join(rebuild(b, cp, cs, fn) for _, cp, cs in atoms(b, p + 8, p + size))
    return struct.pack(">I", 8 + len(body)) + typ + body


def offsets(moov):
    """Every chunk offset of an atom buffer, tables in order."""
    found = []

    def fn(typ, atom):
        if typ in (b"stco", b"co64"):
            n = struct.unpack(">I", atom[12:16])[0]
            w = 8 if typ == b"co64" else 4
            found.extend(struct.unpack(">" + ("Q" if w == 8 else "I") * n, atom[16:16 + n * w]))
        return atom
    rebuild(moov, 0, len(moov), fn)
    return found


def with_offsets(moov, new, co64=False):
    """The moov with its chunk offsets replaced by `new` (in order), as co64 when asked."""
    it = iter(new)

    def fn(typ, atom):
        if typ not in (b"stco", b"co64"):
            return atom
        n = struct.unpack(">I", atom[12:16])[0]
        vals = [next(it) for _ in range(n)]
        kind, fmt = (b"co64", "Q") if co64 or typ == b"co64" else (b"stco", "I")
        body = atom[8:16] + struct.pack(">" + fmt * n, *vals)
        return struct.pack(">I", 8 + len(body)) + kind + body
    return rebuild(moov, 0, len(moov), fn)


def aac(d, name, *extra):
    return sine(os.path.join(d, name), "-c:a", "aac", "-b:a", "96k", *extra, seconds=3)


def saved_ok(results):
    check_eq(len(results), 1, "one result")
    check(results[0]["ok"], f"save failed: {results[0]}")


def save_and_compare(d, song, cover=None, check_title=True):
    before = audio_md5(song)
    job = base_job([song])
    if cover:
        job["cover"] = {"mime": "", "path": cover}
    _, results = save(job, d)
    saved_ok(results)
    check_eq(audio_md5(song), before, "decoded audio after the save")
    if check_title:  # mutagen reads only a meta with version and flags
        check_eq(MP4(song)["\xa9nam"], ["Song 1 (feat. Ada, Bo)"], "title read by mutagen")
    check_eq([n for n in leftovers(d, ["job.json", "cover.png"]) if n.startswith(".")], [],
             "leftovers")


def test_audio_before_and_after_the_moov(d):
    song = aac(d, "split.m4a")  # ftyp, free, mdat, moov
    b = open(song, "rb").read()
    mp, ms = top(b, b"mdat")
    vp, vs = top(b, b"moov")
    check(vp > mp, "fixture: moov after mdat")
    moov = b[vp:vp + vs]
    offs = offsets(moov)
    cut = sorted(offs)[len(offs) // 2]  # the second mdat starts with this chunk
    first = b[mp + 8:cut]
    second = b[cut:mp + ms]
    mdat2_payload = mp + 8 + len(first) + vs + 8
    new = [o if o < cut else o - cut + mdat2_payload for o in offs]
    moov2 = with_offsets(moov, new)
    check_eq(len(moov2), vs, "same moov size")
    out = (b[:mp] + struct.pack(">I", 8 + len(first)) + b"mdat" + first + moov2 +
           struct.pack(">I", 8 + len(second)) + b"mdat" + second)
    ref = audio_md5(song)
    with open(song, "wb") as f:
        f.write(out)
    check_eq(audio_md5(song), ref, "fixture decodes as the original")
    save_and_compare(d, song)
    b = open(song, "rb").read()
    check_eq([t for t, _, _ in atoms(b, 0, len(b))], [b"ftyp", b"free", b"mdat", b"moov", b"mdat"],
             "layout kept")


def test_64_bit_offsets_in_a_moov_that_comes_first(d):
    song = aac(d, "co64.m4a", "-movflags", "+faststart")  # ftyp, moov, free, mdat
    b = open(song, "rb").read()
    vp, vs = top(b, b"moov")
    moov = b[vp:vp + vs]
    offs = offsets(moov)
    grow = len(with_offsets(moov, offs, co64=True)) - vs
    moov2 = with_offsets(moov, [o + grow for o in offs], co64=True)
    ref = audio_md5(song)
    with open(song, "wb") as f:
        f.write(b[:vp] + moov2 + b[vp + vs:])
    check_eq(audio_md5(song), ref, "fixture decodes as the original")
    save_and_compare(d, song, png(os.path.join(d, "cover.png"), "300x300"))
    b = open(song, "rb").read()
    vp, vs = top(b, b"moov")
    check(b"co64" in b[vp:vp + vs], "the table stays 64-bit")


def test_moov_that_comes_first_shrinks(d):
    song = aac(d, "shrink.m4a", "-movflags", "+faststart")
    m = MP4(song)
    m["covr"] = [MP4Cover(os.urandom(200_000), imageformat=MP4Cover.FORMAT_JPEG)]
    m["\xa9nam"] = ["x" * 5000]
    m.save()
    size = os.path.getsize(song)
    save_and_compare(d, song)  # no cover in the job: the moov loses 200 kB
    check(os.path.getsize(song) < size - 200_000, "the moov shrank")


def test_mdat_with_a_64_bit_size_and_mdat_to_the_end(d):
    # ffmpeg leaves an 8-byte "free" before the mdat so that its header can become 16
    # bytes long; here it does, with the payload where it was.
    song = aac(d, "wide.m4a")  # ftyp, free, mdat, moov
    b = open(song, "rb").read()
    fp, fs_ = top(b, b"free")
    mp, ms = top(b, b"mdat")
    check_eq((fs_, fp + fs_), (8, mp), "fixture: an 8-byte free right before the mdat")
    ref = audio_md5(song)
    with open(song, "wb") as f:
        f.write(b[:fp] + struct.pack(">I4sQ", 1, b"mdat", ms + 8) + b[mp + 8:])
    check_eq(audio_md5(song), ref, "fixture decodes as the original")
    save_and_compare(d, song)

    # A last mdat whose stored size is 0 runs to the end of the file.
    song = aac(d, "zero.m4a", "-movflags", "+faststart")
    b = bytearray(open(song, "rb").read())
    mp, ms = top(b, b"mdat")
    check_eq(mp + ms, len(b), "fixture: mdat last")
    b[mp:mp + 4] = bytes(4)
    with open(song, "wb") as f:
        f.write(b)
    check_eq(audio_md5(song), audio_md5(aac(d, "ref.m4a")), "fixture decodes")
    os.remove(os.path.join(d, "ref.m4a"))
    save_and_compare(d, song)


def test_moov_with_a_child_that_cannot_be_walked_is_left_alone(d):
    # A child claiming to run past the moov hides everything after it (here the
    # track); rebuilding the moov from what can be walked would drop the track.
    song = aac(d, "damaged.m4a")  # moov last: no chunk offset needs fixing
    b = bytearray(open(song, "rb").read())
    vp, vs = top(b, b"moov")
    kids = atoms(b, vp + 8, vp + vs)
    check_eq(kids[0][0], b"mvhd", "fixture: mvhd first")
    at = kids[0][1] + kids[0][2]
    b[at:at] = struct.pack(">I4s", 0x7FFFFFF0, b"junk") + bytes(4)
    b[vp:vp + 4] = struct.pack(">I", vs + 12)
    with open(song, "wb") as f:
        f.write(b)
    before = sha256(song)
    _, results = save(base_job([song]), d)
    check_eq(len(results), 1, "one result")
    r = results[0]
    check(not r["ok"], "a moov that cannot be walked whole is not rewritten")
    check_eq((r["class"], r["message"]), (5, "this file is cut short or damaged"), "class and message")
    check_eq(sha256(song), before, "song bytes unchanged")
    check_eq(leftovers(d, ["damaged.m4a", "job.json"]), [], "no temporary file")


def relaid(b, parts):
    """The song's audio moved into a new layout: `parts` lists top-level pieces, bytes
    or "MOOV" (the moov) and "AUDIO" (the mdat payload, whose chunks the offsets follow)."""
    mp, ms = top(b, b"mdat")
    vp, vs = top(b, b"moov")
    moov, payload = b[vp:vp + vs], b[mp + 8:mp + ms]
    at = sum(vs if p == "MOOV" else len(payload) if p == "AUDIO" else len(p)
             for p in parts[:parts.index("AUDIO")])
    moov2 = with_offsets(moov, [o - (mp + 8) + at for o in offsets(moov)])
    return b"".join(moov2 if p == "MOOV" else payload if p == "AUDIO" else p for p in parts)


def test_chunks_outside_the_checked_audio_are_refused(d):
    # The audio a save copies and compares is the mdat payloads the atom walk finds; a
    # chunk elsewhere would go unchecked, or (past bytes the walk stops at) be dropped.
    # Each song is saved once before, so its moov keeps its size and no offset moves.
    empty_mdat = struct.pack(">I4s", 8, b"mdat")
    free = struct.pack(">I4s", 16, b"free") + bytes(8)
    cases = [
        ("after stray bytes", lambda ftyp, n: [ftyp, free, empty_mdat, "MOOV", struct.pack(">I", 4),
                                               struct.pack(">I4s", 8 + n, b"mdat"), "AUDIO"]),
        ("outside every mdat", lambda ftyp, n: [ftyp, empty_mdat, "MOOV", struct.pack(">I4s", 8 + n, b"free"),
                                                "AUDIO"]),
    ]
    for what, layout in cases:
        song = aac(d, "song.m4a")
        ref = audio_md5(song)
        _, results = save(base_job([song]), d)
        saved_ok(results)
        b = open(song, "rb").read()
        fp, fs_ = top(b, b"ftyp")
        with open(song, "wb") as f:
            f.write(relaid(b, layout(b[fp:fp + fs_], top(b, b"mdat")[1] - 8)))
        check_eq(audio_md5(song), ref, f"{what}: fixture decodes as the original")
        before = sha256(song)
        _, results = save(base_job([song]), d)
        check_eq(len(results), 1, "one result")
        r = results[0]
        check(not r["ok"], f"{what}: refused")
        check_eq((r["class"], r["message"]), (5, "this file is cut short or damaged"), f"{what}: class and message")
        check_eq(sha256(song), before, f"{what}: song bytes unchanged")
        check_eq(leftovers(d, ["song.m4a", "job.json"]), [], f"{what}: no temporary file")
        os.remove(song)


def test_bytes_after_the_last_atom_are_carried_over(d):
    # Bytes too few to be an atom after the last one hold no chunk: they stay as they are.
    for tail in (struct.pack(">I", 4) + b"abcd", b"\0\0\0"):
        song = aac(d, "tail.m4a", "-movflags", "+faststart")  # the moov first grows
        with open(song, "ab") as f:
            f.write(tail)
        before = audio_md5(song)
        _, results = save(base_job([song]), d)
        saved_ok(results)
        check_eq(audio_md5(song), before, f"{tail!r}: decoded audio")
        check_eq(ffprobe_title(song), "Song 1 (feat. Ada, Bo)", f"{tail!r}: title read by ffprobe")
        check(open(song, "rb").read().endswith(tail), f"{tail!r} still ends the file")
        os.remove(song)


def ilst_items(path):
    """(type, bytes) of every item of moov/udta/meta/ilst (meta in either form)."""
    b = open(path, "rb").read()
    vp, vs = top(b, b"moov")
    udta = [a for a in atoms(b, vp + 8, vp + vs) if a[0] == b"udta"][0]
    meta = [a for a in atoms(b, udta[1] + 8, udta[1] + udta[2]) if a[0] == b"meta"][0]
    first = meta[1] + 8 if b[meta[1] + 12:meta[1] + 16] == b"hdlr" else meta[1] + 12
    ilst = [a for a in atoms(b, first, meta[1] + meta[2]) if a[0] == b"ilst"][0]
    return [(t, b[p:p + n]) for t, p, n in atoms(b, ilst[1] + 8, ilst[1] + ilst[2])]


def test_cover_images_after_the_first_stay(d):
    # A covr item with a front and a back image: a new cover replaces the front image
    # only; the job's cover being the song's own changes no image.
    for what in ("new cover", "same cover"):
        song = aac(d, "covers.m4a", "-movflags", "+faststart")
        front = open(png(os.path.join(d, "front.png"), "20x20"), "rb").read()
        back = b"\xff\xd8\xff back cover bytes"
        m = MP4(song)
        m["covr"] = [MP4Cover(front, imageformat=MP4Cover.FORMAT_PNG),
                     MP4Cover(back, imageformat=MP4Cover.FORMAT_JPEG)]
        m.save()
        old_item = [i for t, i in ilst_items(song) if t == b"covr"]
        cover = png(os.path.join(d, "cover.png"), "30x30") if what == "new cover" else os.path.join(d, "front.png")
        save_and_compare(d, song, cover)
        covr = MP4(song)["covr"]
        want_front = open(cover, "rb").read()
        check_eq([(bytes(c), c.imageformat) for c in covr],
                 [(want_front, MP4Cover.FORMAT_PNG), (back, MP4Cover.FORMAT_JPEG)], f"{what}: the images")
        if what == "same cover":
            check_eq([i for t, i in ilst_items(song) if t == b"covr"], old_item, "the covr item, byte for byte")
        os.remove(song)


def without_meta_version(song):
    """The song with its udta/meta in QuickTime's form: no version and flags bytes
    before the meta's children (the chunk offsets follow when the moov comes first)."""
    b = open(song, "rb").read()
    vp, vs = top(b, b"moov")
    udta = [a for a in atoms(b, vp + 8, vp + vs) if a[0] == b"udta"][0]
    meta = [a for a in atoms(b, udta[1] + 8, udta[1] + udta[2]) if a[0] == b"meta"][0]
    check_eq(b[meta[1] + 8:meta[1] + 12], bytes(4), "fixture: the meta has version and flags")
    moov = bytearray(b[vp:vp + vs])
    at = meta[1] - vp
    del moov[at + 8:at + 12]
    for p, n in ((at, meta[2]), (udta[1] - vp, udta[2]), (0, vs)):
        moov[p:p + 4] = struct.pack(">I", n - 4)
    mp, _ = top(b, b"mdat")
    if mp > vp:
        moov = with_offsets(bytes(moov), [o - 4 for o in offsets(bytes(moov))])
    with open(song, "wb") as f:
        f.write(b[:vp] + bytes(moov) + b[vp + vs:])


def test_quicktime_meta_without_version_and_flags(d):
    # Such a meta (some encoders write it) reads and saves, and keeps its form.
    for extra in ([], ["-movflags", "+faststart"]):
        song = aac(d, "qt.m4a", "-metadata", "title=Old", "-metadata", "comment=keep me", *extra)
        ref = audio_md5(song)
        without_meta_version(song)
        check_eq(audio_md5(song), ref, f"{extra}: fixture decodes as the original")
        check_eq(ffprobe_tag(song, "title"), "Old", f"{extra}: ffprobe reads the fixture's title")
        check_eq(tagtool_read(song)["tags"]["title"], "Old", f"{extra}: read")
        save_and_compare(d, song, check_title=False)
        check_eq(ffprobe_tag(song, "title"), "Song 1 (feat. Ada, Bo)", f"{extra}: new title by ffprobe")
        check_eq(ffprobe_tag(song, "artist"), "Mara Vell", f"{extra}: new artist by ffprobe")
        check_eq(ffprobe_tag(song, "comment"), "keep me", f"{extra}: the comment item is kept")
        b = open(song, "rb").read()
        at = b.find(b"meta")
        check_eq(b[at + 8:at + 12], b"hdlr", f"{extra}: the meta keeps its form")
        os.remove(song)


def test_a_clean_rating_stays_while_the_track_is_not_explicit(d):
    for explicit, want in ((False, [2]), (True, [1])):
        song = aac(d, "clean.m4a")
        m = MP4(song)
        m["rtng"] = [2]
        m.save()
        job = base_job([song])
        job["songs"][0]["explicit"] = explicit
        before = audio_md5(song)
        _, results = save(job, d)
        saved_ok(results)
        check_eq(MP4(song)["rtng"], want, f"explicit {explicit}: rtng")
        check_eq(tagtool_read(song)["tags"]["explicit"], explicit, f"explicit {explicit}: read")
        check_eq(audio_md5(song), before, "decoded audio")
        os.remove(song)


def test_an_empty_cover_image_is_no_cover(d):
    song = aac(d, "empty.m4a", "-movflags", "+faststart")
    m = MP4(song)
    m["covr"] = [MP4Cover(b"", imageformat=MP4Cover.FORMAT_PNG)]
    m.save()
    check_eq(tagtool_read(song)["tags"]["cover"], None, "an empty image is no cover")
    cover = png(os.path.join(d, "cover.png"))
    save_and_compare(d, song, cover)
    data = open(cover, "rb").read()
    check_eq([bytes(c) for c in MP4(song)["covr"]], [b"", data], "the empty image stays, the new cover after it")
    check_eq(tagtool_read(song)["tags"]["cover"]["sha256"], hashlib.sha256(data).hexdigest(), "the cover read")


def ffprobe_tag(path, key):
    out = run(["ffprobe", "-v", "error", "-show_entries", f"format_tags={key}", "-of", "default=nw=1:nk=1", path])
    return out.stdout.decode().strip()


def ffprobe_title(path):
    out = run(["ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1", path])
    return out.stdout.decode().strip()


if __name__ == "__main__":
    main([test_audio_before_and_after_the_moov, test_64_bit_offsets_in_a_moov_that_comes_first,
          test_moov_that_comes_first_shrinks, test_mdat_with_a_64_bit_size_and_mdat_to_the_end,
          test_moov_with_a_child_that_cannot_be_walked_is_left_alone,
          test_chunks_outside_the_checked_audio_are_refused, test_bytes_after_the_last_atom_are_carried_over,
          test_cover_images_after_the_first_stay, test_quicktime_meta_without_version_and_flags,
          test_a_clean_rating_stays_while_the_track_is_not_explicit, test_an_empty_cover_image_is_no_cover])
