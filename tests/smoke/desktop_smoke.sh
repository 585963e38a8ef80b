#!/usr/bin/env bash
# Starts the real desktop game in a virtual X server and uses it as a desktop player would: checks
# that the stage was drawn (not one flat colour), scrolls the floor list with the wheel, switches
# full screen on and off with F11 and Alt+Enter, resizes and moves the window, closes it, and checks
# on a second start that the window opens at the size and place it was left; then that a place kept
# beside the record by an older version is taken and moved to the state folder, and that a kept
# place of 20000 x 30000 or a FIFO in its file does not stop the start; and that a second game on
# the same record is refused with a message box. Then, as a player with pieces to spare: Esc closes
# the floor popup and leaves full screen, holding the buy button buys on, and a minimised window goes
# on producing.
# The game's content server is a port that answers nothing, and its folders are temporary ones.
# It also checks that the first start kept every sound in the cache folder.
# Usage: desktop_smoke.sh GAME RUNNER CLOSED_PORT ASSETS (the runner prepares a player past the
# tutorial; CLOSED_PORT is tests/support/closed_port.py, ASSETS the game's asset folder)
set -euo pipefail
game="$1"
runner="$2"
assets="$4"
work=$(mktemp -d)
wm=""
xvfb=""
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
    echo "$1"
    cat "$work/game.log" 2>/dev/null || true
    exit 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
coproc CLOSED { exec python3 "$3"; }
read -r closed <&"${CLOSED[0]}"
server="127.0.0.1:$closed"
place="$XDG_STATE_HOME/pelmo/window.json"

# A player past the tutorial, so that nothing holds the list.
"$runner" - >"$work/runner.log" 2>&1 <<EOF || { cat "$work/runner.log"; fail "the runner could not prepare the save"; }
save $work/save
server $server
record initFlg 1
record gameStartFlg 1
record tutoFlg 7
start
frames 12
exit
EOF

# The server takes a display number no other X server holds, and says which.
Xvfb -displayfd 3 -screen 0 800x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "the virtual X server did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager, as on a player's desktop: full screen and the window's frame are its business.
openbox --sm-disable --config-file /dev/null >"$work/wm.log" 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
unset SDL_VIDEODRIVER

