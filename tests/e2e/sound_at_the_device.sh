#!/bin/bash
# The game's sound reaches the audio device: the real game plays into SDL's disk audio driver, which writes
# what a device would play. A step's quack and Escape's boom start where their keys were pressed, and
# overlapping sounds add up and are cut to the 16-bit range (tools/e2e/sound_stream.py reads the stream).
. "$(dirname "$0")/xvfb_session.bash"

STREAM="$WORK/device.raw"
EVENTS="$WORK/events"

start_private_x 220 259 || fail "no private X server"
(cd "$WORK" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$STREAM" exec "$GAME" >"$WORK/stdout" 2>"$WORK/stderr") &
GAME_PID=$!
find_game_window 20

level_set_up() { [ -s "$WORK/stdout" ]; }  # a line per baddie placed
STREAM_TOOL="$(dirname "$0")/../../tools/e2e/sound_stream.py"

xdotool key Escape
wait_for 15 "the title screen never showed its panel" title_shows_panel
xdotool keydown Control_L
wait_for 10 "no level was set up" level_set_up
xdotool keyup Control_L
sleep 3  # the level slides in for 1.94 s
/usr/bin/python3 "$STREAM_TOOL" play "$STREAM" "$EVENTS" || fail "playing the sounds failed (above)"
kill "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""
/usr/bin/python3 "$STREAM_TOOL" check "$STREAM" "$(dirname "$0")/../../assets" "$EVENTS" ||
    fail "the stream does not hold the game's sounds as played (above)"
