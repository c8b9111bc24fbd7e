"""The one run of the mutation tests: seeds made in a fresh folder, damaged copies
of them (header bytes overwritten, sizes set to extremes, spans cut out, the file
cut short) read by zavrin-tagtool in one call, and every answer checked: a result
or an error for each, never a crash, no audio range outside the file."""
import json
import os
import random
import subprocess

import formatfixtures as fx


def run(name, rng_seed, make_seeds, count=400):
    """`make_seeds(work)` writes the seed songs into `work` and returns their paths;
    `rng_seed` fixes the damage, so a failure comes back on every run."""
    failures = fx.Failures()
    work = fx.workdir(f"zavrin-{name}-mut-")
    try:
        paths = mutated_copies(make_seeds(work), work, count, random.Random(rng_seed))
        read = check_mutations(failures, paths)
        print(f"{read} of {len(paths)} damaged files still read")
    finally:
        fx.cleanup(work)
    failures.finish()


def mutated_copies(seed_paths, folder, count, rng):
    """Copies of the seeds with header bytes overwritten, sizes set to extremes,
    spans deleted or the file cut; returned as paths with the seed's extension."""
    extremes = [b"\xff\xff\xff\xff", b"\0\0\0\0", b"\0\0\0\x01", b"\x7f\xff\xff\xff", b"\x80\0\0\0", b"\0\0\0\x08"]
    paths = []
    for i in range(count):
        seed = rng.choice(seed_paths)
        data = bytearray(fx.file_bytes(seed))
        for _ in range(rng.randint(1, 6)):
            if not data:
                break
            limit = min(len(data), 4096) if rng.random() < 0.85 else len(data)
            at = rng.randrange(limit)
            op = rng.random()
            if op < 0.45:
                data[at] = rng.randrange(256)
            elif op < 0.7:
                data[at:at + 4] = rng.choice(extremes)
            elif op < 0.85:
                del data[at:at + rng.randint(1, 64)]
            else:
                del data[at:]
        path = os.path.join(folder, f"m{i}{os.path.splitext(seed)[1]}")
        with open(path, "wb") as out:
            out.write(data)
        paths.append(path)
    return paths


def check_mutations(failures, paths):
    """Every damaged file gets one answer, a result or an error, never a crash;
    a result's audio ranges lie inside the file, in order, without overlap."""
    out = subprocess.run([fx.TAGTOOL, "read", *paths], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    failures.equal(out.returncode, 0, "tagtool exit code over damaged files")
    failures.check(b"runtime error" not in out.stderr and b"Sanitizer" not in out.stderr,
                   "no sanitizer report: " + out.stderr.decode("utf-8", "replace")[:2000])
    lines = [json.loads(line) for line in out.stdout.decode("utf-8").splitlines() if line.strip()]
    failures.equal(len(lines), len(paths), "one answer per damaged file")
    read = 0
    for line in lines:
        if "error" in line:
            failures.check(isinstance(line["error"], str) and line["error"], f"{line['path']}: error text")
            continue
        read += 1
        size = os.path.getsize(line["path"])
        end = 0
        for offset, length in line["audio"]:
            failures.check(offset >= end and offset + length <= size,
                           f"{line['path']}: audio range {offset}+{length} outside a {size}-byte file or overlapping")
            end = offset + length
        failures.check(line["duration"] >= 0, f"{line['path']}: duration {line['duration']}")
        cover = line["tags"]["cover"]
        failures.check(cover is None or cover["size"] <= size, f"{line['path']}: cover larger than the file")
    return read
