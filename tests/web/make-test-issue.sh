#!/usr/bin/env bash
# tests/web/make-test-issue.sh MODGEN OUT: the sample issue plus what the browser
# tests need: a damaged picture, a metafile, a picture the server refuses, one it cuts
# off in mid-transfer and a 5 MB picture, in a category of their own (HIRES/ZTEST,
# listed third), and in MUSIC/ZSHORT (listed last) a short module and a 1 MB one.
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
# A 1 MB module, as real ones with long samples are: eight looped samples of 128 KB
# each under a minute of four-channel notes (ProTracker "M.K.").
python3 - "$out/MAG/MUSIC/ZSHORT/large.mod" <<'PY'
import math, struct, sys
words = 65535  # the longest sample a MOD holds
header = b"Large one".ljust(20, b"\0")
for i in range(31):
    if i < 8:
        header += ("wave %d" % (i + 1)).encode().ljust(22, b"\0") + struct.pack(">HBBHH", words, 0, 48, 0, words)
    else:
        header += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
orders = 8
header += bytes((orders, 127)) + bytes(range(orders)).ljust(128, b"\0") + b"M.K."
periods = (428, 381, 339, 320, 285, 254, 226, 214)
patterns = b""
for p in range(orders):
    for row in range(64):
        for ch in range(4):
            if row % 16 == ch * 4:
                sample = (p + ch) % 8 + 1
                period = periods[(p * 3 + row // 16 + ch * 2) % 8]
                patterns += bytes(((sample & 0xF0) | period >> 8, period & 0xFF, (sample & 0x0F) << 4, 0))
            else:
                patterns += bytes(4)
data = b""
for i in range(8):
    # A period of 64 samples and a few harmonics, different in each.
    data += bytes(int(60 * math.sin(2 * math.pi * k / 64) + 30 * math.sin(2 * math.pi * k * (i + 2) / 64)
                      + 10 * math.sin(2 * math.pi * k * 7 / 64 + i)) & 0xFF for k in range(words * 2))
open(sys.argv[1], "wb").write(header + patterns + data)
PY
