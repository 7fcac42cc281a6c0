#!/bin/bash
# Flip-to-flip intervals of the real game in a window under a private X server (Xvfb 640x480x24).
#
#   bench/flip_intervals.sh BUILD_DIR [FRAMES]
#
# A preloaded probe reads the monotonic clock each time the game's SDL_RenderPresent returns, over the first
# FRAMES + 1 presents (default 1000 intervals: the whole intro, then the animated title), and reports the
# mean, median and 99th percentile of the intervals.
. "$(dirname "$0")/x_session.bash"
FRAMES="${2:-1000}"

start_x
run_probed "$((FRAMES + 1))"
cat "$WORK/probe"
