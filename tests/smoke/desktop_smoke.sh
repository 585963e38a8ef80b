#!/usr/bin/env bash
# Starts the real desktop game in a virtual X server and uses it as a desktop player would: checks
# that the stage was drawn (not one flat colour), scrolls the floor list with the wheel, switches
# full screen on and off with F11 and Alt+Enter, resizes and moves the window, closes it, and checks
# on a second start that the window opens at the size and place it was left.
# Usage: desktop_smoke.sh GAME RUNNER ASSETS (the runner prepares a player past the tutorial)
set -euo pipefail
game="$1"
runner="$2"
assets="$3"
work=$(mktemp -d)
# The game keeps its synthesised sounds in the user's cache folder: here, one of the test's own.
export XDG_CACHE_HOME="$work/cache"
wm=""
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
    echo "$1"
    cat "$work/game.log" 2>/dev/null || true
    exit 1
}

# A player past the tutorial, so that nothing holds the list.
"$runner" - >"$work/runner.log" 2>&1 <<EOF || { cat "$work/runner.log"; fail "the runner could not prepare the save"; }
save $work/save
record initFlg 1
record gameStartFlg 1
record tutoFlg 7
start
frames 12
exit
EOF

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 800x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager, as on a player's desktop: full screen and the window's frame are its business.
openbox --sm-disable --config-file /dev/null >"$work/wm.log" 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
unset SDL_VIDEODRIVER

start_game() {
    SDL_AUDIODRIVER=dummy "$game" --save "$work/save" "$@" >"$work/game.log" 2>&1 &
    game_pid=$!
    win=""
    for _ in $(seq 100); do
        win=$(xdotool search --name Pelmoria 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || fail "no game window appeared"
    sleep 2  # a few frames drawn
}

# The game ends as a player closes it: a quit request (SDL turns SIGTERM into the same quit event
# as the window's close button) is the exiting event, the game saves and ends with code 0.
close_game() {
    kill -TERM "$game_pid"
    local status=0
    wait "$game_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the game ended with $status"
}

# "WIDTHxHEIGHT+X+Y" of the game's window, its place on the screen without the frame.
geometry() {
    xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w "x" h "+" x "+" y}'
}

shot() { import -window root "$1"; }
# How many pixels differ between two screenshots.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

start_game --window-height 900
shot "$work/shot.png"
colours=$(convert "$work/shot.png" -format %k info:)
echo "screenshot has $colours colours"
[ "$colours" -gt 50 ] || fail "the stage was not drawn"

# The wheel over the floor list: the list moves on by far more than the game's own animation
# changes the picture in the same time.
xdotool mousemove --window "$win" 300 450
sleep 1
shot "$work/still1.png"
sleep 1
shot "$work/still2.png"
xdotool click --repeat 5 --delay 30 5
sleep 2
shot "$work/wheeled.png"
still=$(differing "$work/still1.png" "$work/still2.png")
wheeled=$(differing "$work/still2.png" "$work/wheeled.png")
echo "pixels changed: $still standing still, $wheeled after the wheel"
[ "$wheeled" -gt $((still * 3 + 20000)) ] || fail "the wheel did not scroll the floor list"

# Full screen on F11 and off again on Alt+Enter. The window manager takes its time on a busy
# machine: each change is waited for, up to five seconds.
becomes() {
    for _ in $(seq 50); do
        [ "$(geometry)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
windowed=$(geometry)
screen="800x1000+0+0"
xdotool key F11
becomes "$screen" || fail "F11 did not make the window full screen: $(geometry)"
xdotool key alt+Return
becomes "$windowed" || fail "Alt+Enter did not give back the window ($windowed): $(geometry)"
echo "full screen on and off"

# Moved and resized, closed, started again: it opens as it was left.
xdotool windowsize "$win" 420 700
xdotool windowmove "$win" 60 40
sleep 1
left=$(geometry)
case "$left" in 420x700+*) ;; *) fail "the window could not be resized: $left" ;; esac
[ "$left" != "$windowed" ] || fail "the window could not be moved: $left"
close_game
sqlite3 "$work/save/pelmo.db" "select key from kv where key='lastAppData'" | grep -q lastAppData ||
    fail "no lastAppData in the record after exiting"
[ -f "$work/save/window.json" ] || fail "no window.json beside the record"
# Every sound was made after the first frame and kept in the cache, for the next start to read.
library=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["sounds"]))' "$assets/library/sounds.json")
sounds=$(find "$work/cache/pelmo/sounds" -name '*.pcm' 2>/dev/null | wc -l)
[ "$sounds" -eq "$library" ] || fail "the cache holds $sounds sounds, not the library's $library"

start_game
[ "$(geometry)" = "$left" ] || fail "the second start did not open the window as it was left ($left): $(geometry)"
echo "the window opened again at $left"

# The window manager is told the smallest size that keeps the stage readable (it holds a player's
# resizing to it).
xprop -id "$win" WM_NORMAL_HINTS | grep -q "minimum size: 320 by 480" ||
    fail "no minimum size of 320 by 480 for the window: $(xprop -id "$win" WM_NORMAL_HINTS)"
close_game
echo "desktop smoke test passed"
