# shellcheck shell=bash
# Sourced by the GUI script tests that need a virtual X display of their own.
# start_xvfb FIRST LAST: an Xvfb on the first free display number from FIRST
# to LAST, killed when the shell exits, and DISPLAY set once its socket is there.
start_xvfb() {
    local display _
    for display in $(seq "$1" "$2"); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] || break
    done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
    export DISPLAY=:$display
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
}
