#!/bin/bash
# The real binary opens its window, shows the intro, the title with the high-score table, and ends on Escape.
. "$(dirname "$0")/xvfb_session.bash"

intro_shows_text() { [ "$(brightness 640x60+0+140)" -gt 3 ]; }
title_shows_panel() { [ "$(pixel 600 420)" = "30,30,80" ]; }

start_x
start_game
wait_for 10 "the intro never showed text" intro_shows_text
xdotool key Escape
wait_for 10 "the title screen never showed its panel" title_shows_panel
[ "$(stat -c %s "$WORK/plinx.hsf")" -eq 650 ] || fail "the first start did not write a 650-byte table"
xdotool key Escape
expect_exit_status 0
echo "PASS"
