#!/bin/bash
# On a 1920x1080 screen, with and without a window manager, the whole 640x480 picture shows letterboxed in
# the window's real size: full screen at start, in a 640x480 window after Alt+Enter, fitted into the
# window after it is resized, and full screen again after a second Alt+Enter. The title panel's corners
# are looked for where that scale puts them.
. "$(dirname "$0")/xvfb_session.bash"

SCREEN_W=1920
SCREEN_H=1080
PANEL="srgb(30,30,80)"
WM_PID=""

# Ends the game, the window manager and the X server, each by its own id, and waits for them.
stop_session() {
    for pid in $GAME_PID $WM_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    GAME_PID=""; WM_PID=""; XVFB_PID=""
}
trap 'stop_session; rm -rf "$WORK"' EXIT

# Frame pixels just inside the title panel's corners (the panel is 290..609 x 110..429), and just outside.
INSIDE="292,112 607,112 292,427 607,427"
OUTSIDE="287,107 612,107 287,432 612,432"

# Colours of frame pixels X,Y... as shown by a picture letterboxed into the screen rectangle L T W H,
# one "srgb(r,g,b)" a line (each read at the centre of where the frame pixel lands).
frame_colours() {
    format="$(awk -v l="$1" -v t="$2" -v w="$3" -v h="$4" -v points="${*:5}" 'BEGIN {
        s = w / 640 < h / 480 ? w / 640 : h / 480
        left = l + int((w - int(640 * s)) / 2); top = t + int((h - int(480 * s)) / 2)
        n = split(points, p, " ")
        for (i = 1; i <= n; i++) {
            split(p[i], f, ",")
            printf "%%[pixel:p{%d,%d}]\\n", left + int((f[1] + 0.5) * s), top + int((f[2] + 0.5) * s)
        } }')"
    import -window root "$WORK/shot.miff" 2>/dev/null
    convert "$WORK/shot.miff" -format "$format" info:
}

# True when the panel's four corners lie where a picture letterboxed into L T W H puts them.
panel_in() {
    colours="$(frame_colours "$@" $INSIDE $OUTSIDE)"
    [ "$(head -n 4 <<<"$colours" | grep -c "^$PANEL\$")" -eq 4 ] &&
        [ "$(tail -n 4 <<<"$colours" | grep -c "^$PANEL\$")" -eq 0 ]
}

# Left, top, width and height of the game window's inside on the screen.
window_rect() {
    xwininfo -id "$WINDOW" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /Width/ { w = $2 } /Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }'
}

manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
openbox_ready() {
    manager_runs && return 0
    kill -0 "$WM_PID" 2>/dev/null || fail "openbox ended: $(cat "$WORK/openbox.log")"
    return 1
}
window_is() { [ "$(window_rect | cut -d' ' -f3-4)" = "$1 $2" ]; }
panel_fills_screen() { panel_in 0 0 "$SCREEN_W" "$SCREEN_H"; }
panel_fills_window() { panel_in $(window_rect); }

check_session() {
    start_private_x 220 259 "${SCREEN_W}x${SCREEN_H}x24" || fail "no private X server"
    if [ "$1" = openbox ]; then
        openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
        WM_PID=$!
        wait_for 20 "openbox did not start" openbox_ready
    fi
    start_game
    xdotool key Escape  # past the intro
    wait_for 15 "$1: the title panel is not where full screen puts it" panel_fills_screen
    xdotool key alt+Return
    wait_for 10 "$1: Alt+Enter did not give a 640x480 window" window_is 640 480
    wait_for 10 "$1: the title panel is not where the 640x480 window puts it" panel_fills_window
    xdotool windowsize "$WINDOW" 800 700
    wait_for 10 "$1: the window did not take its new size" window_is 800 700
    wait_for 10 "$1: the title panel is not where the resized window puts it" panel_fills_window
    xdotool key alt+Return
    wait_for 10 "$1: the second Alt+Enter did not go back to full screen" panel_fills_screen
    stop_session
}

check_session "no window manager"
check_session openbox
echo "PASS"
