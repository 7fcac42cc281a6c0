#!/bin/bash
# The real binary in a folder where others planted names: links to another file, a pipe, a device, a folder,
# leftover temporaries. It reaches the title within a second, writes no file a link points at, keeps what
# it cannot read, and a game that earns a place saves a regular table file.
. "$(dirname "$0")/xvfb_session.bash"

start_x
/usr/bin/python3 "$(dirname "$0")/../../tools/e2e/plinx_e2e.py" planted-names "$GAME" "$WORK" \
    ${PLINX_E2E_KEEP:+--keep "$PLINX_E2E_KEEP"} || fail "the planted names failed (above)"
echo "PASS"
