#!/usr/bin/env bash
# The window in a Wayland session with only WAYLAND_DISPLAY set (no DISPLAY,
# no QT_QPA_PLATFORM), under weston's headless compositor: it starts, and
# leaves the saved window position as it was. Skipped without weston.
# Usage: wayland_session.sh WINDOWPLACEMENT_TEST
set -euo pipefail
test_program=$1
command -v weston >/dev/null || { echo "weston is not installed: skipped"; exit 77; }

runtime=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-wayland.XXXXXX")
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-qm \
    --idle-time=0 --no-config </dev/null >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
    [[ -S $runtime/wayland-qm ]] && break
    sleep 0.1
done
[[ -S $runtime/wayland-qm ]] || { echo "weston did not start:"; cat "$runtime/weston.log"; exit 1; }

# libwayland-client keeps a few blocks to the end of the process, which the
# leak checker of a sanitizer build would count against us; the window's own
# leaks are the other GUI tests' to find.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-qm \
    "$test_program" underWayland
