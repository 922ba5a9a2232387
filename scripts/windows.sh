#!/usr/bin/env bash
# scripts/windows.sh [ISSUE] [OUT]
#
# Cross-builds Fernwick for 64-bit Windows with mingw-w64 and packs an issue beside
# the program into OUT/fernwick-<version>-windows-x64.zip: unpacked, fernwick.exe
# stands in the issue's folder, which is its content root. ISSUE is an issue's folder
# (tidewell.png and MAG/ in it) or an archive of one; the defaults are the sample
# issue and build/windows-zip/.
#
# The libraries come from Debian's source packages, pinned below, and are built once
# into ~/.cache/fernwick-windows/ (FERNWICK_WINDOWS_CACHE), keyed by their versions and
# flags. The programs are built in build/windows/ and linked statically: the zip holds
# two .exe files that need only the system's DLLs. The Windows back ends' test program
# (tests/windows/) is built beside them, for the tests to run under Wine; it is not packed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
issue=$(realpath "${1:-$root/magazine}")
out=$(realpath -m "${2:-$root/build/windows-zip}")
cd "$root"
jobs=${JOBS:-2}

scripts/windows/install-windows-deps.sh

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
lib_opt=${FERNWICK_WINDOWS_LIB_OPT:--O2}
cache=${FERNWICK_WINDOWS_CACHE:-$HOME/.cache/fernwick-windows}
key=$( (printf '%s\n' "${pins[@]}" "$lib_opt"; cat scripts/windows/libs.mk
  x86_64-w64-mingw32-g++-posix --version | sed -n 1p) | sha256sum | cut -c1-16)
