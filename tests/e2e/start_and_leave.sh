#!/bin/bash
# The real binary: no display gives a clear error; without a sound device it plays silently; it opens its
# window, shows the intro, the title with the high-score table, and ends on Escape with status 0.
. "$(dirname "$0")/xvfb_session.bash"

# No display at all: one line on standard error, exit status 1, no table written.
status=0
(cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY "$GAME" >"$WORK/stdout" 2>"$WORK/stderr") || status=$?
[ "$status" -eq 1 ] || fail "without a display the exit status was $status, expected 1"
[ "$(wc -l <"$WORK/stderr")" -eq 1 ] && grep -q "cannot open a display" "$WORK/stderr" ||
    fail "without a display stderr was: $(cat "$WORK/stderr")"
[ ! -e "$WORK/plinx.hsf" ] || fail "a run without a display wrote the table"

start_x
# No sound device: the game says so once and plays on.
(cd "$WORK" && SDL_AUDIODRIVER=no-such-driver exec "$GAME" >"$WORK/stdout" 2>"$WORK/stderr") &
GAME_PID=$!
find_game_window 20

wait_for 10 "the intro never showed text" intro_shows_text
xdotool key Escape
wait_for 10 "the title screen never showed its panel" title_shows_panel
[ "$(stat -c %s "$WORK/plinx.hsf")" -eq 650 ] || fail "the first start did not write a 650-byte table"
[ "$(grep -c "no audio device" "$WORK/stderr")" -eq 1 ] || fail "the missing sound device was not reported once"
xdotool key Escape
expect_exit_status 0
echo "PASS"
