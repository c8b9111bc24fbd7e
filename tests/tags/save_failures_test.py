"""Every failure class made to really happen: the song keeps its bytes (or what another
program did to it), no temporary file is left, and the class and message are exact."""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from save_helpers import (TAGTOOL, Skipped, base_job, check, check_eq, leftovers, main, mount_tmpfs, other_user,
                          run, save, sha256, sine, umount)


def one_failure(results, cls, message):
    check_eq(len(results), 1, "result count")
    r = results[0]
    check(not r["ok"], f"the save should fail: {r}")
    check_eq(r["class"], cls, "class")
    check_eq(r["message"], message, "message")
    check_eq(r["mark"], None, "no mark on failure")


def song_in(d, name="song.wav", seconds=2):
    return sine(os.path.join(d, name), "-c:a", "pcm_s16le", seconds=seconds)


def test_changed_since_read(d):
    song = song_in(d)
    before = sha256(song)
    job = base_job([song])
    st = os.stat(song)
    job["songs"][0]["mark"] = {"size": st.st_size + 1, "modified_ms": st.st_mtime_ns / 1e6}
    _, results = save(job, d)
    one_failure(results, 0, "the file changed since Zavrin read it")
    check_eq(sha256(song), before, "song bytes")
    check_eq(leftovers(d, ["song.wav", "job.json"]), [], "left files")


def test_song_without_write_bits(d):
    song = song_in(d)
    os.chmod(song, 0o444)
    before = sha256(song)
    _, results = save(base_job([song]), d)
    one_failure(results, 2, "the song is locked")
    check_eq(sha256(song), before, "song bytes")
    check_eq(leftovers(d, ["song.wav", "job.json"]), [], "left files")


def test_folder_refuses_new_files(d):
    folder = os.path.join(d, "album")
    song_src = song_in(d, "src.wav")
    if os.geteuid() == 0:
        # Root writes through permission bits: a read-only file system refuses instead.
        mount_tmpfs(folder, "8m")
        try:
            shutil.copy(song_src, os.path.join(folder, "song.wav"))
            subprocess.run(["mount", "-o", "remount,ro", folder], check=True, capture_output=True)
            song = os.path.join(folder, "song.wav")
            before = sha256(song)
            _, results = save(base_job([song]), d)
            one_failure(results, 1, "Zavrin can\u2019t write in this folder")
            check_eq(sha256(song), before, "song bytes")
            check_eq(os.listdir(folder), ["song.wav"], "left files")
        finally:
            umount(folder)
    else:
        os.makedirs(folder)
        song = os.path.join(folder, "song.wav")
        shutil.copy(song_src, song)
        os.chmod(folder, 0o555)
        try:
            before = sha256(song)
            _, results = save(base_job([song]), d)
            one_failure(results, 1, "Zavrin can\u2019t write in this folder")
            check_eq(sha256(song), before, "song bytes")
            check_eq(os.listdir(folder), ["song.wav"], "left files")
        finally:
            os.chmod(folder, 0o755)


def test_disk_full(d):
    folder = os.path.join(d, "small")
    song_src = song_in(d, "src.wav", seconds=4)  # about 700 KB: room for one copy only
    mount_tmpfs(folder, "1m")
    try:
        song = os.path.join(folder, "song.wav")
        shutil.copy(song_src, song)
        before = sha256(song)
        _, results = save(base_job([song]), d)
        one_failure(results, 3, "the disk is full")
        check_eq(sha256(song), before, "song bytes")
        check_eq(os.listdir(folder), ["song.wav"], "left files")
    finally:
        umount(folder)


def test_deleted_after_reading(d):
    # Gone before the save starts, after the first check, and after the last one.
    for fault in (None, "7:delete", "18:delete"):
        song = song_in(d)
        job = base_job([song])
        if fault is None:
            os.remove(song)
        _, results = save(job, d, fault=fault)
        one_failure(results, 0, "the song is no longer there")
        check_eq(leftovers(d, ["job.json"]), [], f"left files ({fault})")


def test_shrinks_during_the_copy(d):
    song = song_in(d)
    _, results = save(base_job([song]), d, fault="11:shrink")
    one_failure(results, 5, "the original ended early")
    check(os.path.getsize(song) > 0, "the song keeps what the other program left")
    check_eq(leftovers(d, ["song.wav", "job.json"]), [], "left files")


