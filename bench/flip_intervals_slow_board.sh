#!/bin/bash
# Flip-to-flip intervals of the real game with a world board that answers slowly: bench/slow_board.py on the
# loopback (each answer 2 s late, then trickled), the game started with --scoreboard and three finished games
# waiting in runs/, so that tickets, runs and their retries are under way while the intro and the title play.
#
#   bench/flip_intervals_slow_board.sh BUILD_DIR [FRAMES]
. "$(dirname "$0")/x_session.bash"
FRAMES="${2:-1000}"

python3 "$(dirname "$0")/slow_board.py" "$WORK/port" 2 2>"$WORK/board.log" &
BOARD_PID=$!
trap 'kill "$BOARD_PID" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
mkdir "$WORK/runs"
for n in 1 2 3; do echo '{"ticket": "old", "name": "SLOW", "replay": ""}' >"$WORK/runs/run-waiting$n.json"; done

start_x
run_probed "$((FRAMES + 1))" --scoreboard "http://127.0.0.1:$(cat "$WORK/port")"
cat "$WORK/probe"
echo "requests the board received during the run: $(wc -l <"$WORK/board.log")"
