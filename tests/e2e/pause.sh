#!/bin/bash
# P pauses play in the real window and P plays on; another window taking the keyboard pauses it too, and
# the game stays paused when the keyboard comes back.
. "$(dirname "$0")/xvfb_session.bash"

start_x
/usr/bin/python3 "$(dirname "$0")/../../tools/e2e/plinx_e2e.py" pause "$GAME" "$WORK" \
    ${PLINX_E2E_KEEP:+--keep "$PLINX_E2E_KEEP"} || fail "the pause failed (above)"
echo "PASS"
