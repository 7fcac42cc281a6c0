#!/bin/bash
# Figures of plinx.exe under Wine (software renderer) in a private X server, beside the Linux program:
# seconds from the start to the window and to the first drawn frame, then the processor time per frame
# of the title and the play screen (the program's own time plus Wine's server), measured over a paced
# stretch of 50 frames a second.
# Usage: bench/wine_figures.sh build-windows/plinx.exe build/plinx [SECONDS]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$(realpath "$1")"; native="$(realpath "$2")"; seconds="${3:-10}"
. "$root/tools/private_x.bash"
work="$(mktemp -d)"
XVFB_PID=""
trap '[ -n "$XVFB_PID" ] && kill "$XVFB_PID"; rm -rf "$work"' EXIT
start_private_x 280 299
export WINEPREFIX="${PLINX_WINEPREFIX:-${TMPDIR:-/tmp}/plinx-wine-$(id -u)}" PLINX_WINEPREFIX="${PLINX_WINEPREFIX:-}"
"$root/tools/windows/wine-run" --prepare

now() { date +%s.%N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
server_ticks() { local pid; pid="$(pgrep -n -x wineserver || true)"; [ -n "$pid" ] && cpu_ticks "$pid" || echo 0; }
screen_drawn() { [ "$(convert x:root -colorspace gray -format '%[fx:int(1000*mean)]' info: 2>/dev/null || echo 0)" -gt 0 ]; }

# Processor milliseconds per frame over the stretch, for the program with the given pid.
per_frame() {
    local pid="$1" with_server="$2" start end server_start=0 server_end=0
    start="$(cpu_ticks "$pid")"; [ "$with_server" = 1 ] && server_start="$(server_ticks)"
    sleep "$seconds"
    end="$(cpu_ticks "$pid")"; [ "$with_server" = 1 ] && server_end="$(server_ticks)"
    echo "scale=2; ($end - $start + $server_end - $server_start) * 1000 / $(getconf CLK_TCK) / ($seconds * 50)" | bc
}

measure() {
    local name="$1" with_server="$2"; shift 2
    rm -f "$work/plinx.hsf"
    [ "$with_server" = 1 ] && { wineserver -k 2>/dev/null || true; wineserver -w; }
    local started window_at frame_at pid
    started="$(now)"
    (cd "$work" && SDL_AUDIODRIVER=dummy exec "$@" >/dev/null 2>&1) &
    pid=$!
    xdotool search --sync --name '^Plinx$' >/dev/null; window_at="$(now)"
    until screen_drawn; do sleep 0.02; done; frame_at="$(now)"
    sleep 1; xdotool key Escape; sleep 3  # the intro skipped, to the title
    local title play
    title="$(per_frame "$pid" "$with_server")"
    xdotool key Control_L; sleep 4
    play="$(per_frame "$pid" "$with_server")"
    printf '%-8s window %.2f s, first frame %.2f s, title %s ms/frame, play %s ms/frame\n' "$name" \
        "$(echo "$window_at - $started" | bc)" "$(echo "$frame_at - $started" | bc)" "$title" "$play"
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
}

measure linux 0 "$native"
measure windows 1 "$root/tools/windows/wine-run" "$exe"
wineserver -k 2>/dev/null || true
