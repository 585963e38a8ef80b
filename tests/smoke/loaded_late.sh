#!/usr/bin/env bash
# The desktop game loads libcurl and SDL_mixer when it first needs them, off the way to its first
# frame: neither may be among the libraries the dynamic linker loads when the program starts.
# Usage: loaded_late.sh PROGRAM
set -euo pipefail
needed=$(readelf -d "$1" | awk '/NEEDED/ {print $NF}')
echo "$needed" | grep -q 'libSDL2-2.0' || { echo "readelf found no NEEDED libSDL2 in $1: the check looks at the wrong thing"; exit 1; }
late=$(echo "$needed" | grep -E 'libcurl|libSDL2_mixer' || true)
[ -z "$late" ] || { echo "$1 links what it should load when first needed: $late"; exit 1; }
echo "neither libcurl nor SDL_mixer is linked into $1"
