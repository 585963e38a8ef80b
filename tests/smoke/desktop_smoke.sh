#!/usr/bin/env bash
# Starts the real desktop game in a virtual X server, takes a screenshot of the screen and checks
# that the stage was drawn (not one flat colour), then closes the window as a player would.
set -euo pipefail
game="$1"
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 800x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=dummy "$game" --save "$work/save" --window-height 900 >"$work/game.log" 2>&1 &
game_pid=$!

# Wait for the window and for the game to have drawn a few frames.
win=""
for _ in $(seq 100); do
    win=$(xdotool search --name Pelmoria 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
if [ -z "$win" ]; then echo "no game window appeared"; cat "$work/game.log"; exit 1; fi
sleep 2
import -window root "$work/shot.png"

# A drawn stage has many colours; a blank or black window has one.
colours=$(convert "$work/shot.png" -format %k info:)
echo "screenshot has $colours colours"
[ "$colours" -gt 50 ] || { echo "the stage was not drawn"; cat "$work/game.log"; exit 1; }

# A quit request (SDL turns SIGTERM into the same quit event as the window's close button) is
# the exiting event: the game saves and ends with code 0.
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
[ "$status" -eq 0 ] || { echo "the game ended with $status"; cat "$work/game.log"; exit 1; }
sqlite3 "$work/save/pelmo.db" "select key from kv where key='lastAppData'" | grep -q lastAppData \
    || { echo "no lastAppData in the record after exiting"; exit 1; }
echo "desktop smoke test passed"
