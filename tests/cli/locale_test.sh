#!/bin/sh
# The modern site is the same in every locale; the framed site's header page
# takes its weekday from LC_TIME. Skips (77) when no Japanese UTF-8 locale can be had.
# Usage: locale_test.sh QUILLMERE-CLI
set -eu
cli=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-locale.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
ja=$(locale -a 2>/dev/null | grep -i '^ja_JP\.utf-\?8$' | head -n 1 || true)
if [ -z "$ja" ]; then
    mkdir "$root/locales"
    if localedef -i ja_JP -f UTF-8 "$root/locales/ja_JP.UTF-8" 2>/dev/null; then
        export LOCPATH="$root/locales"
        ja=ja_JP.UTF-8
    else
        echo "SKIP: no ja_JP.UTF-8 locale and localedef cannot make one" >&2
        exit 77
    fi
fi
cd "$root"
export HOME="$root" XDG_CONFIG_HOME="$root/config" SOURCE_DATE_EPOCH=946771200 # 2000-01-02, Sunday
unset LANG LANGUAGE LC_TIME LC_MESSAGES LC_CTYPE
printf 'name,reading,spell,explanation,related\r\nHTML,,,<b>markup</b>,CSS\r\nCSS,,,,HTML\r\n用語,ようご,,,\r\n' >g.csv
LC_ALL=C.UTF-8 "$cli" import g.csv g.qmd
for loc in C.UTF-8 "$ja"; do
    mkdir -p "modern-$loc" "framed-$loc"
    LC_ALL=$loc "$cli" publish g.qmd --format html5 --to "modern-$loc/index.html" >/dev/null
    LC_ALL=$loc "$cli" publish g.qmd --to "framed-$loc/index.html" >/dev/null
done
diff -r "modern-C.UTF-8" "modern-$ja" || fail "the modern site differs between locales"
grep -q '2000年01月02日(日)' "modern-C.UTF-8/index.html" || fail "no Japanese weekday on the modern site"
# The framed site's pages are Shift_JIS: its weekday is "Sun" in C and 日 in Japanese.
grep -rqa 'Sun)' "framed-C.UTF-8" || fail "the framed site's weekday in C is not the locale's"
if grep -rqa 'Sun)' "framed-$ja"; then fail "the framed site's weekday in Japanese is the C locale's"; fi
echo ok
