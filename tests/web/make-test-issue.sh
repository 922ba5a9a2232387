#!/usr/bin/env bash
# tests/web/make-test-issue.sh MODGEN OUT: the sample issue plus what the browser
# tests need: a damaged picture, a metafile, a picture the server refuses, one it cuts
# off in mid-transfer and a 5 MB picture, in a category of their own (HIRES/ZTEST,
# listed third), and a short module in MUSIC/ZSHORT (listed last).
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
# Listed, but the tests' server stops sending it half-way.
cp "$root/magazine/MAG/HIRES/PIXELS/night.png" "$out/MAG/HIRES/ZTEST/cut.png"
# 5 MB that take seconds on a throttled link: a 24-bit BMP of 1600x1100.
python3 - "$out/MAG/HIRES/ZTEST/large.bmp" <<'PY'
import struct, sys
w, h = 1600, 1100
row = b"".join(bytes((x * 7 % 256, x * 3 % 256, 128)) for x in range(w))
body = b"".join(row[y % 3 * 3:] + row[:y % 3 * 3] for y in range(h))
header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + body)
PY
# One order at speed 1: about a second and a half.
"$modgen" fixture mod "$out/MAG/MUSIC/ZSHORT/short.mod" --title "Short one" --orders 1 --speed 1 >/dev/null
