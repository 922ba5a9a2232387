#!/usr/bin/env bash
# Installs what the Windows build and its tests need on Debian 12: the mingw-w64 cross
# compilers, Wine (64-bit only) with its fonts and the X libraries it only recommends,
# zip, and the deb-src entry for the libraries' source packages. Safe to run again.
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine fonts-wine
  libxrandr2 libxcursor1 libxi6 libxrender1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
  zip unzip dpkg-dev xz-utils bzip2 ccache)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# The same deb-src entry as the browser build's (scripts/web/install-web-deps.sh).
sources=/etc/apt/sources.list.d/fernwick-src.sources
need_update=0
if [ ! -f "$sources" ]; then
  sed -n '/^Types: deb-src/,/^SRC$/p' "$(dirname "$0")/../web/install-web-deps.sh" | sed '$d' |
    "${sudo_cmd[@]}" tee "$sources" >/dev/null
  need_update=1
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
export DEBIAN_FRONTEND=noninteractive
if [ "$need_update" = 1 ] || [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
