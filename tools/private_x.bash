# A private X server for the scripts that run the real game: Xvfb (640x480x24 unless a screen is named) on
# the first free display number in a range. Sourced; start_private_x FIRST LAST [WIDTHxHEIGHTxDEPTH] sets
# XVFB_PID and exports DISPLAY, or says why on standard error and returns 1.
#
# A number counts as ours only once our own server says it listens there (it writes the number to a pipe
# when it is ready): a server of another test, or one that is invisible in /tmp but holds the number's
# socket, makes ours fail, and the next number is tried. Nothing else is asked, so no test ever talks to
# a server that is not its own.

start_private_x() {
    local pipe_dir answer waited
    pipe_dir="$(mktemp -d)"
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        mkfifo "$pipe_dir/ready"
        Xvfb ":$n" -displayfd 3 -screen 0 "${3:-640x480x24}" -nolisten tcp 3>"$pipe_dir/ready" >/dev/null 2>&1 &
        XVFB_PID=$!
        answer=""
        waited=0
        read -r -t 10 answer <"$pipe_dir/ready" || waited=$?
        rm -f "$pipe_dir/ready"
        if [ "$answer" = "$n" ]; then
            rmdir "$pipe_dir"
            export DISPLAY=":$n"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        if [ "$waited" -gt 128 ]; then
            rmdir "$pipe_dir"
            echo "Xvfb did not start on :$n within 10 s" >&2
            return 1
        fi
    done
    rmdir "$pipe_dir"
    echo "no free X display number" >&2
    return 1
}
