#!/bin/sh
# Installs the build into a temporary prefix and checks the result.
# Usage: install_test.sh CMAKE BUILD_DIR INSTALL_CHECK VERSION
set -eu
cmake=$1 build=$2 check=$3 version=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-install.XXXXXX")
# Installing rewrites the build's install_manifest.txt and install_folders.txt,
# which an uninstall of a real installation reads: keep them as they were.
for list in install_manifest.txt install_folders.txt; do
    if [ -f "$build/$list" ]; then
        cp -p "$build/$list" "$work/$list.saved"
    fi
done
restore() {
    for list in install_manifest.txt install_folders.txt; do
        if [ -f "$work/$list.saved" ]; then
            cp -p "$work/$list.saved" "$build/$list"
        else
            rm -f "$build/$list"
        fi
    done
    rm -rf "$work"
}
trap restore EXIT INT TERM
fail() {
    echo "install_test: $*" >&2
    exit 1
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }

metainfo=share/metainfo/example.quillmere.quillmere.metainfo.xml
pages="share/man/man1/quillmere.1 share/man/man1/quillmere-cli.1
    share/man/ja/man1/quillmere.1 share/man/ja/man1/quillmere-cli.1"
for file in bin/quillmere bin/quillmere-cli \
    share/quillmere/help/quillmere.html share/quillmere/sample.qmd \
    share/icons/hicolor/scalable/apps/quillmere.svg \
    share/icons/hicolor/scalable/mimetypes/application-x-quillmere.svg \
    share/applications/quillmere.desktop share/mime/packages/quillmere.xml $metainfo $pages \
    share/bash-completion/completions/quillmere-cli share/bash-completion/completions/quillmere \
    share/zsh/site-functions/_quillmere share/fish/vendor_completions.d/quillmere-cli.fish \
    share/fish/vendor_completions.d/quillmere.fish; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/quillmere" ] && [ -x "$prefix/bin/quillmere-cli" ] || fail "programs not executable"

# Both programs tell their version without a display.
for program in quillmere quillmere-cli; do
    for option in --version -V; do
        said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" $option) ||
            fail "$program $option failed"
        [ "$said" = "$program $version" ] || fail "$program $option said: $said"
    done
done
status=0
env -u DISPLAY "$prefix/bin/quillmere" --no-such-option 2>"$work/usage.log" || status=$?
[ "$status" -eq 2 ] && grep -q -- '--no-such-option' "$work/usage.log" ||
    fail "quillmere --no-such-option: status $status, $(cat "$work/usage.log")"

# The PNG icons, each of the size its folder names.
for size in 16 24 32 48 64 128 256; do
    for icon in apps/quillmere mimetypes/application-x-quillmere; do
        png=$prefix/share/icons/hicolor/${size}x$size/$icon.png
        [ -f "$png" ] || fail "not installed: $png"
        # The PNG signature, then the IHDR chunk's width and height (big-endian).
        header=$(od -An -tu1 -N24 "$png" | tr -s ' \n' ' ')
        expected=" 137 80 78 71 13 10 26 10 0 0 0 13 73 72 68 82 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256)) "
        [ "$header" = "$expected" ] || fail "$png is not a ${size}x$size PNG: $header"
    done
done

# AppStream accepts the metadata, alone and with the desktop entry it names.
# Without --no-net appstreamcli would fetch every address the metadata names;
# it names none, so the check offline is the whole check, and the licences are
# there.
! grep -qE '(https?|ftp)://' "$prefix/$metainfo" || fail "$metainfo names a web address"
grep -q '<project_license>MIT</project_license>' "$prefix/$metainfo" || fail "no project licence"
grep -q '<developer id=' "$prefix/$metainfo" || fail "no developer"
appstreamcli validate --no-net "$prefix/$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate refuses $metainfo"; }
appstreamcli validate-tree --no-net "$prefix" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate-tree refuses the prefix"; }

