#!/bin/sh
# Builds the Debian package with cpack and checks it: its control fields and
# dependencies, every file a user needs in it, stripped programs, gzipped
# manual pages, Debian's copyright and changelog, lintian without an error,
# apt able to install it with its dependencies, and the programs run from a
# scratch root it is unpacked into.
# Usage: package_test.sh CPACK BUILD_DIR VERSION
set -eu
cpack=$1 build=$2 version=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-package.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
fail() {
    echo "package_test: $*" >&2
    exit 1
}

manifest_before=$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
! grep -q 'CMake Warning' "$work/cpack.log" || { cat "$work/cpack.log" >&2; fail "cpack warned"; }
# The manifest a real install left, which the uninstall reads, is as it was.
[ "$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)" = "$manifest_before" ] ||
    fail "cpack changed install_manifest.txt"

deb=$work/out/quillmere_$version-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillmere ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
# dpkg-shlibdeps found the libraries the programs are linked with.
for library in libqt6widgets6 libqt6svg6 libmecab2 libstdc++6 libc6; do
    field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$library" ||
        fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/bin/quillmere /usr/bin/quillmere-cli \
    /usr/share/applications/quillmere.desktop /usr/share/mime/packages/quillmere.xml \
    /usr/share/metainfo/example.quillmere.quillmere.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/quillmere.svg \
    /usr/share/icons/hicolor/48x48/apps/quillmere.png \
    /usr/share/icons/hicolor/scalable/mimetypes/application-x-quillmere.svg \
    /usr/share/man/man1/quillmere.1.gz /usr/share/man/man1/quillmere-cli.1.gz \
    /usr/share/man/ja/man1/quillmere.1.gz /usr/share/man/ja/man1/quillmere-cli.1.gz \
    /usr/share/bash-completion/completions/quillmere-cli \
    /usr/share/bash-completion/completions/quillmere \
    /usr/share/zsh/vendor-completions/_quillmere \
    /usr/share/fish/vendor_completions.d/quillmere-cli.fish \
    /usr/share/quillmere/help/quillmere.html /usr/share/quillmere/sample.qmd \
    /usr/share/doc/quillmere/copyright /usr/share/doc/quillmere/changelog.Debian.gz; do
    grep -qxF "$file" "$work/contents" || fail "not in the package: $file"
done
! grep -qE '^/usr/share/man/.*\.[0-9]$' "$work/contents" || fail "a manual page is not gzipped"
! grep -qvE '^/usr(/|$)' "$work/contents" || fail "a file outside /usr: $(grep -vE '^/usr(/|$)' "$work/contents")"

root=$work/root
dpkg-deb --extract "$deb" "$root"
for program in quillmere quillmere-cli; do
    ! readelf -S "$root/usr/bin/$program" | grep -q '\.symtab' || fail "$program is not stripped"
done
head -n 1 "$root/usr/share/doc/quillmere/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
gzip -dc "$root/usr/share/doc/quillmere/changelog.Debian.gz" | sed -n 1p |
    grep -qx "quillmere ($version-1) unstable; urgency=medium" || fail "changelog.Debian.gz"
gzip -dc "$root/usr/share/man/man1/quillmere-cli.1.gz" | grep -q '^\.TH' || fail "quillmere-cli.1.gz"

# The unpacked programs run and read the packed sample.
said=$("$root/usr/bin/quillmere-cli" --version) || fail "quillmere-cli --version failed"
[ "$said" = "quillmere-cli $version" ] || fail "quillmere-cli --version said: $said"
"$root/usr/bin/quillmere-cli" check "$root/usr/share/quillmere/sample.qmd" >/dev/null ||
    fail "quillmere-cli check on the packed sample"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quillmere" --version) || fail "quillmere --version failed"
[ "$said" = "quillmere $version" ] || fail "quillmere --version said: $said"

if command -v lintian >/dev/null; then
    lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb" >"$work/lintian.log" 2>&1 ||
        { cat "$work/lintian.log" >&2; fail "lintian found errors"; }
fi
# apt can install it with its dependencies from the archive onto a machine
# with nothing installed (a simulation over this machine's package lists and
# an empty list of installed packages: nothing here changes).
if command -v apt-get >/dev/null; then
    : >"$work/status"
    apt-get install --simulate --no-install-recommends -o "Dir::State::status=$work/status" "$deb" \
        >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get cannot install the package"; }
    grep -q '^Inst libqt6widgets6 ' "$work/apt.log" && grep -q '^Inst quillmere ' "$work/apt.log" ||
        { cat "$work/apt.log" >&2; fail "apt-get would not install Qt and the package"; }
fi
echo "package_test: $(basename "$deb") built and checked"
