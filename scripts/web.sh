#!/usr/bin/env bash
# scripts/web.sh [[--title NAME] ISSUE ...] [OUT]
#
# Builds Fernwick for the browser and packs an issue into OUT, a folder any static
# web server can serve (scripts/web/serve.py serves it on this machine). ISSUE is an issue's
# folder (tidewell.png and MAG/ in it) or an archive of one; the defaults are the
# sample issue and build/web/. An issue's page is titled NAME, or else by the
# folder's or the archive's name. Several issues make a shelf: each issue in a
# folder of its own, the program once, and a page listing the issues in the order
# given, each with its first frame as its cover.
#
# Exit status 3: Debian's source packages for the libraries could not be fetched.
#
# The libraries come from Debian's source packages, pinned below, and are built
# once into ~/.cache/fernwick-web/ (FERNWICK_WEB_CACHE), keyed by their versions
# and flags. The program itself is built in build/wasm/; the native tool that
# decodes metafiles at packing time in build/web-native/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Each issue with its title: --title NAME names the issue after it.
issues=() titles=() title=
while [ $# -gt 0 ]; do
  if [ "$1" = --title ]; then title=$2; shift 2; continue; fi
  issues+=("$(realpath -m "$1")") titles+=("$title")
  title=
  shift
done
out=$root/build/web
if [ ${#issues[@]} -ge 2 ]; then
  out=${issues[-1]}
  unset 'issues[-1]' 'titles[-1]'
fi
if [ ${#issues[@]} = 0 ]; then issues=("$root/magazine") titles=("$title"); fi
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
      # Status 3 says only this: the sources could not be fetched (scripts/test.sh
      # then skips the browser tests and says so; any other failure fails it).
      (cd "$cache/src" && apt-get source --download-only "$name=$version" >/dev/null) || {
        echo "web.sh: cannot fetch Debian's source package $name=$version" >&2
        exit 3
      }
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
cmake --build "$native" --target fernwick-webpack fernwick-unpack -j"$jobs" >/dev/null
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
rm -rf "$out"
mkdir -p "$out/fonts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$wasm/fernwick/fernwick.js" "$wasm/fernwick/fernwick.wasm" platform/web/touch.js \
  platform/web/page.js "$out/"
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$out/fonts/"
python3 scripts/web/site.py icons "$out"
core=(fernwick.js fernwick.wasm touch.js page.js icon-192.png icon-512.png fonts/tahoma.ttf
  fonts/DejaVuSans.ttf)

# pack_poster ISSUE OUT.webp: the issue's first frame, drawn by the desktop's code,
# as the small picture the page shows from its first paint. Lossy WebP at this
# quality stays within about 1.5/255 of the frame on average at under 100 KB.
pack_poster() {
  local frame
  frame=$(mktemp --suffix=.png)
  "$webpack" --first-frame "$1" "$frame"
  convert "$frame" -quality 90 -define webp:method=6 "$2"
  rm -f "$frame"
}

# compress_site OUT: .gz and .br beside the pages, the program, the manifests, the
# worker and the fonts, for servers that serve precompressed files (scripts/web/serve.py does).
compress_site() {
  find "$1" -maxdepth 2 -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.json' \
    -o -name '*.ttf' -o -name '*.webmanifest' \) -print0 |
    while IFS= read -r -d '' f; do
      gzip -9 -n -k -f "$f"
      brotli -q 11 -k -f "$f"
    done
}

# pack_issue ISSUE DEST TITLE SHARED: one issue's page into DEST (the page, the
# issue with its metafiles decoded, the poster, the manifests), the program's
# files being at SHARED, a path from DEST: "" or "../".
pack_issue() {
  local issue=$1 dest=$2 title=$3 shared=$4
  if [ -z "$title" ]; then
    title=$(basename "$issue")
    if [ -f "$issue" ]; then title=$(echo "$title" | sed -E 's/(\.tar)?\.[A-Za-z0-9]+$//'); fi
  fi
  if [ -f "$issue" ]; then
    # Unpacked through the program's own archive door: the same issue root, the same
    # entries left out with the same notes, the same refusals as fernwick and
    # fernwick-check; the copy is readable by everyone.
    local unpacked
    unpacked=$(mktemp -d "$scratch/issue.XXXXXX")
    "$native/tools/unpack/fernwick-unpack" "$issue" "$unpacked/issue" || exit 2
    issue=$unpacked/issue
  fi
  [ -d "$issue" ] || { echo "web.sh: $issue is not an issue folder or archive" >&2; exit 2; }
  mkdir -p "$dest"
  # The page counts the program's bytes against its size as they arrive.
  sed -e "s/@WASM_SIZE@/$(stat -c %s "$out/fernwick.wasm")/" -e "s|@SHARED@|$shared|" \
    platform/web/index.html >"$dest/index.html"
  python3 scripts/web/site.py issue "$dest" "$title" --shared "$shared"
  cp -r "$issue" "$dest/issue"
  find "$dest/issue" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -print0 |
    while IFS= read -r -d '' f; do
      "$webpack" "$f" "$f.packed" && mv "$f.packed" "$f"
    done
  pack_poster "$issue" "$dest/poster.webp"
  # In the page itself: on a slow link one request less before the first paint.
  # The file stays, as the issue's cover on a shelf.
  python3 - "$dest" <<'PY'
import base64, os, sys
out = sys.argv[1]
with open(os.path.join(out, "poster.webp"), "rb") as f:
    uri = "data:image/webp;base64," + base64.b64encode(f.read()).decode()
page = os.path.join(out, "index.html")
with open(page) as f:
    text = f.read()
with open(page, "w") as f:
    f.write(text.replace('src="poster.webp"', 'src="%s"' % uri, 1))
PY
  python3 - "$dest" "$shared" <<'PY'
import json, os, sys
dest, shared = sys.argv[1], sys.argv[2]
entries = []
# The fonts are the program's, beside it; the issue's files beside the page.
for top, where in (("fonts", os.path.join(dest, shared)), ("issue", dest)):
    for folder, dirs, files in os.walk(os.path.join(where, top)):
        dirs.sort()
        rel = os.path.relpath(folder, where)
        entries.append([rel, -1])
        for f in sorted(files):
            entry = [rel + "/" + f, os.path.getsize(os.path.join(folder, f))]
            if top == "fonts" and shared:
                entry.append(shared + entry[0])
            entries.append(entry)
with open(os.path.join(dest, "issue.json"), "w") as m:
    json.dump({"entries": entries}, m)
PY
  packed_title=$title
}

if [ ${#issues[@]} = 1 ]; then
  pack_issue "${issues[0]}" "$out" "${titles[0]}" ""
  core+=(./ index.html issue.json manifest.webmanifest poster.webp)
else
  # A shelf: the issues in numbered folders, their posters as covers.
  shelf=()
  for i in "${!issues[@]}"; do
    folder=$(printf '%02d' $((i + 1)))
    pack_issue "${issues[$i]}" "$out/$folder" "${titles[$i]}" ../
    shelf+=("$folder" "$packed_title")
    core+=("$folder/" "$folder/index.html" "$folder/issue.json" "$folder/manifest.webmanifest"
      "$folder/poster.webp")
  done
  python3 scripts/web/site.py shelf "$out" "${shelf[@]}"
  core+=(./ index.html shelf.json)
fi
python3 scripts/web/site.py worker "$out" "${core[@]}"
compress_site "$out"
# A web server running as another user serves the site: readable by all, whatever the umask.
chmod -R a+rX "$out"
echo "web.sh: packed into $out; serve it with: python3 scripts/web/serve.py $out"
