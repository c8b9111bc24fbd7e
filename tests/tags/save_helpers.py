"""Shared helpers of the save tests: fixtures made with ffmpeg at test time, running
`zavrin-tagtool save`, and the checks that a song was left exactly as it was."""
import hashlib
import json
import os
import subprocess
import sys
import tempfile

TAGTOOL = os.environ.get("ZAVRIN_TAGTOOL", "zavrin-tagtool")


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


def mount_tmpfs(folder, size):
    """A small file system of its own at folder (needs root); Skipped when it can't."""
    os.makedirs(folder, exist_ok=True)
    p = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", folder],
                       capture_output=True)
    if p.returncode != 0:
        raise Skipped(f"cannot mount a tmpfs here: {p.stderr.decode().strip()}")


def umount(folder):
    subprocess.run(["umount", folder], capture_output=True)


def check(cond, what):
    if not cond:
        raise Failed(what)


def check_eq(got, want, what):
    if got != want:
        raise Failed(f"{what}: got {got!r}, want {want!r}")


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def ffmpeg(*args):
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args])


def sine(path, *extra, seconds=2):
    """A stereo sine tone in the format the extension names."""
    ffmpeg("-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
           "-f", "lavfi", "-i", f"sine=frequency=660:duration={seconds}",
           "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]", *extra, path)
    return path


def png(path, size="64x48"):
    ffmpeg("-f", "lavfi", "-i", f"color=c=red:s={size}", "-frames:v", "1", path)
    return path


def flac_parts(path):
    """A FLAC file as (bytes in front of "fLaC", [(block type, body)], audio bytes)."""
    data = open(path, "rb").read()
    start = data.find(b"fLaC")
    check(start >= 0, f"{path}: no fLaC")
    p, blocks = start + 4, []
    while True:
        head = data[p]
        n = int.from_bytes(data[p + 1:p + 4], "big")
        blocks.append((head & 0x7F, data[p + 4:p + 4 + n]))
        p += 4 + n
        if head & 0x80:
            return data[:start], blocks, data[p:]


def write_flac(path, prefix, blocks, audio):
    out = prefix + b"fLaC"
    for i, (kind, body) in enumerate(blocks):
        out += bytes([kind | (0x80 if i == len(blocks) - 1 else 0)]) + len(body).to_bytes(3, "big") + body
    with open(path, "wb") as f:
        f.write(out + audio)


def vorbis_body(vendor, comments):
    """A VORBIS_COMMENT body from bytes: the vendor text and the comments as stored."""
    body = len(vendor).to_bytes(4, "little") + vendor + len(comments).to_bytes(4, "little")
    for c in comments:
        body += len(c).to_bytes(4, "little") + c
    return body


def flac_picture_body(kind, mime, data, desc=b""):
    """A PICTURE body (a data length of 0 is what some taggers leave behind)."""
    be = lambda n: n.to_bytes(4, "big")  # noqa: E731
    return be(kind) + be(len(mime)) + mime + be(len(desc)) + desc + be(0) * 4 + be(len(data)) + data


def metaflac_comments(path):
    """The vendor text and the comments as their stored bytes, by metaflac."""
    vendor = run(["metaflac", "--no-utf8-convert", "--show-vendor-tag", path]).stdout[:-1]  # its line end
    lines = run(["metaflac", "--no-utf8-convert", "--export-tags-to=-", path]).stdout.split(b"\n")
    return vendor, [line for line in lines if line]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def audio_md5(path):
    """The decoded audio's MD5 as ffmpeg computes it: independent of our reader."""
    out = run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", path, "-map", "0:a",
               "-f", "md5", "-"]).stdout.decode().strip()
    check(out.startswith("MD5="), f"ffmpeg md5 of {path}: {out}")
    return out


def stream_md5(path):
    """MD5 of the compressed audio packets copied out unchanged."""
    out = run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", path, "-map", "0:a",
               "-c", "copy", "-f", "md5", "-"]).stdout.decode().strip()
    return out


def base_job(paths, **release):
    job = {
        "album": "Night Drive", "album_artist": "Mara Vell", "year": "2024",
        "genre": "Electronic", "label": "Low Tide", "upc": "123456789012",
        "copyright": "\u2117 2024 Low Tide", "cover": None, "disc_total": 2,
        "songs": [],
    }
    job.update(release)
    for i, p in enumerate(paths, 1):
        job["songs"].append({
            "path": p, "title": f"Song {i}", "feat": "Ada, Bo", "artist": "",
            "genre": "", "writers": "W One, W Two", "producers": "P One",
            "isrc": "USXXX240000%d" % i, "track_no": i + 2, "track_total": 12,
            "disc_no": 1, "explicit": True,
        })
    return job


def other_user():
    """(uid, gid) of a user other than root that the tests may run as; Skipped unless
    the tests run as root and such a user exists."""
    if os.geteuid() != 0:
        raise Skipped("needs root to run the save as another user")
    import pwd
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        raise Skipped("no user 'nobody' here")
    return user.pw_uid, user.pw_gid


def save(job, workdir, fault=None, as_user=None, file_size_limit=None):
    """Runs the save; returns (progress events, results). `as_user` is (uid, gid) from
    other_user(); `file_size_limit` is the largest file in bytes the save may write
    (ulimit -f)."""
    job_path = os.path.join(workdir, "job.json")
    with open(job_path, "w") as f:
        json.dump(job, f)
    args = [TAGTOOL, "save", job_path]
    if fault:
        args += ["--fault", fault]
    if as_user:
        args = ["setpriv", f"--reuid={as_user[0]}", f"--regid={as_user[1]}", "--clear-groups", "--"] + args
    limit = None
    if file_size_limit is not None:
        import resource
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))  # noqa: E731
    p = subprocess.run(args, capture_output=True, preexec_fn=limit)
    check(p.returncode in (0, 1), f"tagtool save exit {p.returncode}: {p.stderr.decode()}")
    events = [json.loads(line) for line in p.stdout.decode().splitlines() if line.strip()]
    progress = [e for e in events if e["event"] == "progress"]
    results = [e for e in events if e["event"] == "result"]
    return progress, results


def leftovers(folder, keep):
    """Entries of the folder other than the ones named in keep."""
    return sorted(set(os.listdir(folder)) - set(keep))


def main(tests):
    failed = 0
    skipped = 0
    for t in tests:
        with tempfile.TemporaryDirectory(prefix="zavrin-save-") as d:
            try:
                t(d)
                print(f"ok   {t.__name__}")
            except Skipped as e:
                skipped += 1
                print(f"skip {t.__name__}: {e}")
            except Failed as e:
                failed += 1
                print(f"FAIL {t.__name__}: {e}")
            except (KeyError, ValueError, IndexError) as e:
                failed += 1
                print(f"FAIL {t.__name__}: {type(e).__name__} {e}")
            except subprocess.CalledProcessError as e:
                failed += 1
                print(f"FAIL {t.__name__}: {e.cmd} -> {e.stderr.decode(errors='replace')}")
    print(f"{len(tests) - failed - skipped} passed, {failed} failed, {skipped} skipped")
    sys.exit(1 if failed else 0)
