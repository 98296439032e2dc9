#!/usr/bin/env bash
# The Debian packages that building and testing need, and the decimal-comma
# locale that the tests load settings under. Does nothing when all is there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    juce-modules-source
    libgtest-dev libbenchmark-dev
    libexpat1-dev                      # reads outside XML (states, preset files)
    xvfb xauth x11-utils libx11-dev libxcb1-dev libxtst-dev
    locales patch
    util-linux                         # setsid, which starts the user-guide viewer
    fontconfig fonts-ipafont-gothic    # a system font for preset names in Japanese
    libxcursor-dev libxext-dev libmagic-dev python3   # Carla's host library, for the tests in Carla
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Hosts set the user's locale; the tests check that a German one changes nothing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo "de_DE.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen
fi
