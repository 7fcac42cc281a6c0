# A private X server for the scripts that run the real game: Xvfb (640x480x24 unless a screen is named) on
# the first free display number in a range. Sourced; start_private_x FIRST LAST [WIDTHxHEIGHTxDEPTH] sets
# XVFB_PID and exports DISPLAY, or says why on standard error and returns 1.

start_private_x() {
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            Xvfb ":$n" -screen 0 "${3:-640x480x24}" -nolisten tcp >/dev/null 2>&1 &
            XVFB_PID=$!
            export DISPLAY=":$n"
            for _ in $(seq 1 100); do
                xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.05
            done
            echo "Xvfb did not start on :$n" >&2
            return 1
        fi
    done
    echo "no free X display number" >&2
    return 1
}
