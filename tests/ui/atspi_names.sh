#!/usr/bin/env bash
# The window's names over AT-SPI, the way a screen reader (Orca) reads them:
# on a virtual X display, inside a session bus of its own, with Qt's AT-SPI
# bridge on. Skipped (77) when Xvfb, dbus-run-session, the AT-SPI bus or
# pyatspi is missing.
# Usage: atspi_names.sh PROGRAM GLOSSARY
set -u
program=$1 glossary=$2
here=$(cd "${0%/*}" && pwd)
# Debian's python3, whose modules pyatspi is among (not another in PATH).
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3) || { echo "skipped: no python3"; exit 77; }
for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "skipped: no at-spi2-core"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: no python3-pyatspi"; exit 77; }

settings=$XDG_CONFIG_HOME/quillmere/quillmere.ini
mkdir -p "${settings%/*}"
printf '[Action Config]\r\nSaveWinPos=0\r\n' >"$settings"

# shellcheck source=tests/ui/xvfb.sh
source "$here/xvfb.sh"
start_xvfb 141 190

cp "$glossary" "$HOME/sample.qmd"
dbus-run-session -- "$python" "$here/atspi_names.py" "$program" "$HOME/sample.qmd"
