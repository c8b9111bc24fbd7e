#!/usr/bin/env bash
# Installs every Debian package Zavrin needs to build, run and test.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libfmt-dev libsdl2-dev libcairo2-dev libharfbuzz-dev libfreetype-dev
  libfontconfig-dev libicu-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libssl-dev libcurl4-openssl-dev nlohmann-json3-dev
  # the accessibility bridge (ATK objects on AT-SPI)
  libatk1.0-dev libatk-bridge2.0-dev
  # fonts the text engine falls back to (tests rely on the same set everywhere)
  fonts-dejavu-core fonts-droid-fallback
  # desktop helpers the platform layer starts
  zenity xdg-utils libglib2.0-bin
  # test tools and independent oracles
  python3 python3-mutagen python3-fonttools ffmpeg flac libimage-exiftool-perl
  imagemagick xvfb openbox xdotool libxtst6 x11-xserver-utils x11-utils procps
  # a private session bus with the AT-SPI registry, read as a screen reader reads it
  dbus-bin dbus-daemon at-spi2-core python3-pyatspi
  # the benchmark's reference reader
  libtag1-dev
  # packaging (scripts/package.sh) and its checks: the icons' PNGs, the .deb and its
  # dependencies, the .run, signatures, the desktop entry and AppStream checks
  librsvg2-bin dpkg-dev makeself patchelf openssl desktop-file-utils appstream util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
