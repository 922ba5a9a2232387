#!/usr/bin/env bash
# scripts/web.sh [--title NAME] [ISSUE] [OUT]
#
# Builds Fernwick for the browser and packs an issue into OUT, a folder any static
# web server can serve (python3 -m http.server is enough). ISSUE is an issue's
# folder (tidewell.png and MAG/ in it) or an archive of one; the defaults are the
# sample issue and build/web/. The page's title is NAME, or else the folder's or
# the archive's name.
#
# The libraries come from Debian's source packages, pinned below, and are built
# once into ~/.cache/fernwick-web/ (FERNWICK_WEB_CACHE), keyed by their versions
# and flags. The program itself is built in build/wasm/; the native tool that
# decodes metafiles at packing time in build/web-native/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
title=
if [ "${1:-}" = --title ]; then title=$2; shift 2; fi
issue=$(realpath "${1:-$root/magazine}")
out=$(realpath -m "${2:-$root/build/web}")
if [ -z "$title" ]; then
  title=$(basename "$issue")
  if [ -f "$issue" ]; then title=$(echo "$title" | sed -E 's/(\.tar)?\.[A-Za-z0-9]+$//'); fi
fi
cd "$root"
jobs=${JOBS:-2}

scripts/install-deps.sh
scripts/web/install-web-deps.sh

# Emscripten from Debian under node 20: its own modules, and no fetch() in node.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch

# --- the libraries, once per versions and flags
# Source package, version, SHA-256 of its .dsc (which pins the tarballs' sums).
pins=(
  "libsdl2 2.26.5+dfsg-1 95b9a18130d98164e7856eca8ac1a2eb65d822ac4872ef8862ceed2cb1662136"
  "libsdl2-ttf 2.20.1+dfsg-2 46a54b380c3a81ddda5a62d31204621411276cafdebd97011b4ad2c0f085e64b"
  "libopenmpt 0.6.9-1 f0504c2883443edfe81df5a8940b281707a223304f68dc2d53b37b617cc1e557"
  "libjpeg-turbo 1:2.1.5-2 d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d"
  "freetype 2.12.1+dfsg-5+deb12u4 eead829b4bc79107e8e79c4da006110dffe264f9d48b3ba02f76cf7e84b64389"
  "libpng1.6 1.6.39-2+deb12u5 7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188"
  "zlib 1:1.2.13.dfsg-1 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
)
lib_opt=${FERNWICK_WEB_LIB_OPT:--O2}
cache=${FERNWICK_WEB_CACHE:-$HOME/.cache/fernwick-web}
key=$( (printf '%s\n' "${pins[@]}" "$lib_opt"; cat scripts/web/libs.mk; emcc --version | sed -n 1p) |
  sha256sum | cut -c1-16)