prefix=$cache/libs-$key
launcher=
if command -v ccache >/dev/null; then launcher=ccache; fi
if [ ! -f "$prefix/.complete" ]; then
  echo "windows.sh: building the libraries into $prefix (once; about 20 minutes on 2 cores)"
  mkdir -p "$cache/src"
  for pin in "${pins[@]}"; do
    read -r name version sum <<<"$pin"
    dsc="$cache/src/${name}_${version#*:}.dsc"
    if [ ! -f "$dsc" ] || ! echo "$sum  $dsc" | sha256sum -c --quiet 2>/dev/null; then
      # Status 3 says only this: the sources could not be fetched (scripts/test.sh then
      # skips the Windows tests and says so; any other failure fails it).
      (cd "$cache/src" && apt-get source --download-only "$name=$version" >/dev/null) || {
        echo "windows.sh: cannot fetch Debian's source package $name=$version" >&2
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
  make -s -f scripts/windows/libs.mk SRC="$work" OUT="$work/prefix" OPT="$lib_opt" \
    LAUNCHER="$launcher" -j"$jobs"
  rm -rf "$work/prefix/obj"
  # The licences the zip carries, one folder per linked library.
  lic=$work/prefix/share/licenses
  mkdir -p "$lic"/{zlib,libpng,libjpeg-turbo,freetype,SDL2,SDL2_ttf,libopenmpt}
  sed -n '/Copyright (C)/,/madler@alumni.caltech.edu/p' "$work"/zlib-*/zlib.h >"$lic/zlib/LICENSE"
  cp "$work"/libpng1.6-*/LICENSE "$lic/libpng/"
  cp "$work"/libjpeg-turbo-*/LICENSE.md "$work"/libjpeg-turbo-*/README.ijg "$lic/libjpeg-turbo/"
  cp "$work"/freetype-*/docs/FTL.TXT "$lic/freetype/"
  cp "$work"/libsdl2-2*/LICENSE.txt "$lic/SDL2/"
  cp "$work"/libsdl2-ttf-*/LICENSE.txt "$lic/SDL2_ttf/"
  cp "$work"/libopenmpt-*/LICENSE "$lic/libopenmpt/"
  pc=$work/prefix/lib/pkgconfig
  mkdir -p "$pc"
  pcfile() {  # name version cflags libs [requires]
    printf '%s\n' 'prefix=${pcfiledir}/../..' 'includedir=${prefix}/include' 'libdir=${prefix}/lib' \
      "Name: $1" "Description: $1 for Windows" "Version: $2" "Cflags: $3" "Libs: $4" \
      "Requires: ${5:-}" >"$pc/$1.pc"
  }
  pcfile zlib 1.2.13 '-I${includedir}' '-L${libdir} -lz'
  pcfile libpng 1.6.39 '-I${includedir}' '-L${libdir} -lpng16' zlib
  pcfile libjpeg 2.1.5 '-I${includedir}' '-L${libdir} -ljpeg'
  pcfile freetype2 24.1.18 '-I${includedir}/freetype2' '-L${libdir} -lfreetype' zlib
  pcfile sdl2 2.26.5 '-I${includedir}/SDL2 -I${includedir}' \
    '-L${libdir} -lSDL2 -lm -luser32 -lgdi32 -lwinmm -limm32 -lole32 -loleaut32 -lversion -luuid -ladvapi32 -lsetupapi -lshell32 -ldinput8'
  pcfile SDL2_ttf 2.20.1 '-I${includedir}/SDL2 -I${includedir}' '-L${libdir} -lSDL2_ttf' 'sdl2 freetype2'
  pcfile libopenmpt 0.6.9 '-I${includedir}' '-L${libdir} -lopenmpt' zlib
  rm -rf "$prefix"
  mv "$work/prefix" "$prefix"
  touch "$prefix/.complete"
  rm -rf "$work"
  trap - EXIT
fi

# --- libarchive and its decompressors, in a cache of their own (on zlib from the one above)
archive_pins=(
  "libarchive 3.6.2-1+deb12u5 aa86e919d6899ed11cc78c812d25a99b0493cbcc0e89b303507bf66d7dbda216"
  "bzip2 1.0.8-5 ed9c40f4de3f9e064535e15eac1c61a0f606763db98f4579dbc04067b94a8944"
  "xz-utils 5.4.1-1+deb12u2 bffc9917562b5787661379621bb1f7510bf7271b03d8ce4181cebc84b90d3c35"
  "libzstd 1.5.4+dfsg2-5 8f602f92b575aa8b5e979196fb6ee82d78f233521dc9636526d3ecba1f63c1b1"
  "lz4 1.9.4-1 e16302bca544d08d106efc216541f4a0403c8f8a5fad5eaac7588223a55af263"
)
# zlib's headers are the one thing taken from the other cache.
archive_key=$( (printf '%s\n' "${archive_pins[@]}" "$lib_opt"; printf '%s\n' "${pins[@]}" | grep '^zlib '; cat scripts/windows/archive-libs.mk
  x86_64-w64-mingw32-gcc-posix --version | sed -n 1p) | sha256sum | cut -c1-16)
archive_prefix=$cache/archive-$archive_key
if [ ! -f "$archive_prefix/.complete" ]; then
  echo "windows.sh: building libarchive into $archive_prefix (once; a few minutes on 2 cores)"
  mkdir -p "$cache/src"
  for pin in "${archive_pins[@]}"; do
    read -r name version sum <<<"$pin"
    dsc="$cache/src/${name}_${version#*:}.dsc"
    if [ ! -f "$dsc" ] || ! echo "$sum  $dsc" | sha256sum -c --quiet 2>/dev/null; then
      (cd "$cache/src" && apt-get source --download-only "$name=$version" >/dev/null) || {
        echo "windows.sh: cannot fetch Debian's source package $name=$version" >&2
        exit 3
      }
    fi
    echo "$sum  $dsc" | sha256sum -c --quiet
  done
  work=$(mktemp -d "$cache/archive-build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  for pin in "${archive_pins[@]}"; do
    read -r name version sum <<<"$pin"
    (cd "$work" && dpkg-source --no-check --require-strong-checksums -x \
      "$cache/src/${name}_${version#*:}.dsc" >/dev/null)
  done
  make -s -f scripts/windows/archive-libs.mk SRC="$work" OUT="$work/prefix" ZLIB="$prefix" \
    OPT="$lib_opt" LAUNCHER="$launcher" -j"$jobs"
  rm -rf "$work/prefix/obj"
  lic=$work/prefix/share/licenses
  mkdir -p "$lic"/{libarchive,bzip2,liblzma,zstd,lz4}
  cp "$work"/libarchive-*/COPYING "$lic/libarchive/"
  cp "$work"/bzip2-*/LICENSE "$lic/bzip2/"
  cp "$work"/xz-utils-*/COPYING "$lic/liblzma/"
  cp "$work"/libzstd-*/LICENSE "$lic/zstd/"
  cp "$work"/lz4-*/lib/LICENSE "$lic/lz4/"
  mkdir -p "$work/prefix/lib/pkgconfig"
  printf '%s\n' 'prefix=${pcfiledir}/../..' 'includedir=${prefix}/include' 'libdir=${prefix}/lib' \
    'Name: libarchive' 'Description: libarchive for Windows, reading only' 'Version: 3.6.2' \
    'Cflags: -DLIBARCHIVE_STATIC -I${includedir}' \
    'Libs: -L${libdir} -larchive -lzstd -llz4 -llzma -lbz2' 'Requires: zlib' \
    >"$work/prefix/lib/pkgconfig/libarchive.pc"
  rm -rf "$archive_prefix"
  mv "$work/prefix" "$archive_prefix"
  touch "$archive_prefix/.complete"
  rm -rf "$work"
  trap - EXIT
fi

# --- the programs
build=${FERNWICK_WINDOWS_BUILD:-build/windows}
# The libraries' places are kept in CMake's cache: new libraries, a new build.
if [ "$(cat "$build/libs-prefix" 2>/dev/null)" != "$prefix $archive_prefix" ]; then rm -rf "$build"; fi
launch=()
if [ -n "$launcher" ]; then launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$archive_prefix/lib/pkgconfig" PKG_CONFIG_PATH="" cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_EXE_LINKER_FLAGS="-L$prefix/lib -L$archive_prefix/lib" "${launch[@]}" >/dev/null
echo "$prefix $archive_prefix" >"$build/libs-prefix"
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$archive_prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake --build "$build" --target fernwick fernwick-check folder_watch_windows_test -j"$jobs" >/dev/null
x86_64-w64-mingw32-strip "$build/fernwick/fernwick.exe" "$build/checker/fernwick-check.exe"
[ -n "${FERNWICK_WINDOWS_NO_ZIP:-}" ] && exit 0

# --- the zip
if [ -f "$issue" ]; then
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  bsdtar -xf "$issue" -C "$unpacked"
  # bsdtar refuses absolute and ".." paths; links and special files are dropped too.
  find "$unpacked" -mindepth 1 ! -type f ! -type d -delete
  # An archive may hold the issue folder itself or its contents.
  if [ ! -d "$unpacked/MAG" ] && [ "$(ls -A "$unpacked" | wc -l)" = 1 ]; then
    issue=$(echo "$unpacked"/*)
  else
    issue=$unpacked
  fi
fi
[ -d "$issue" ] || { echo "windows.sh: $issue is not an issue folder or archive" >&2; exit 2; }
version=$(sed -n 's/^project(Fernwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=fernwick-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage" ${unpacked:+"$unpacked"}' EXIT
mkdir -p "$stage/$name/licenses"
cp -r "$issue"/. "$stage/$name/"
cp "$build/fernwick/fernwick.exe" "$build/checker/fernwick-check.exe" "$stage/$name/"
cp LICENSE "$stage/$name/LICENSE.txt"
cp -r "$prefix/share/licenses/." "$archive_prefix/share/licenses/." "$stage/$name/licenses/"
# The compiler's runtime, linked in: GCC's runtime library exception, and winpthreads.
mkdir -p "$stage/$name/licenses/mingw-w64-runtime"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/$name/licenses/mingw-w64-runtime/gcc-copyright"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/$name/licenses/mingw-w64-runtime/mingw-w64-copyright"
sed "s/@VERSION@/$version/" scripts/windows/README.txt | sed 's/$/\r/' >"$stage/$name/README.txt"
mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$stage" && zip -qr -X "$out/$name.zip" "$name")
echo "windows.sh: packed $out/$name.zip"
