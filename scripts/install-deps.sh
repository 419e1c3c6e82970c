#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillmere
# need, but only those that are missing. Run as root (or with sudo available).
# Usage: scripts/install-deps.sh [run|test]   (default: test, which needs more)
set -euo pipefail

purpose=${1:-test}

run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev qt6-translations-l10n libgl-dev
    qt6-wayland
    libfontconfig-dev fonts-noto-cjk xdg-utils shared-mime-info desktop-file-utils
    libglib2.0-bin libfile-mimeinfo-perl scdoc
    libgtest-dev libgmock-dev
    libmecab-dev unidic-mecab
    dpkg-dev
    nlohmann-json3-dev libxml2-dev
)
test_packages=(
    clang libclang-rt-14-dev clang-format clang-tidy libbenchmark-dev libgumbo-dev time
    xvfb xauth x11-utils openbox xdotool weston locales chromium man-db appstream
    edict jargon git
    python3-pyatspi at-spi2-core dbus fcitx5 fcitx5-frontend-qt6 fcitx5-anthy
    zsh fish bash-completion lintian
    edict jargon libxml2-utils pandoc weasyprint
)

packages=("${run_packages[@]}")
[[ $purpose == test ]] && packages+=("${test_packages[@]}")
# Node.js and npm drive the browser test; any installation that provides npm will do.
[[ $purpose == test ]] && ! command -v npm >/dev/null && packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# The header page's weekday is the locale's; the tests check it in Japanese too.
if [[ $purpose == test ]] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