def test_changed_while_saving(d):
    song = song_in(d)
    with open(song, "rb") as f:
        original = f.read()
    _, results = save(base_job([song]), d, fault="12:grow")
    one_failure(results, 0, "the file changed while Zavrin was saving it")
    with open(song, "rb") as f:
        check(f.read() == original + b"\0", "the song keeps the other program's change")
    check_eq(leftovers(d, ["song.wav", "job.json"]), [], "left files")


def test_rename_refused_while_the_file_is_held(d):
    # A mount on the song's path makes the kernel refuse to replace it (EBUSY), as when
    # another program holds the file.
    if os.geteuid() != 0:
        raise Skipped("needs root for a bind mount")
    song = song_in(d)
    other = song_in(d, "other.wav", seconds=1)
    before = sha256(song)
    p = subprocess.run(["mount", "--bind", other, song], capture_output=True)
    if p.returncode != 0:
        raise Skipped(f"cannot bind-mount here: {p.stderr.decode().strip()}")
    try:
        _, results = save(base_job([song]), d)
        one_failure(results, 4, "another app has the file open")
    finally:
        umount(song)
    check_eq(sha256(song), before, "song bytes")
    check_eq(leftovers(d, ["song.wav", "other.wav", "job.json"]), [], "left files")


def test_songs_this_user_may_not_replace(d):
    # Run as another user: a song of root's (0644) in a folder that user may write is
    # read-only to them; a song they may write in a sticky folder of root's may not be
    # replaced by them; their own song saves.
    uid, gid = other_user()
    os.chmod(d, 0o755)
    album = os.path.join(d, "album")
    os.makedirs(album)
    os.chown(album, uid, gid)
    roots = song_in(album, "root.wav", seconds=1)
    theirs = song_in(album, "theirs.wav", seconds=1)
    os.chown(theirs, uid, gid)
    shared = os.path.join(d, "shared")
    os.makedirs(shared)
    os.chmod(shared, 0o1777)
    writable = song_in(shared, "shared.wav", seconds=1)
    os.chmod(writable, 0o666)
    before = {p: sha256(p) for p in (roots, writable)}
    _, results = save(base_job([roots, theirs, writable]), d, as_user=(uid, gid))
    check_eq([(r["ok"], r["class"], r["message"]) for r in results],
             [(False, 2, "the song is locked"), (True, 255, ""),
              (False, 1, "this folder doesn\u2019t allow replacing the song")], "results")
    for p, digest in before.items():
        check_eq(sha256(p), digest, f"{os.path.basename(p)} bytes")
        check_eq(os.stat(p).st_uid, 0, f"{os.path.basename(p)} still root's")
    check_eq(os.stat(theirs).st_uid, uid, "their song stays theirs")
    check_eq(sorted(os.listdir(album)), ["root.wav", "theirs.wav"], "left files in the album")
    check_eq(os.listdir(shared), ["shared.wav"], "left files in the shared folder")


def test_file_size_limit(d):
    # Past the file-size limit (ulimit -f) a write fails instead of killing the save:
    # that song fails, and the next one is saved.
    big = song_in(d, "big.wav", seconds=4)    # about 700 KB
    small = song_in(d, "small.wav", seconds=1)  # about 180 KB
    before = sha256(big)
    _, results = save(base_job([big, small]), d, file_size_limit=400_000)
    check_eq(len(results), 2, "a result for every song")
    check_eq((results[0]["ok"], results[0]["class"], results[0]["message"]),
             (False, 3, "the file is larger than this system lets Zavrin write"), "the big song")
    check(results[1]["ok"], f"the small song is saved: {results[1]}")
    check_eq(sha256(big), before, "big song bytes")
    check_eq(leftovers(d, ["big.wav", "small.wav", "job.json"]), [], "left files")


