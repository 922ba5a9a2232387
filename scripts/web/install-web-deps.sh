#!/usr/bin/env bash
# Installs what the browser build and its tests need on Debian 12: Emscripten,
# Chromium with its driver and Selenium, and a deb-src entry (a file of its own)
# so the libraries' source packages can be fetched. Safe to run again.
set -euo pipefail

packages=(emscripten chromium chromium-driver python3-selenium dpkg-dev xz-utils bzip2 python3 brotli)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

sources=/etc/apt/sources.list.d/fernwick-src.sources
need_update=0
if [ ! -f "$sources" ]; then
  "${sudo_cmd[@]}" tee "$sources" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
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
