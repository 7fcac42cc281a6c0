#!/bin/bash
# plinx.exe under Wine in a private X server: the recorded games of the tests verify to the same results
# as on Linux; a start with no DISPLAY inside Windows still opens the window; the whole cycle (title, a game, Escape, a game that earns a place, name entry, the table saved
# over the old one byte for byte); a game played with --scoreboard is ranked by a board of the test's own
# (the Linux plinx-scoreboard on the loopback), and one played while it is away is sent at the next start;
# a start where no window can be opened shows the error in a message box.
# $1 is plinx.exe, in its build folder (the table cipher's key is read from the CMake cache there);
# $2 is plinx-scoreboard, built for this machine.
. "$(dirname "$0")/../e2e/xvfb_session.bash"
SCOREBOARD="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
WINE_RUN="$(cd "$(dirname "$0")/../../tools/windows" && pwd)/wine-run"

start_private_x 280 299 || fail "no private X server"
# A Wine server left from programs run without a display would keep its display-less desktop (1024 x 768).
wineserver -k 2>/dev/null || true
wineserver -w

# Wine keeps a server between programs; a window of the last one must be gone before the next starts.
wine_settled() { wineserver -w; }

# Recorded games prove the same results on Windows as everywhere else (no window needed).
REPLAYS="$(cd "$(dirname "$0")/../replays" && pwd)"
while read -r file expected; do
    got="$("$WINE_RUN" "$GAME" --verify "$REPLAYS/$file" 2>"$WORK/stderr" | tr -d '\r')"
    [ "$got" = "$expected" ] || fail "plinx.exe --verify $file gives '$got', expected '$expected': $(cat "$WORK/stderr")"
done < <(grep -v '^#' "$REPLAYS/verified.txt")
wine_settled

# A player's double-click: plinx.exe in its own folder, started there. Windows has no DISPLAY variable;
# the command interpreter removes the one Wine copies in from the Unix side.
cp "$GAME" "$WORK/plinx.exe"
(cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$WINE_RUN" cmd /c "set DISPLAY=&& set WAYLAND_DISPLAY=&& plinx.exe" \
    >"$WORK/stdout" 2>"$WORK/stderr") &
GAME_PID=$!
find_game_window 60 "without DISPLAY no Plinx window appeared"
wait_for 30 "the intro never showed text" intro_shows_text
xdotool key Escape
wait_for 30 "the title screen never showed its panel" title_shows_panel
[ "$(stat -c %s "$WORK/plinx.hsf")" -eq 650 ] || fail "the first start did not write a 650-byte table"
xdotool key Escape
expect_exit_status 0
wine_settled

# The whole cycle, driven by the same script as the Linux program's, through a launcher next to the exe.
launcher="$(dirname "$GAME")/plinx-under-wine"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$WINE_RUN" "$GAME" >"$launcher"
chmod +x "$launcher"
# Wine's steps are slower, which gives a game's wandering baddie more time to catch the duck before its
# scripted end; so a failed scenario is tried once more, afresh, and must pass then.
play_scenario() {
    local scenario="$1"
    shift
    for attempt in 1 2; do
        rm -rf "$WORK/$scenario"
        mkdir "$WORK/$scenario"
        if /usr/bin/python3 "$(dirname "$0")/../../tools/e2e/plinx_e2e.py" "$scenario" "$launcher" "$WORK/$scenario" \
            ${PLINX_E2E_KEEP:+--keep "$PLINX_E2E_KEEP"} "$@"; then
            break
        fi
        [ "$attempt" -eq 2 ] && fail "$scenario under Wine failed twice (above)"
        echo "$scenario under Wine failed once (above); trying it again" >&2
        wine_settled
    done
    wine_settled
}
play_scenario full-cycle
# The world board, the same scenario as the Linux program's.
play_scenario world-board --server "$SCOREBOARD"

# No window can be opened (here: a video driver that does not exist): the player reads why in a message
# box, which stays until it is closed; the same line goes to standard error.
rm -f "$WORK/plinx.hsf"
(cd "$WORK" && SDL_VIDEODRIVER=no-such-driver exec "$WINE_RUN" plinx.exe >"$WORK/stdout" 2>"$WORK/stderr") &
GAME_PID=$!
BOX="$(timeout 60 xdotool search --sync --name '^Plinx$' | head -n 1)" || fail "no message box appeared"
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended without waiting for the message box to be closed"
xdotool windowactivate --sync "$BOX" 2>/dev/null || xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key --window "$BOX" Return
expect_exit_status 1
grep -q "cannot open a display" "$WORK/stderr" || fail "standard error did not say why: $(cat "$WORK/stderr")"
[ ! -e "$WORK/plinx.hsf" ] || fail "a start without a window wrote the table"
echo "PASS"