# Every manual page renders without a warning, and names every option of its
# program; the pages of quillmere-cli every command its --help lists and
# every option of each command's usage line.
cli_commands=$("$prefix/bin/quillmere-cli" --help | awk '/^コマンド:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
[ -n "$cli_commands" ] || fail "no commands in quillmere-cli --help"
for page in $pages; do
    text=$work/page.txt
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$prefix/$page" >"$text" 2>"$work/man.log" ||
        { cat "$work/man.log" >&2; fail "man -l $page failed"; }
    [ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man -l $page warned"; }
    # Japanese text that groff cannot break runs past the width (wc -L counts
    # the columns a terminal shows).
    width=$(LC_ALL=C.UTF-8 wc -L <"$text")
    [ "$width" -le 80 ] || fail "man -l $page has lines $width columns wide, more than 80"
    program=$(basename "$page" .1)
    options="--help -h --version -V"
    if [ "$program" = quillmere-cli ]; then
        for command in $cli_commands; do
            grep -qE "^ +$command( |\$)" "$text" || fail "$page does not describe the command $command"
            usage=$("$prefix/bin/quillmere-cli" "$command" --help | head -n 1)
            options="$options $(printf '%s\n' "$usage" | grep -oE -- '--[a-z0-9-]+' | tr '\n' ' ')"
        done
    fi
    for option in $options; do
        grep -qF -- "$option" "$text" || fail "$page does not name the option $option"
    done
done

desktop-file-validate "$prefix/share/applications/quillmere.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
grep -qx 'Exec=quillmere %f' "$prefix/share/applications/quillmere.desktop" || fail "Exec line"
grep -qx 'MimeType=application/x-quillmere;' "$prefix/share/applications/quillmere.desktop" ||
    fail "MimeType line"

# The MIME database accepts the package and files *.qmd under our type.
mkdir -p "$work/mime/packages"
cp "$prefix/share/mime/packages/quillmere.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log" >&2; fail "update-mime-database"; }
grep -q '^application/x-quillmere:\*\.qmd$' "$work/mime/globs" || fail "*.qmd is not application/x-quillmere"
if grep -qiE 'error|warning|invalid' "$work/mime.log"; then
    cat "$work/mime.log" >&2
    fail "update-mime-database complained"
fi

# The installed command-line tool reads the installed sample.
"$prefix/bin/quillmere-cli" check "$prefix/share/quillmere/sample.qmd" >/dev/null ||
    fail "quillmere-cli check on the installed sample"

# The help page the installed program finds, at every context; the MIME package.
"$check" "$prefix/bin/quillmere" "$prefix" || fail "install_check"

# The installed program starts on a glossary and keeps running until stopped.
# A settings file is there, so no greeting waits for an answer.
mkdir -p "$XDG_CONFIG_HOME/quillmere"
printf '[Action Config]\r\nOpenBrowser=1\r\n' >"$XDG_CONFIG_HOME/quillmere/quillmere.ini"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/quillmere" "$prefix/share/quillmere/sample.qmd" \
    >"$work/run.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/run.log" >&2; fail "quillmere ended with status $status"; }

# With a virtual X display, the window's title shows that the glossary was opened
# (the platform may add the program's name after it).
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
    XDG_RUNTIME_DIR=$work/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    title="Quillmere - $prefix/share/quillmere/sample.qmd"
    QT_QPA_PLATFORM=xcb xvfb-run -a sh -c '
        "$1" "$2" & pid=$!
        tries=0
        until xwininfo -root -tree 2>/dev/null | grep -qF "\"$3"; do
            tries=$((tries + 1))
            [ $tries -lt 150 ] || { kill $pid; exit 1; }
            sleep 0.2
        done
        kill $pid' sh "$prefix/bin/quillmere" "$prefix/share/quillmere/sample.qmd" "$title" \
        >"$work/x.log" 2>&1 || { cat "$work/x.log" >&2; fail "no window titled: $title"; }
fi
# The uninstall removes every file and every folder the install made (the
# prefix did not exist before), and leaves a folder that was there.
"$cmake" -P "$build/uninstall.cmake" >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log" >&2; fail "uninstall.cmake failed"; }
[ ! -e "$prefix" ] || fail "left after uninstalling: $(find "$prefix" | head -n 5)"
mkdir -p "$prefix/share/man/man1"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "second install failed"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "install again failed"
"$cmake" -P "$build/uninstall.cmake" >"$work/uninstall.log" 2>&1 || fail "second uninstall failed"
left=$(cd "$prefix" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./share ./share/man ./share/man/man1 " ] || fail "left after uninstalling: $left"
echo "install_test: installed, checked and uninstalled under $prefix"
