#!/usr/bin/env bash
# tests/web/make-shelf-issue.sh MODGEN OUT: a second issue for the shelf test, the
# sample issue with a first module of its own, so its start page names another title.
set -euo pipefail
modgen=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$out"
mkdir -p "$out"
cp -r "$root/magazine/." "$out/"
mkdir -p "$out/MAG/MUSIC/AAFIRST"
"$modgen" fixture mod "$out/MAG/MUSIC/AAFIRST/first.mod" --title "Second issue" --orders 2 >/dev/null
