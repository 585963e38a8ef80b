#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree inside the build folder, so that
# dpkg-buildpackage, which writes into the parent of the tree it builds, leaves nothing outside.
# CMake's build folder of the package stays between runs, so a second build recompiles only what
# changed. Prints the path of the .deb on its last line.
# Usage: build_package.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
case "$out/" in
    "$source_dir"/build*/*) ;;
    *) echo "build_package.sh: $out is not inside a build folder of $source_dir" >&2; exit 2 ;;
esac

# The tree as a fresh clone has it, with the changes not yet committed: the files git knows and
# those it does not ignore. The copy keeps the files' times, so make sees what really changed.
tree="$out/tree/pelmo"
rm -rf "$out/tree"
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
        tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xpf -
else
    tar -C "$source_dir" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$tree" -xpf -
fi

cd "$tree"
export PELMO_DEB_BUILDDIR="$out/obj"
export DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck"
# -nc: the copy is fresh, and cleaning would throw the kept build folder away.
if ! dpkg-buildpackage -us -uc -b -nc >"$out/build.log" 2>&1; then
    tail -n 60 "$out/build.log"
    echo "build_package.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
    exit 1
fi
deb=$(ls "$out"/tree/pelmo_*.deb)
echo "$deb"
