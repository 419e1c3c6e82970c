#!/usr/bin/env bash
# The saved window position under a real window manager (openbox on a virtual
# X display): three starts in a row with ウインドウ位置を保存する on leave Top
# and Left as they were, and the frame stands where they say. Skipped (77)
# when Xvfb, openbox, xdotool or xwininfo is missing.
# Usage: window_position_wm.sh PROGRAM
set -u
program=$1
for tool in Xvfb openbox xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

settings=$XDG_CONFIG_HOME/quillmere/quillmere.ini
mkdir -p "${settings%/*}"
printf '[Action Config]\r\nSaveWinPos=1\r\n[Window Position]\r\nTop=100\r\nLeft=200\r\n' >"$settings"

# A free display number of our own.
for display in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] || break
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

position() {
    tr -d '\r' <"$settings" | awk -F= '/^\[/{s=$0} s=="[Window Position]"&&$1=="Top"{t=$2} s=="[Window Position]"&&$1=="Left"{l=$2} END{print t, l}'
}

# The frame's top-left: the client's place on the screen less its place in the
# frame (xdotool's own geometry counts the frame twice), and whether it has one.
frame_origin() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {ax = $NF} /Absolute upper-left Y/ {ay = $NF}
        /Relative upper-left X/ {rx = $NF} /Relative upper-left Y/ {ry = $NF}
        END {print ax - rx, ay - ry, (rx || ry) ? "framed" : "bare"}'
}

status=0
for start in 1 2 3; do
    "$program" >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 60 xdotool search --sync --pid "$pid" --name '^Quillmere - ' | head -n 1)
    [[ -n $window ]] || { echo "start $start: no window"; kill "$pid"; exit 1; }
    # Until the window manager has framed and placed it: in a frame, whose
    # place stands still for a moment (at most ten seconds).
    last=
    for _ in $(seq 50); do
        sleep 0.2
        now=$(frame_origin "$window")
        [[ $now == "$last" && $now == *framed ]] && break
        last=$now
    done
    read -r x y _ <<<"$now"
    echo "start $start: frame at Left $x, Top $y"
    if [[ $x != 200 || $y != 100 ]]; then
        echo "start $start: the frame is not where the settings put it"
        status=1
    fi
    timeout 10 xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    timeout 20 tail --pid="$pid" -f /dev/null || { echo "start $start: did not close"; kill "$pid"; exit 1; }
    read -r top left < <(position)
    echo "start $start: saved Top $top, Left $left"
    if [[ $top != 100 || $left != 200 ]]; then
        status=1
    fi
done
exit $status
