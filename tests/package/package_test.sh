#!/usr/bin/env bash
# Installs the Debian package into a scratch root and tries it as a player's machine would have it:
# the files where Debian and the desktop expect them, each passing its validator, lintian silent,
# `pelmo --version` naming the package's version, the installed program started from outside the
# source tree under a virtual X server showing the game within a few seconds, and removing the
# package leaving nothing but the player's own files.
# Usage: package_test.sh DEB CLOSED_PORT (CLOSED_PORT is tests/support/closed_port.py)
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
xvfb=""
game_pid=""
trap 'kill $game_pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $1"
    [ -f "$work/game.log" ] && { echo "--- the game said:"; cat "$work/game.log"; }
    exit 1
}

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
# libcurl4 and libsdl2-mixer-2.0-0 are loaded when first used, so only the control file can name them.
for needed in libsdl2-2.0-0 libsqlite3-0 libcurl4 libsdl2-mixer-2.0-0 fonts-nanum xdg-utils; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
grep -E '^(E|W): ' "$work/lintian.log" && fail "lintian reports errors or warnings"
echo "lintian: no errors, no warnings"

# The scratch root: a dpkg database of its own, the package installed by dpkg into it. The
# libraries it depends on are the machine's own.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-script-chrootless --force-depends)
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root)
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not install $deb"; }

id=org.pelmoria.Pelmoria
for f in usr/games/pelmo usr/share/games/pelmo/manifest.txt usr/share/games/pelmo/library/app.json \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/man/man6/pelmo.6.gz usr/share/doc/pelmo/copyright; do
    [ -f "$root/$f" ] || fail "the package has no /$f"
done
for size in 16 22 24 32 48 64 128 256 512; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format %wx%h "$png")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format %wx%h "$png")"
done
[ ! -e "$root/usr/share/games/pelmo/README.md" ] || fail "the assets' notes are installed"

desktop-file-validate "$root/usr/share/applications/$id.desktop" >"$work/desktop.log" 2>&1 || true
[ ! -s "$work/desktop.log" ] || { cat "$work/desktop.log"; fail "desktop-file-validate reports something"; }
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -qE '^(E|W): ' "$work/appstream.log" && { cat "$work/appstream.log"; fail "appstreamcli reports errors or warnings"; }
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/pelmo.6.gz" >"$work/man.txt" 2>"$work/man.log" ||
    { cat "$work/man.log"; fail "man -l"; }
[ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "the manual page has warnings"; }
grep -q -- "--server" "$work/man.txt" || fail "the manual page does not render its options"
echo "desktop entry, AppStream listing and manual page pass their validators"

game="$root/usr/games/pelmo"
[ "$("$game" --version)" = "pelmo $version" ] || fail "pelmo --version says '$("$game" --version)', not 'pelmo $version'"

# The installed program, from a folder far from the source tree, its folders temporary ones, its
# content server a port that answers nothing.
mkdir -p "$work/outside" "$work/home"
cd "$work/outside"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
coproc CLOSED { exec python3 "$2"; }
read -r closed <&"${CLOSED[0]}"
Xvfb -displayfd 3 -screen 0 800x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "the virtual X server did not start"
export DISPLAY=":$(cat "$work/display")"
unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=dummy "$game" --server "127.0.0.1:$closed" >"$work/game.log" 2>&1 &
game_pid=$!
win=""
for _ in $(seq 100); do
    win=$(xdotool search --name Pelmoria 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "no game window appeared"
sleep 2
import -window "$win" "$work/shot.png"
# The game's first frame: many colours, most of them its warm chocolate browns and creams (a blank,
# black or placeholder-only window has neither).
convert "$work/shot.png" ppm:"$work/shot.ppm"
python3 - "$work/shot.ppm" <<'PY' || fail "the window does not show the game"
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
width, height = map(int, size.split())
n = width * height
colours = len({pixels[i:i + 3] for i in range(0, 3 * n, 3)})
warm = sum(1 for i in range(0, 3 * n, 3) if pixels[i] >= pixels[i + 1] >= pixels[i + 2] and pixels[i] - pixels[i + 2] >= 30)
print("the window, %dx%d: %d colours, %.0f %% of it in the game's browns and creams" % (width, height, colours, 100.0 * warm / n))
sys.exit(0 if colours > 50 and warm >= 0.5 * n else 1)
PY
grep -q "http://127.0.0.1:$closed/app_cm/" "$work/game.log" || fail "the game did not ask the server it was given for its ad"
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with $status"

# What the game wrote, and only that, where the manual page says.
[ -f "$XDG_DATA_HOME/pelmo/pelmo.db" ] || fail "no save record in $XDG_DATA_HOME/pelmo"
[ -f "$XDG_STATE_HOME/pelmo/window.json" ] || fail "no window place in $XDG_STATE_HOME/pelmo"
[ -z "$(ls -A "$HOME")" ] || fail "the game wrote into the home folder: $(ls -A "$HOME")"
[ -z "$(ls -A "$work/outside")" ] || fail "the game wrote into the folder it was started in: $(ls -A "$work/outside")"
echo "the installed game started, showed its first frame and ended"

# Removed, the package leaves only dpkg's own records in the root, and the player's files stay.
"${dpkg_root[@]}" --purge pelmo >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not remove pelmo"; }
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "removing the package left: $left"
[ -f "$XDG_DATA_HOME/pelmo/pelmo.db" ] || fail "removing the package took the save record"
echo "package test passed: pelmo $version"
