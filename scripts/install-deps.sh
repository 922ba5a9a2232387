#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Fernwick need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build clang
  libsdl2-dev libsdl2-ttf-dev libwayland-dev fonts-wine libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra
  libopenmpt-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libwmf-dev libemf2svg-dev librsvg2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps x11-utils imagemagick xserver-xorg-core xserver-xorg-video-dummy
  weston xwayland
  gnuplot-nox fig2dev python3
  ca-certificates dpkg-dev
  desktop-file-utils appstream lintian man-db
  libarchive-dev libarchive-tools p7zip-full lhasa
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
