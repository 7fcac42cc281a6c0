# Shared steps of the start-up and pacing scripts: a private X server and the real game started in a fresh directory.
# Sourced with $1 the build directory (holding plinx and bench/libplinx-present-probe.so).

set -eu
. "$(dirname "${BASH_SOURCE[0]}")/../tools/private_x.bash"
BUILD="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
GAME="$BUILD/plinx"
PROBE="$BUILD/bench/libplinx-present-probe.so"
[ -x "$GAME" ] && [ -f "$PROBE" ] || { echo "build plinx and plinx-present-probe in $BUILD first" >&2; exit 1; }
WORK="$(mktemp -d)"
XVFB_PID=""
WM_PID=""

cleanup() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A private X server; with "openbox" as $1 also that window manager, as a player's desktop has one.
start_x() {
    start_private_x 110 139 || exit 1
    [ "${1:-}" = openbox ] || return 0
    openbox --sm-disable >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 1 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.05
    done
    echo "openbox did not start" >&2
    exit 1
}

# Runs the game with the probe in the work directory until the probe has its frames and ends it.
# $1: frames to time; the rest go to the game. The clock is read just before the game is started, so exec
# and loading count.
run_probed() {
    local frames="$1"
    shift
    (cd "$WORK" && PLINX_LAUNCH_NS="$(date +%s%N)" LD_PRELOAD="$PROBE" PLINX_PROBE_OUT="$WORK/probe" \
        PLINX_PROBE_FRAMES="$frames" PLINX_PROBE_EXIT=1 SDL_AUDIODRIVER=dummy exec "$GAME" "$@" >/dev/null 2>&1)
}

# Values of one figure from the probe's file, one a line.
figure() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/probe"; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