prefix=$cache/libs-$key
if [ ! -f "$prefix/.complete" ]; then
  echo "web.sh: building the libraries into $prefix (once; about 15 minutes on 2 cores)"
  mkdir -p "$cache/src"
  for pin in "${pins[@]}"; do
    read -r name version sum <<<"$pin"
    dsc="$cache/src/${name}_${version#*:}.dsc"
    if [ ! -f "$dsc" ] || ! echo "$sum  $dsc" | sha256sum -c --quiet 2>/dev/null; then
      (cd "$cache/src" && apt-get source --download-only "$name=$version" >/dev/null)
    fi
    echo "$sum  $dsc" | sha256sum -c --quiet
  done
  work=$(mktemp -d "$cache/build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  for pin in "${pins[@]}"; do
    read -r name version sum <<<"$pin"
    # dpkg-source checks every tarball against the sums in the pinned .dsc.
    (cd "$work" && dpkg-source --no-check --require-strong-checksums -x \
      "$cache/src/${name}_${version#*:}.dsc" >/dev/null)
  done
  make -s -f scripts/web/libs.mk SRC="$work" OUT="$work/prefix" OPT="$lib_opt" -j"$jobs"
  rm -rf "$work/prefix/obj"
  pc=$work/prefix/lib/pkgconfig
  mkdir -p "$pc"
  pcfile() {  # name version cflags libs [requires]
    printf '%s\n' 'prefix=${pcfiledir}/../..' 'includedir=${prefix}/include' 'libdir=${prefix}/lib' \
      "Name: $1" "Description: $1 for the browser" "Version: $2" "Cflags: $3" "Libs: $4" \
      "Requires: ${5:-}" >"$pc/$1.pc"
  }
  pcfile zlib 1.2.13 '-I${includedir}' '-L${libdir} -lz'
  pcfile libpng 1.6.39 '-I${includedir}' '-L${libdir} -lpng16' zlib
  pcfile libjpeg 2.1.5 '-I${includedir}' '-L${libdir} -ljpeg'
  pcfile freetype2 24.1.18 '-I${includedir}/freetype2' '-L${libdir} -lfreetype'
  pcfile sdl2 2.26.5 '-I${includedir}/SDL2 -I${includedir}' '-L${libdir} -lSDL2'
  pcfile SDL2_ttf 2.20.1 '-I${includedir}/SDL2 -I${includedir}' '-L${libdir} -lSDL2_ttf' 'sdl2 freetype2'
  pcfile libopenmpt 0.6.9 '-I${includedir}' '-L${libdir} -lopenmpt' zlib
  rm -rf "$prefix"
  mv "$work/prefix" "$prefix"
  touch "$prefix/.complete"
  rm -rf "$work"
  trap - EXIT
fi

# --- the native tool that decodes metafiles for the browser
# (FERNWICK_NATIVE_BUILD names an existing build to use instead, as the tests do.)
native=${FERNWICK_NATIVE_BUILD:-build/web-native}
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DFERNWICK_TESTS=OFF >/dev/null
fi
cmake --build "$native" --target fernwick-webpack -j"$jobs" >/dev/null
webpack=$native/tools/webpack/fernwick-webpack
# A build with AddressSanitizer would report the decoders' libraries' leaks at exit.
export ASAN_OPTIONS=detect_leaks=0

# --- the program for the browser
wasm=build/wasm
# The libraries' places are kept in CMake's cache: new libraries, a new build.
if [ "$(cat "$wasm/libs-prefix" 2>/dev/null)" != "$prefix" ]; then rm -rf "$wasm"; fi
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" cmake -S . -B "$wasm" \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_EXE_LINKER_FLAGS="-L$prefix/lib" >/dev/null
echo "$prefix" >"$wasm/libs-prefix"
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake --build "$wasm" --target fernwick -j"$jobs" >/dev/null


# --- the site
if [ -f "$issue" ]; then
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  bsdtar -xf "$issue" -C "$unpacked"
  # bsdtar refuses absolute and ".." paths; links and special files are dropped too,
  # so the site never serves anything from outside the issue.
  find "$unpacked" -mindepth 1 ! -type f ! -type d -delete
  # An archive may hold the issue folder itself or its contents.
  if [ ! -d "$unpacked/MAG" ] && [ "$(ls -A "$unpacked" | wc -l)" = 1 ]; then
    issue=$(echo "$unpacked"/*)
  else
    issue=$unpacked
  fi
fi
[ -d "$issue" ] || { echo "web.sh: $issue is not an issue folder or archive" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/fonts"
cp "$wasm/fernwick/fernwick.js" "$wasm/fernwick/fernwick.wasm" "$out/"
cp platform/web/index.html "$out/index.html"
cp platform/web/touch.js platform/web/page.js "$out/"
python3 scripts/web/site.py icons "$out"
python3 scripts/web/site.py issue "$out" "$title"
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$out/fonts/"
cp -r "$issue" "$out/issue"
find "$out/issue" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -print0 |
  while IFS= read -r -d '' f; do
    "$webpack" "$f" "$f.packed" && mv "$f.packed" "$f"
  done
python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
entries = []
for top in ("fonts", "issue"):
    for folder, dirs, files in os.walk(os.path.join(out, top)):
        dirs.sort()
        rel = os.path.relpath(folder, out)
        entries.append([rel, -1])
        for f in sorted(files):
            entries.append([rel + "/" + f, os.path.getsize(os.path.join(folder, f))])
with open(os.path.join(out, "issue.json"), "w") as m:
    json.dump({"entries": entries}, m)
PY
python3 scripts/web/site.py worker "$out" ./ index.html fernwick.js fernwick.wasm touch.js page.js \
  issue.json manifest.webmanifest icon-192.png icon-512.png fonts/tahoma.ttf fonts/DejaVuSans.ttf
echo "web.sh: packed into $out; serve it with: python3 -m http.server -d $out"
