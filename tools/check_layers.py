#!/usr/bin/env python3
"""Holds every source file under a source folder to the include rules of the build's layers.

Usage: check_layers.py LAYERS_FILE SRC_DIR

LAYERS_FILE has one line per folder of SRC_DIR, "folder: allowed folders..." (CMake writes it as
<build>/layers.txt); "top" stands for the files directly in SRC_DIR. A file may include a header of
an allowed folder only, never climb with "..", and must sit in a folder the file names. The compiler
already refuses what a target's include root lacks; this also catches a header that includes upward,
which compiles as long as only higher folders include it. Prints each fault and exits 1 on any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_layers(path):
    layers = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, allowed = line.partition(":")
            if not sep or not name.strip():
                sys.exit(f"{path}:{number}: expected 'folder: allowed folders...', got {line!r}")
            layers[name.strip()] = set(allowed.split())
    return layers


def check(layers, src):
    known = set(layers) | {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}
    faults = []
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            folder = rel.split("/", 1)[0] if "/" in rel else "top"
            if folder not in layers:
                faults.append(f"{rel}: the folder {folder} has no layer; declare it in the build (src/CMakeLists.txt)")
                continue
            allowed = layers[folder]
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(2)
                    parts = target.split("/")
                    if ".." in parts:
                        faults.append(f"{rel}:{number}: includes {target}, which climbs with ..; name the folder from src/")
                    elif len(parts) > 1 and parts[0] in known and parts[0] not in allowed:
                        may = " ".join(sorted(allowed))
                        faults.append(f"{rel}:{number}: includes {target}, but {folder} may include only {may}")
    return faults


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    layers = read_layers(argv[1])
    faults = check(layers, argv[2])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layers")
        return 1
    print(f"includes follow the layers in {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
