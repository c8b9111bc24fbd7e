#!/usr/bin/env python3
"""Writes Licenses.txt: the program's own licence, the embedded font's licence, then
the copyright file that Debian ships with every library the program links (each
library the dynamic loader resolves for it, found through ldd) or compiles in
(header-only libraries, named by one of their headers). Nothing in it is written
by hand: a library whose package or copyright file cannot be found fails the build.

usage: licenses.py --binary PROGRAM --program-licence FILE --font-licence FILE
                   [--compiled-in HEADER]... --version X.Y.Z --out Licenses.txt
"""
import argparse
import os
import re
import subprocess
import sys

DOC = "/usr/share/doc"


def linked_libraries(binary):
    """(soname, path) of every shared library ldd resolves, in its order."""
    out = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    libs = []
    for line in out.splitlines():
        line = line.strip()
        m = re.match(r"^(\S+) => (/\S+) \(0x", line) or re.match(r"^(/\S+) \(0x", line)
        if m is None:
            if "not found" in line:
                sys.exit(f"licenses: {line}")
            continue  # linux-vdso: the kernel's, not a file
        if len(m.groups()) == 2:
            libs.append((m.group(1), m.group(2)))
        else:
            libs.append((os.path.basename(m.group(1)), m.group(1)))
    return libs


def path_variants(path):
    """The names dpkg may know a file by on a merged-/usr system."""
    seen = []
    for p in (path, os.path.realpath(path)):
        for q in (p, p[4:] if p.startswith("/usr/") else "/usr" + p):
            if q not in seen:
                seen.append(q)
    return seen


def owning_packages(paths):
    """Path -> the Debian package that owns it, asked of dpkg in one go."""
    variants = {p: path_variants(p) for p in paths}
    everything = sorted({v for vs in variants.values() for v in vs})
    r = subprocess.run(["dpkg-query", "-S", *everything], capture_output=True, text=True)
    owner = {}
    for line in r.stdout.splitlines():
        pkgs, sep, owned = line.partition(": ")
        if not sep or pkgs.startswith("diversion"):
            continue
        owner.setdefault(owned.strip(), pkgs.split(",")[0].strip().split(":")[0])
    result = {}
    for p, vs in variants.items():
        found = next((owner[v] for v in vs if v in owner), None)
        if found is None:
            sys.exit(f"licenses: no Debian package owns {p}")
        result[p] = found
    return result


def package_facts(pkgs):
    """Package -> (source package, version), asked of dpkg in one go."""
    r = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${source:Package}\t${Version}\n", *pkgs],
                       capture_output=True, text=True)
    facts = {}
    for line in r.stdout.splitlines():
        name, source, version = (line.split("\t") + ["", ""])[:3]
        facts[name] = (source, version)
    return facts


def copyright_file(pkg, source):
    for name in (pkg, source):
        if name and os.path.isfile(os.path.join(DOC, name, "copyright")):
            return os.path.join(DOC, name, "copyright")
    sys.exit(f"licenses: the package {pkg} has no copyright file under {DOC}")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip("\n") + "\n"


def section(title, body):
    rule = "=" * 78
    return f"{rule}\n{title}\n{rule}\n\n{body}\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--program-licence", required=True)
    ap.add_argument("--font-licence", required=True)
    ap.add_argument("--compiled-in", action="append", default=[])
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    # Package -> what of it the program uses, in the order first met.
    linked = linked_libraries(a.binary)
    owner = owning_packages([path for _, path in linked] + a.compiled_in)
    uses = {}
    for soname, path in linked:
        uses.setdefault(owner[path], []).append(soname)
    for header in a.compiled_in:
        uses.setdefault(owner[header], []).append(f"{os.path.basename(header)} (compiled in)")
    facts = package_facts(list(uses))

    parts = [f"Zavrin {a.version}: licences\n\n"
             "Zavrin's own licence comes first, then the licence of the interface font it\n"
             "embeds, then the copyright and licence of every library it links or compiles\n"
             "in, as the library's Debian package states them.\n\n"]
    parts.append(section("Zavrin", read(a.program_licence)))
    parts.append(section("Uncut Sans (the interface font, embedded)", read(a.font_licence)))
    for pkg, names in uses.items():
        source, version = facts.get(pkg, ("", ""))
        title = f"{', '.join(names)}\nfrom the Debian package {pkg} {version}"
        parts.append(section(title, read(copyright_file(pkg, source))))

    tmp = a.out + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))
    os.replace(tmp, a.out)


if __name__ == "__main__":
    main()
