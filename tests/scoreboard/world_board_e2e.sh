#!/bin/bash
# The real game takes part in a board of its own: a game played with --scoreboard is ranked with its
# verified score and shown on the board's screen; a game played while the board is away is kept and sent
# at the next start. $1: the game, $2: plinx-scoreboard.
. "$(dirname "$0")/../e2e/xvfb_session.bash"

start_x
/usr/bin/python3 "$(dirname "$0")/../../tools/e2e/plinx_e2e.py" world-board "$GAME" "$WORK" --server "$2" \
    ${PLINX_E2E_KEEP:+--keep "$PLINX_E2E_KEEP"} ${PLINX_E2E_SHOTS:+--shots "$PLINX_E2E_SHOTS"} \
    || fail "the world board's game failed (above)"
echo "PASS"
