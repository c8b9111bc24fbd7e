#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Includes run one way, from the bottom up; a lower layer never reaches into a
higher one (shared vocabulary moves down instead). The order, lowest first, is
written down here once. A path is placed by its folder under src/ alone: each folder is one layer.
"""
import re
import sys
from pathlib import Path

LAYERS = [
    ["util"],  # the UTF-8 toolkit and the generated build settings (util/build_settings.h)
    ["platform"],
    ["diag"],
    ["tags"],
    ["release", "fixes", "memory", "cover", "product"],
    ["updater"],
    ["render"],
    ["text"],
    ["edit"],  # the text-field model
    ["ui"],  # the records the view reads, and the frame record it returns
    ["access"],  # the accessible tree made from the frame's records
    ["widgets"],
    ["view"],
    ["app", "winchrome"],
    ["main.cpp"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(rel):
    """The layer of a path under src/: its folder's, or main.cpp's."""
    folder = rel.split("/", 1)[0]
    for level, names in enumerate(LAYERS):
        if folder in names:
            return level
    return None


def main():
    root = Path(__file__).resolve().parent.parent / "src"
    faults = []
    unplaced = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(root).as_posix()
        own = layer_of(rel)
        if own is None:
            unplaced.append(rel)
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            level = layer_of(target)
            if level is None:
                if (root / target).exists():
                    unplaced.append(target)
                continue
            if level > own:
                faults.append(f"{rel} includes {target} ({'/'.join(LAYERS[level])} sits above "
                              f"{'/'.join(LAYERS[own])})")
    for u in sorted(set(unplaced)):
        faults.append(f"{u} belongs to no layer: add its folder to LAYERS in scripts/check_layers.py")
    for f in faults:
        print(f)
    print(f"layers: {len(faults)} upward includes" if faults else "layers: all includes run downward")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
