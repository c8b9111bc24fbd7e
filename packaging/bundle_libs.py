#!/usr/bin/env python3
"""Puts the shared libraries the program needs beyond a desktop's base set into
APP/lib and points the program at them (an RPATH of $ORIGIN/../lib).

The rule (the README's Install section states it for users): the program takes from
the system only what every Linux desktop of the Debian family has and what must
match the running system: the C library and the loader, libstdc++ and libgcc_s,
the display (X11, xcb, Wayland, DRM, GL), sound (ALSA, PulseAudio, PipeWire, JACK)
and the session services (D-Bus, systemd, udev), together with every library those
pull in. Every other library the program links, however deep, is bundled.

usage: bundle_libs.py APP            (APP/bin/zavrin is the program)
       bundle_libs.py --check APP    (lists what ldd resolves outside APP that is
                                      not in the base set; exit 1 when any)
"""
import os
import re
import shutil
import subprocess
import sys

BASE = re.compile(
    r"^(ld-linux.*|libc|libm|libdl|libpthread|librt|libresolv|libutil|libanl|libmvec"
    r"|libstdc\+\+|libgcc_s"
    r"|libX.*|libxcb.*|libxkbcommon.*|libwayland-.*|libdecor-.*|libdrm.*|libgbm|libGL.*|libEGL.*|libOpenGL|libvulkan"
    r"|libasound|libpulse.*|libpipewire-.*|libjack.*"
    r"|libdbus-1|libsystemd|libudev)\.so(\..*)?$|^libpulsecommon-.*\.so$")


def ldd(path):
    """soname -> resolved path of every library ldd lists for `path`."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        line = line.strip()
        m = re.match(r"^(\S+) => (\S+)", line)
        if m:
            if m.group(2) == "not":
                sys.exit(f"bundle: {path} needs {m.group(1)}, which is not found")
            found[m.group(1)] = m.group(2)
        elif re.match(r"^/\S+ \(0x", line):
            p = line.split()[0]
            found[os.path.basename(p)] = p
    return found


def needed(path):
    """The sonames `path` names itself (DT_NEEDED)."""
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def base_set(resolved):
    """The base libraries among `resolved` (soname -> path) and all they pull in."""
    base = {}

    def take(name):
        if name in base or name not in resolved:
            return
        base[name] = resolved[name]
        for n in needed(resolved[name]):
            take(n)

    for name in resolved:
        if BASE.match(name):
            take(name)
    return base


def to_bundle(program):
    """soname -> path of every library to bundle: the program's needs, however deep,
    short of the base set."""
    resolved = ldd(program)
    base = base_set(resolved)
    bundled = {}

    def walk(path):
        for n in needed(path):
            if n in base or n in bundled or n not in resolved:
                continue
            bundled[n] = resolved[n]
            walk(resolved[n])

    walk(program)
    return bundled


def bundle(app):
    program = os.path.join(app, "bin", "zavrin")
    bundled = to_bundle(program)
    libdir = os.path.join(app, "lib")
    os.makedirs(libdir, exist_ok=True)
    for name, path in sorted(bundled.items()):
        target = os.path.join(libdir, name)
        shutil.copyfile(os.path.realpath(path), target)
        os.chmod(target, 0o644)
        # A library's own search path would keep the program's from applying to what
        # it loads in turn.
        subprocess.run(["patchelf", "--remove-rpath", target], check=True)
        print(f"bundle: {name}")
    # DT_RPATH rather than DT_RUNPATH: it applies to the libraries' own needs too.
    subprocess.run(["patchelf", "--force-rpath", "--set-rpath", "$ORIGIN/../lib", program], check=True)


def check(app):
    """What ldd resolves for the installed program outside its own folder and the
    base set (the folder taken by its real path); exit status 1 when anything."""
    app = os.path.realpath(app)
    resolved = ldd(os.path.join(app, "bin", "zavrin"))
    base = base_set(resolved)
    stray = [f"{n} => {p}" for n, p in resolved.items()
             if not os.path.realpath(p).startswith(app + os.sep) and n not in base]
    for s in stray:
        print(f"outside the install and the base set: {s}")
    return 1 if stray else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bundle(sys.argv[1])
