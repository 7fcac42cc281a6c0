#!/bin/bash
# A game played with keys in the real window is recorded; --verify proves the score its game-over screen
# showed; --replay and the title's R show the very frames of the live game.
. "$(dirname "$0")/xvfb_session.bash"

start_x
/usr/bin/python3 "$(dirname "$0")/../../tools/e2e/plinx_e2e.py" recorded-game "$GAME" "$WORK" \
    ${PLINX_E2E_KEEP:+--keep "$PLINX_E2E_KEEP"} || fail "the recorded game failed (above)"
echo "PASS"
