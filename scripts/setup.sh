#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), and the
# packages named as arguments.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git
    qt6-base-dev
    libssl-dev
    libasound2-dev
    angelscript-dev
    libpugixml-dev
    zlib1g-dev
    libminizip-dev
    fonts-tlwg-loma-ttf fonts-lexi-gulim
    libgtest-dev libgmock-dev libbenchmark-dev
    libzmq3-dev
    libcurl4-openssl-dev python3-pyftpdlib
    libbz2-dev bsdiff tinyproxy
    libgmp-dev
    libffi-dev
    qt6-webengine-dev
    qt6-pdf-dev
    libreoffice-calc-nogui libreoffice-writer-nogui libreoffice-impress-nogui
    xvfb openbox xdotool x11-utils x11-apps
    breeze-icon-theme librsvg2-bin
    "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
