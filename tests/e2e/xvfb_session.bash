# Shared steps of the end-to-end tests: a private X server, the game in a fresh directory, keys, pixels.
# Sourced by the tests; $1 of the test is the game binary.

set -eu
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/private_x.bash"
GAME="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
WORK="$(mktemp -d)"
XVFB_PID=""
GAME_PID=""

cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/stderr" ] && sed 's/^/game stderr: /' "$WORK/stderr" >&2
    exit 1
}

start_x() { start_private_x 70 99 || fail "no private X server"; }

# Waits up to $1 seconds for the game's window, sets WINDOW to it and gives it the keyboard; fails with
# the message $2 (default: no Plinx window appeared).
find_game_window() {
    WINDOW="$(timeout "$1" xdotool search --sync --name '^Plinx$' | head -n 1)" || fail "${2:-no Plinx window appeared}"
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}

# Starts the game in the work directory; its stdout and stderr go to files there.
start_game() {
    (cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$GAME" >"$WORK/stdout" 2>"$WORK/stderr") &
    GAME_PID=$!
    find_game_window 20
}

# The colour of a screen pixel as "r,g,b".
pixel() {
    import -window root "$WORK/shot.png" 2>/dev/null
    convert "$WORK/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

screenshot() { import -window root "$1" 2>/dev/null; }

# Waits until the command succeeds, polling; fails with the message after the timeout (seconds).
wait_for() {
    seconds="$1"; message="$2"; shift 2
    end=$(( $(date +%s) + seconds ))
    while ! "$@"; do
        [ "$(date +%s)" -ge "$end" ] && fail "$message"
        sleep 0.1
    done
}

# Mean brightness (0..255) of a region WxH+X+Y of the screen.
brightness() {
    import -window root "$WORK/shot.png" 2>/dev/null
    convert "$WORK/shot.png" -crop "$1" -colorspace gray -format "%[fx:int(255*mean)]" info:
}

# What the first two screens show: the intro's text in its band, the title's panel in its colour.
intro_shows_text() { [ "$(brightness 640x60+0+140)" -gt 3 ]; }
title_shows_panel() { [ "$(pixel 600 420)" = "30,30,80" ]; }

game_exited() { ! kill -0 "$GAME_PID" 2>/dev/null; }

# Waits for the game to end and checks its exit status.
expect_exit_status() {
    wait_for 20 "the game did not exit" game_exited
    status=0
    wait "$GAME_PID" || status=$?
    GAME_PID=""
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}
