#!/usr/bin/env bash
# tests/web/make-test-issue.sh MODGEN OUT: the sample issue plus what the browser
# tests need: a damaged picture, a metafile and a picture the server refuses in a category of their own
# (HIRES/ZTEST, listed third) and a short module in MUSIC/ZSHORT (listed last).
set -euo pipefail
modgen=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$out"
mkdir -p "$out"
cp -r "$root/magazine/." "$out/"
mkdir -p "$out/MAG/HIRES/ZTEST" "$out/MAG/MUSIC/ZSHORT"
cp "$root/magazine/MAG/HIRES/PLASMA/shapes.emf" "$out/MAG/HIRES/ZTEST/shapes.emf"
# A PNG cut short in the middle of its picture data.
head -c 3000 "$root/magazine/MAG/HIRES/PIXELS/lake.png" >"$out/MAG/HIRES/ZTEST/broken.png"
# Listed, but the tests' server refuses it: a failed fetch.
cp "$root/magazine/MAG/HIRES/PIXELS/night.png" "$out/MAG/HIRES/ZTEST/gone.png"
# One order at speed 1: about a second and a half.
"$modgen" fixture mod "$out/MAG/MUSIC/ZSHORT/short.mod" --title "Short one" --orders 1 --speed 1 >/dev/null
