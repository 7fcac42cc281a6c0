#!/bin/bash
# Start-up of the real game to its first presented frame, and its peak memory over the intro and the title,
# under a private X server (Xvfb 640x480x24, no sound device) with the openbox window manager, as a player's
# desktop has one; --bare leaves the window manager out (a kiosk started with a bare xinit).
#
#   bench/startup.sh [--bare] BUILD_DIR [STARTS]
#
# Start-up: from just before the game is executed to the return of its first SDL_RenderPresent (the first
# intro frame), read by a preloaded probe (bench/present_probe.cpp), with the steps on the way; medians of
# STARTS (default 21) starts with the high-score table in place, and the very first start, which writes it.
# Peak memory: /usr/bin/time -v over a run that plays the whole intro, shows the title for a second and
# leaves with Escape.
WINDOW_MANAGER=openbox
if [ "${1:-}" = --bare ]; then
    WINDOW_MANAGER=none
    shift
fi
. "$(dirname "$0")/x_session.bash"
STARTS="${2:-21}"

start_x "$WINDOW_MANAGER"
echo "window manager: $WINDOW_MANAGER"
run_probed 1
first_start="$(figure first_present_ms)"
rm -f "$WORK/probe"
for _ in $(seq 1 "$STARTS"); do run_probed 1; done
echo "first start (writes the table): first frame presented after $first_start ms"
echo "$STARTS starts with the table in place, medians in ms from exec:"
for step in libraries_loaded main_reached window_opened assets_loaded first_present; do
    printf "  %-18s %8.1f   (min %.1f, max %.1f)\n" "$step" "$(figure ${step}_ms | median)" \
        "$(figure ${step}_ms | sort -g | head -n 1)" "$(figure ${step}_ms | sort -g | tail -n 1)"
done
printf "  %-18s %8.1f   (inside SDL_CreateWindow)\n" "window_call" "$(figure window_call_ms | median)"

(cd "$WORK" && SDL_AUDIODRIVER=dummy exec /usr/bin/time -v -o "$WORK/time" "$GAME" >/dev/null 2>&1) &
TIMED_PID=$!
WINDOW="$(timeout 20 xdotool search --sync --name '^Plinx$' | head -n 1)"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
sleep 6.5  # the intro lasts 5.1 s
xdotool key Escape
wait "$TIMED_PID"
echo "peak memory over the intro, the title and Escape: $(awk -F': ' '/Maximum resident set size/ { printf "%.1f MB (%s kB)", $2 / 1024, $2 }' "$WORK/time")," \
     "exit status $(awk -F': ' '/Exit status/ { print $2 }' "$WORK/time")"
