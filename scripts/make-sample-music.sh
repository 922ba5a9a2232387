#!/usr/bin/env bash
# Regenerates the sample issue's music (magazine/MAG/MUSIC) with fernwick-modgen.
# The generator is deterministic: running this on an unchanged tree changes no file.
# Usage: scripts/make-sample-music.sh [build-dir]   (default: build/sample-music)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/sample-music}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFERNWICK_TESTS=OFF >/dev/null
cmake --build "$build" --target fernwick-modgen -j"$(nproc)" >/dev/null
generator="$(find "$build" -type f -name fernwick-modgen -perm -u+x | head -n 1)"
music="$root/magazine/MAG/MUSIC"
# Only the generator's own categories are replaced.
for category in $("$generator" list | cut -d/ -f1 | sort -u); do
  rm -rf "${music:?}/$category"
done
"$generator" sample-issue "$music"
"$generator" list
