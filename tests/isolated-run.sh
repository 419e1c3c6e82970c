#!/bin/sh
# Runs one test program with a private, empty HOME and XDG base directories,
# removed afterwards. Usage: isolated-run.sh PROGRAM [ARGS...]
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-test.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime"
chmod 700 "$root/runtime"
HOME="$root/home"
XDG_CONFIG_HOME="$root/config"
XDG_DATA_HOME="$root/data"
XDG_CACHE_HOME="$root/cache"
XDG_STATE_HOME="$root/state"
XDG_RUNTIME_DIR="$root/runtime"
XDG_DATA_DIRS="$root/data:/usr/local/share:/usr/share"
XDG_CONFIG_DIRS="$root/config-dirs"
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR XDG_DATA_DIRS XDG_CONFIG_DIRS
"$@"
status=$?
exit $status
