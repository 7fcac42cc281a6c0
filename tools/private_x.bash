# A private X server for the scripts that run the real game: Xvfb (640x480x24 unless a screen is named) on
# the first free display number in a range. Sourced; start_private_x FIRST LAST [WIDTHxHEIGHTxDEPTH] sets
# XVFB_PID and exports DISPLAY, or says why on standard error and returns 1.

start_private_x() {
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            Xvfb ":$n" -screen 0 "${3:-640x480x24}" -nolisten tcp >/dev/null 2>&1 &
            XVFB_PID=$!
            export DISPLAY=":$n"
            case "$(own_private_x "$n")" in
                ours) return 0 ;;
                slow) echo "Xvfb did not start on :$n" >&2; return 1 ;;
            esac
            # A test running beside this one took the same number first (or its server was still
            # going away): only a server of our own will do, so on to the next number.
            kill "$XVFB_PID" 2>/dev/null
            wait "$XVFB_PID" 2>/dev/null
        fi
    done
    echo "no free X display number" >&2
    return 1
}

# Whether the server answering on :$1 is the one just started (its lock file holds the process id):
# "ours", "taken" when another holds the number, "slow" when none answered within 5 s.
own_private_x() {
    for _ in $(seq 1 100); do
        if xdpyinfo >/dev/null 2>&1; then
            if [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$XVFB_PID" ]; then echo ours; else echo taken; fi
            return
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || { echo taken; return; }
        sleep 0.05
    done
    echo slow
}