start_game() {
    SDL_AUDIODRIVER=dummy "$game" --save "$work/save" --server "$server" "$@" >"$work/game.log" 2>&1 &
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
# Waits up to five seconds for the window manager to give the window the geometry $1; false if it
# has not by then. A loaded machine takes its time over full screen and moves.
geometry_becomes() {
    for _ in $(seq 50); do
        [ "$(geometry)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# How many pixels differ between two screenshots.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

start_game --window-height 900
shot "$work/shot.png"
colours=$(convert "$work/shot.png" -format %k info:)
echo "screenshot has $colours colours"
[ "$colours" -gt 50 ] || fail "the stage was not drawn"
# The game asked its own server for the full-screen ad, and nothing else.
grep -q "http://$server/app_cm/" "$work/game.log" || fail "the game did not ask $server for its ad"
! grep -q "8787" "$work/game.log" || fail "the game asked the default server although --server named $server"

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

# Full screen on F11 and off again on Alt+Enter.
windowed=$(geometry)
screen="800x1000+0+0"
xdotool key F11
geometry_becomes "$screen" || fail "F11 did not make the window full screen: $(geometry)"
xdotool key alt+Return
geometry_becomes "$windowed" || fail "Alt+Enter did not give back the window ($windowed): $(geometry)"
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
[ -f "$place" ] || fail "no window.json in the state folder"
[ ! -e "$work/save/window.json" ] || fail "a window.json beside the record"
# Every sound was made after the first frame and kept in the cache, for the next start to read.
library=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["sounds"]))' "$assets/library/sounds.json")
sounds=$(find "$work/cache/pelmo/sounds" -name '*.pcm' 2>/dev/null | wc -l)
[ "$sounds" -eq "$library" ] || fail "the cache holds $sounds sounds, not the library's $library"

start_game
geometry_becomes "$left" || fail "the second start did not open the window as it was left ($left): $(geometry)"
echo "the window opened again at $left"

# The window manager is told the smallest size that keeps the stage readable (it holds a player's
# resizing to it).
xprop -id "$win" WM_NORMAL_HINTS | grep -q "minimum size: 320 by 480" ||
    fail "no minimum size of 320 by 480 for the window: $(xprop -id "$win" WM_NORMAL_HINTS)"
# The menu entry's StartupWMClass names the window's class.
xprop -id "$win" WM_CLASS | grep -q '"pelmo"' || fail "the window's class is not pelmo: $(xprop -id "$win" WM_CLASS)"

# A second game on the same record shows the player a short message box, ends when it is closed,
# and leaves the first game playing.
SDL_AUDIODRIVER=dummy "$game" --save "$work/save" >"$work/second.log" 2>&1 &
second=$!
box=""
for _ in $(seq 100); do
    # SDL names its message box in UTF-8, which xdotool's search does not read.
    box=$(xwininfo -root -tree 2>/dev/null | awk '/"Pelmoria: /{print $1; exit}' || true)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || { kill "$second" 2>/dev/null; cat "$work/second.log"; fail "the second game showed no message box"; }
xdotool key --window "$box" Return
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && { kill "$second"; fail "the second game did not end when its message box was closed"; }
status=0
wait "$second" || status=$?
[ "$status" -eq 1 ] || { cat "$work/second.log"; fail "the second game ended with $status, not 1"; }
grep -q "the game is already running on the save folder $work/save (process $game_pid)" "$work/second.log" ||
    { cat "$work/second.log"; fail "the second game did not say why it ended"; }
kill -0 "$game_pid" 2>/dev/null || fail "the first game ended with the second"
echo "a second game on the record was refused with a message box"
close_game

# A place kept beside the record, where an older version kept it, is taken once and moved to the
# state folder. The server comes from the environment this time.
rm "$place"
echo '{"x": 70, "y": 50, "width": 400, "height": 650, "fullscreen": false}' >"$work/save/window.json"
PELMO_SERVER="$server" SDL_AUDIODRIVER=dummy "$game" --save "$work/save" >"$work/game.log" 2>&1 &
game_pid=$!
for _ in $(seq 100); do
    win=$(xdotool search --name Pelmoria 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "no game window appeared with PELMO_SERVER"
sleep 2
geometry_becomes "400x650+70+50" || fail "the place kept beside the record was not taken: $(geometry)"
grep -q "http://$server/app_cm/" "$work/game.log" || fail "the game did not ask PELMO_SERVER=$server for its ad"
close_game
[ -f "$place" ] && [ ! -e "$work/save/window.json" ] || fail "the old place was not moved to $place"
echo "the place kept beside the record moved to the state folder"

# A kept size no display can hold still opens the window, fitted to the screen, and says so.
echo '{"x": 0, "y": 0, "width": 20000, "height": 30000, "fullscreen": false}' >"$place"
start_game
size=$(geometry)
w=${size%%x*}
h=${size#*x}
h=${h%%+*}
[ "$w" -le 800 ] && [ "$h" -le 1000 ] || fail "a kept size of 20000x30000 was not fitted to the screen: $size"
grep -q "$place: the kept size 20000x30000 is larger than the display" "$work/game.log" ||
    fail "the game did not say that the kept size was too large"
close_game
echo "a kept size of 20000x30000 opened at $size"

# A FIFO in the place's file is not waited on.
rm "$place"
mkfifo "$place"
start_game
grep -q "$place: is not a regular file" "$work/game.log" || fail "the game did not name the FIFO in the place's file"
close_game
[ -f "$place" ] || fail "the place was not written anew over the FIFO"
echo "a FIFO in the place's file did not hold the start"

# --- The keyboard, holding the buy button, a minimised window ---------------------------------------
# A player with the first two floors open (10.9 pieces a second) and pieces to spare.
"$runner" - >"$work/runner.log" 2>&1 <<EOF || { cat "$work/runner.log"; fail "the runner could not prepare the second save"; }
save $work/save
record money 1000000000000
record souchiNumArray [3,20,0,0,0,0,0,0,0,0,0,0,0]
record floorOpenFlgArray [1,1,0,0,0,0,0,0,0,0,0,0,0]
start
frames 12
exit
EOF
# A value of the save record as the running game last flushed it.
stored() { sqlite3 "$work/save/pelmo.db" "select value from kv where key='$1'"; }
devices0() { stored souchiNumArray | tr -d '[' | cut -d, -f1; }
# The window's point for a point of the stage (640 x 960, fitted and centred in the window).
on_stage() {
    xwininfo -id "$win" | awk -v sx="$1" -v sy="$2" '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
        END {s = w / 640; if (h / 960 < s) s = h / 960; printf "%d %d", sx * s + (w - 640 * s) / 2, sy * s + (h - 960 * s) / 2}'
}
click_stage() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$win" $(on_stage "$1" "$2") click 1
    sleep 0.5
}
FLOOR0_BTN="590 690" # the first floor's button, the list at its top
BUY_BTN="320 705"    # the floor popup's buy button

start_game --window-height 900
windowed=$(geometry)
# Esc closes an open floor popup as its close button does: a press where its buy button was buys
# nothing then.
before=$(devices0)
click_stage $FLOOR0_BTN
click_stage $BUY_BTN
[ "$(devices0)" -eq $((before + 1)) ] || fail "the floor popup did not open and buy ($before, then $(devices0))"
xdotool key Escape
sleep 0.5
click_stage $BUY_BTN
[ "$(devices0)" -eq $((before + 1)) ] || fail "Esc did not close the floor popup: it bought on ($(devices0))"
echo "Esc closed the floor popup"
# With nothing open, Esc leaves full screen.
xdotool key F11
geometry_becomes "$screen" || fail "F11 did not make the window full screen: $(geometry)"
xdotool key Escape
geometry_becomes "$windowed" || fail "Esc did not leave full screen ($windowed): $(geometry)"
echo "Esc left full screen"

# Held for two seconds, the buy button buys on: far more than the one a press buys.
click_stage $FLOOR0_BTN
before=$(devices0)
# shellcheck disable=SC2046
xdotool mousemove --window "$win" $(on_stage $BUY_BTN) mousedown 1 sleep 2 mouseup 1
sleep 0.5
bought=$(($(devices0) - before))
echo "held for 2 s, the buy button bought $bought devices"
[ "$bought" -gt 1 ] || fail "holding the buy button bought $bought device(s)"
xdotool key Escape

# Minimised, the game goes on at the full rate: its periodic saves go on counting the pieces.
xdotool windowminimize --sync "$win"
xwininfo -id "$win" | grep -q "Map State: IsViewable" && fail "the window did not minimise"
sleep 1
from=$(stored money)
sleep 8
to=$(stored money)
made=$(awk -v a="$from" -v b="$to" 'BEGIN {printf "%d", b - a}')
echo "minimised for 8 s, the game made $made pieces (10.9 a second or more)"
[ "$made" -ge 70 ] || fail "a minimised window made $made pieces in 8 s, not the full rate"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowmap --sync "$win"
sleep 1
close_game

echo "desktop smoke test passed"