def test_temporary_files_of_killed_saves(d):
    # A killed save leaves its hidden temporary file; the next save of that song removes
    # those whose process is gone, and nothing else. The intake never lists them.
    song = song_in(d, seconds=1)
    gone = [subprocess.Popen(["true"]) for _ in range(3)]
    for p in gone:
        p.wait()
    dead, dead2, dead3 = (p.pid for p in gone)
    with open(song, "rb") as f:
        audio = f.read()
    stale = [f".song.wav.zavrin-{dead}.tmp", f".song.wav.zavrin-{dead2}.tmp"]
    kept = [f".song.wav.zavrin-{os.getpid()}.tmp",   # its process still runs
            f".song.wav.zavrin-0{dead}.tmp",         # not a name a save makes
            f".song.wav.zavrin-{dead}.tmp.x", f".other.wav.zavrin-{dead}.tmp"]
    for name in stale + kept:
        with open(os.path.join(d, name), "wb") as f:
            f.write(audio)
    target = os.path.join(d, "target")
    with open(target, "wb") as f:
        f.write(b"keep")
    os.symlink(target, os.path.join(d, f".song.wav.zavrin-{dead3}.tmp"))
    kept += [f".song.wav.zavrin-{dead3}.tmp", "target"]
    if os.geteuid() == 0:  # another user's file of that name is theirs to remove
        uid, gid = other_user()
        name = f".song.wav.zavrin-{dead2 + 1000000}.tmp"
        with open(os.path.join(d, name), "wb") as f:
            f.write(audio)
        os.chown(os.path.join(d, name), uid, gid)
        kept.append(name)
    intake = run([TAGTOOL, "intake", d]).stdout
    check_eq([os.path.basename(t["path"]) for t in json.loads(intake)["tracks"]], ["song.wav"], "the intake's tracks")
    _, results = save(base_job([song]), d)
    check(results[0]["ok"], f"saved: {results[0]}")
    check_eq(leftovers(d, ["song.wav", "job.json"]), sorted(kept), "left files")
    check_eq(open(target, "rb").read(), b"keep", "the link's target")


def test_values_id3_cannot_hold(d):
    # A U+0000 inside a value separates values in an ID3 text frame: MP3, WAV and AIFF
    # songs are refused before anything is written, naming the fields; FLAC holds it.
    for name, codec, fields in [("song.mp3", "libmp3lame", {"title": "A\u0000B"}),
                                ("song.wav", "pcm_s16le", {"title": "A\u0000B", "producers": "P\u0000Q"}),
                                ("song.aiff", "pcm_s16be", {"isrc": "\u0000"})]:
        song = sine(os.path.join(d, name), "-c:a", codec, seconds=1)
        before = sha256(song)
        job = base_job([song])
        job["songs"][0].update(fields)
        _, results = save(job, d)
        keys = ", ".join(fields)
        one_failure(results, 5, f"the new tags hold a character an ID3 tag can\u2019t store ({keys})")
        check_eq(sha256(song), before, f"{name} bytes")
        check_eq(leftovers(d, [name, "job.json"]), [], "left files")
        os.remove(song)
    song = sine(os.path.join(d, "song.flac"), "-c:a", "flac", seconds=1)
    job = base_job([song])
    job["songs"][0]["title"] = "A\u0000B"
    _, results = save(job, d)
    check(results[0]["ok"], f"a FLAC holds it: {results[0]}")


def test_three_songs_one_failing(d):
    songs = [song_in(d, n, seconds=1) for n in ("a.wav", "b.wav", "c.wav")]
    job = base_job(songs)
    job["songs"][1]["mark"] = {"size": 1, "modified_ms": 0}
    before = sha256(songs[1])
    progress, results = save(job, d)
    check_eq([(p["saved"], p["total"]) for p in progress], [(1, 3), (2, 3), (3, 3)], "progress")
    check_eq([r["path"] for r in results], songs, "results in job order")
    check_eq([r["ok"] for r in results], [True, False, True], "which saved")
    check_eq(results[1]["class"], 0, "class of the changed song")
    check_eq(sha256(songs[1]), before, "the failed song's bytes")


if __name__ == "__main__":
    main([test_changed_since_read, test_song_without_write_bits, test_folder_refuses_new_files,
          test_disk_full, test_deleted_after_reading, test_shrinks_during_the_copy,
          test_changed_while_saving, test_rename_refused_while_the_file_is_held,
          test_songs_this_user_may_not_replace, test_file_size_limit, test_temporary_files_of_killed_saves,
          test_values_id3_cannot_hold, test_three_songs_one_failing])
