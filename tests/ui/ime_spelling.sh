#!/usr/bin/env bash
# The term editor under a real input method: fcitx5 with Anthy, on by
# default, on a virtual X display and a session bus of our own. "kanji" typed
# into the reading is composed as かんじ; typed into the spelling it stays
# "kanji", the input method being off there. Skipped (77) without Xvfb,
# xdotool, dbus-run-session, fcitx5, its Qt 6 module or Anthy.
# Usage: ime_spelling.sh IME_DRIVER
set -u
driver=$1
if [[ ${1:-} != --inside ]]; then
    for tool in Xvfb xdotool dbus-run-session fcitx5; do
        command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
    done
    for file in /usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so \
        /usr/share/fcitx5/inputmethod/anthy.conf; do
        [[ -e $file ]] || { echo "skipped: no $file (fcitx5-frontend-qt6, fcitx5-anthy)"; exit 77; }
    done

    # Anthy in a group of its own making, active from the first key.
    mkdir -p "$XDG_CONFIG_HOME/fcitx5"
    printf '[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=anthy\nLayout=\n\n[GroupOrder]\n0=Default\n' \
        >"$XDG_CONFIG_HOME/fcitx5/profile"
    printf '[Behavior]\nActiveByDefault=True\nShareInputState=No\n' >"$XDG_CONFIG_HOME/fcitx5/config"

    # shellcheck source=tests/ui/xvfb.sh
    source "${0%/*}/xvfb.sh"
    start_xvfb 191 240
    dbus-run-session -- "$0" --inside "$driver" 2> >(grep -v '^dbus-daemon' >&2)
    exit $?
fi

driver=$2
fcitx5 --verbose=default=0 \
    >"$XDG_STATE_HOME/fcitx5.log" 2>&1 &
fcitx=$!
trap 'kill $fcitx 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true && break
    sleep 0.1
done
kill -0 $fcitx 2>/dev/null || { echo "skipped: fcitx5 did not start"; cat "$XDG_STATE_HOME/fcitx5.log"; exit 77; }

# Types "kanji" into FIELD through the X server, so that the keys go through
# the input method; prints what the field got.
typed() {
    local line
    coproc editor { QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$driver" "$1" 5; }
    read -r line <&"${editor[0]}"
    [[ $line == ready ]] || { echo "the editor did not start: $line" >&2; return 1; }
    sleep 1
    xdotool type --delay 120 kanji
    read -r line <&"${editor[0]}"
    wait "$editor_PID" 2>/dev/null
    echo "$line"
}

status=0
reading=$(typed ReadingEdit)
spelling=$(typed SpellEdit)
echo "reading:  $reading"
echo "spelling: $spelling"
[[ $reading == "text= preedit=かんじ" ]] || { echo "the reading was not composed"; status=1; }
[[ $spelling == "text=kanji preedit=" ]] || { echo "the spelling went through the input method"; status=1; }
exit $status
