#!/usr/bin/env bash
# Builds the page and picture generators and draws the sample issue again:
# magazine/tidewell.png, magazine/MAG/ASCII and magazine/MAG/HIRES. The music in
# magazine/MAG/MUSIC has its own script (make-sample-music.sh) and is left alone.
# The output depends only on the generators' source and the text art in
# tools/pagegen/art, so running it on an unchanged tree changes no file.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SAMPLE_BUILD_DIR:-$root/build/sample}"
mag="$root/magazine"
art="$root/tools/pagegen/art"

# The generators are built on their own, so a half-finished program elsewhere in
# the tree cannot stop the sample issue from being drawn.
have_metagen=0
[ -f "$root/tools/metagen/CMakeLists.txt" ] && have_metagen=1
mkdir -p "$build/project"
{
  cat <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(SampleGen LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
add_compile_options(-Wall -Wextra)
find_package(PkgConfig REQUIRED)
include_directories("$root")
add_subdirectory("$root/tools/picgen" picgen)
add_subdirectory("$root/tools/pagegen" pagegen)
CMAKE
  if [ "$have_metagen" = 1 ]; then echo "add_subdirectory(\"$root/tools/metagen\" metagen)"; fi
} > "$build/project/CMakeLists.txt"
targets=(fernwick-picgen fernwick-pagegen)
[ "$have_metagen" = 1 ] && targets+=(fernwick-metagen)
cmake -S "$build/project" -B "$build/out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/out" --target "${targets[@]}" -j"$(nproc)" >/dev/null
picgen="$build/out/picgen/fernwick-picgen"
pagegen="$build/out/pagegen/fernwick-pagegen"
metagen="$build/out/metagen/fernwick-metagen"

rm -rf "$mag/MAG/ASCII" "$mag/MAG/HIRES"
mkdir -p "$mag/MAG/ASCII" "$mag/MAG/HIRES"

"$pagegen" "$art/tidewell.txt" "$mag/tidewell.png"
for source in "$art"/ASCII/*/*.txt; do
  category="$(basename "$(dirname "$source")")"
  mkdir -p "$mag/MAG/ASCII/$category"
  "$pagegen" "$source" "$mag/MAG/ASCII/$category/$(basename "$source" .txt).png"
done
cp "$art/readme.txt" "$mag/MAG/ASCII/NOTES/readme.txt"

# Category, file, kind, size, seed. The sizes show how the picture view fits
# pictures: smaller than the 640x473 box, exactly its size, and larger.
while read -r category file kind size seed; do
  [ -z "$category" ] && continue
  mkdir -p "$mag/MAG/HIRES/$category"
  "$picgen" "$kind" "$size" "$mag/MAG/HIRES/$category/$file" --seed "$seed" --quality 85
done <<'LIST'
PLASMA aurora.jpg      plasma     1600x1200 3
PLASMA bands.bmp       copper     320x200   1
PLASMA deep-dive.jpeg  mandelbrot 1024x768  1
PLASMA dusk.png        sunset     640x473   2
PLASMA elephants.jpg   mandelbrot 800x600   2
PLASMA jewel.ico       gem        128x128   1
PLASMA julia.jpg       julia      1024x768  0
PLASMA mandelbrot.jpg  mandelbrot 640x473   0
PLASMA pastel.jpg      gradient   640x473   4
PLASMA ripples.png     rings      320x200   5
PLASMA small-plasma.jpg plasma    320x200   1
PLASMA spirals.jpeg    julia      1600x1200 1
PIXELS gem.ico         gem        32x32     2
PIXELS lake.png        landscape  640x473   1
PIXELS lake-small.bmp  landscape  320x200   7
PIXELS lake-wide.png   landscape  1024x768  3
PIXELS night.png       landscape  1600x1200 5
PIXELS sprites.png     sprites    800x600   0
LIST

# Two vector pictures from the metafile generator, when it is in the tree.
if [ "$have_metagen" = 1 ]; then
  "$metagen" wmf "$mag/MAG/HIRES/PLASMA/shapes.wmf" 640x473 shapes
  "$metagen" emf "$mag/MAG/HIRES/PLASMA/shapes.emf" 800x600 shapes
else
  echo "make-sample.sh: tools/metagen is missing; no wmf or emf pictures drawn" >&2
fi
