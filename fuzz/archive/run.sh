#!/usr/bin/env bash
# run.sh BUILD_DIR SECONDS WORK_DIR
# Runs the archive fuzz target for SECONDS, seeded with small issues packed as zip (UTF-8
# and DOS names), tar (plain, gz, bz2, xz, zst), lha, and 7z where the tool is there, plus
# archives holding links and "..", hostile and overlong names, deep folders, a cpio and
# lzop data. Findings land in WORK_DIR/artifacts/ and one summary line
# is printed (executions, new inputs, findings).
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR SECONDS WORK_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=$2
mkdir -p "$3"
work=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
target="$build/fuzz/archive/fuzz_archive"
[ -x "$target" ] || { echo "missing $target (build with -DFERNWICK_FUZZ=ON and clang)" >&2; exit 1; }

seeds="$work/seeds"
found="$work/corpus"
mkdir -p "$seeds" "$found" "$work/artifacts" "$work/tmp"
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
mkdir -p "$src/issue/MAG/HIRES/PICS" "$src/issue/MAG/MUSIC/SONGS"
printf '\x89PNG\r\n\x1a\n' >"$src/issue/tidewell.png"
head -c 300 /dev/urandom >"$src/issue/MAG/HIRES/PICS/a.jpg"
printf 'module' >"$src/issue/MAG/MUSIC/SONGS/b.mod"
ln -s /etc/passwd "$src/issue/MAG/link"
FW_SOURCE="$here/../.." python3 - "$src" "$seeds" <<'PY'
import io, os, sys, tarfile, zipfile
src, seeds = sys.argv[1], sys.argv[2]
path = os.path.join(seeds, "issue.zip")
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("issue/tidewell.png", b"\x89PNG\r\n\x1a\n")
    z.writestr("issue/MAG/HIRES/PICS/caf\u00e9.jpg", b"x" * 100)
    z.writestr("../up.txt", b"up")
    z.writestr("ISSUE\\MAG\\ASCII\\CAF#.PNG", b"y" * 50)
# A DOS name: code page 437 bytes without the UTF-8 flag.
data = open(path, "rb").read().replace(b"CAF#.PNG", b"CAF\x90.PNG")
open(path, "wb").write(data)
sys.path.insert(0, os.path.join(os.environ["FW_SOURCE"], "tests", "archive"))
import archive_cases
archive_cases.make_lha(os.path.join(seeds, "issue.lzh"),
                       {"tidewell.png": b"p" * 40, "MAG/MUSIC/A/x.mod": b"m" * 40}, "ISSUE/")
# The faults found by attacking the door: names that drive a terminal, names too long to
# keep, folders made by the hundred, a hard-linked cpio, formats refused by name.
small = {"tidewell.png": b"p" * 40, "MAG/HIRES/PIXELS/lake.png": b"l" * 40,
         "MAG/MUSIC/GROOVES/brasstacks.mod": b"m" * 40}
archive_cases.hostile(os.path.join(seeds, "hostile.tar"), small)
archive_cases.long_names(os.path.join(seeds, "names.tar.gz"), small, 2, 5000)
archive_cases.many_folders(os.path.join(seeds, "folders.tar.gz"), small, 3)
archive_cases.cpio_with_links(os.path.join(seeds, "links.cpio"), small)
archive_cases.outside_filter(os.path.join(seeds, "issue.tar.lzo"), b"\x89LZO\x00\r\n\x1a\n")
with zipfile.ZipFile(os.path.join(seeds, "stored.zip"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("tidewell.png", b"p" * 64)
    z.writestr("MAG/MUSIC/A/x.mod", b"m" * 64)
with tarfile.open(os.path.join(seeds, "links.tar"), "w") as t:
    t.add(os.path.join(src, "issue"), arcname="issue")
    h = tarfile.TarInfo("issue/hard"); h.type = tarfile.LNKTYPE; h.linkname = "issue/tidewell.png"
    t.addfile(h)
    f = tarfile.TarInfo("issue/fifo"); f.type = tarfile.FIFOTYPE; t.addfile(f)
PY
for c in gz bz2 xz; do tar -C "$src" -caf "$seeds/issue.tar.$c" issue; done
if command -v zstd >/dev/null; then tar -C "$src" --zstd -cf "$seeds/issue.tar.zst" issue; fi
if command -v 7z >/dev/null; then (cd "$src" && 7z a -bd -bso0 "$seeds/issue.7z" issue); fi

log="$work/fuzz.log"
FW_FUZZ_TMP="$work/tmp" "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 -max_len=100000 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$found" "$seeds" >"$log" 2>&1 || true
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
new=$(grep -o 'stat::new_units_added: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
findings=$(find "$work/artifacts" -type f | wc -l)
echo "archive: $runs executions, $new new inputs, $findings findings (log $log)"
