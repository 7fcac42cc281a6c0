#!/bin/bash
# A whole session in the real window: intro, title, a game lost by Escape, a game that earns a place, the name entry.
. "$(dirname "$0")/xvfb_session.bash"

start_x
/usr/bin/python3 "$(dirname "$0")/../../tools/e2e/plinx_e2e.py" full-cycle "$GAME" "$WORK" \
    ${PLINX_E2E_KEEP:+--keep "$PLINX_E2E_KEEP"} || fail "the full cycle failed (above)"
echo "PASS"
