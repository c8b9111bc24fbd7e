"""Every failure class made to really happen: the song keeps its bytes (or what another
program did to it), no temporary file is left, and the class and message are exact."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from save_helpers import (Skipped, base_job, check, check_eq, leftovers, main, mount_tmpfs, save, sha256,
                          sine, umount)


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
          test_three_songs_one_failing])
