#!/usr/bin/env bash
# run.sh BUILD_DIR SECONDS WORK_DIR [CORPUS_IMAGES_DIR]
# Runs each picture fuzz target for SECONDS, one after another, seeded with the
# picture corpus (scripts/get-images.sh) when given and with fernwick-metagen
# metafiles; findings land in WORK_DIR/<type>/ and a summary line per target is
# printed (executions, new inputs, crashes).
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR SECONDS WORK_DIR [CORPUS_IMAGES_DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=$2
work=$3
images=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
metagen=$(find "$build" -name fernwick-metagen -type f -perm -u+x | head -1)

for type in png jpg bmp ico wmf emf; do
  target="$build/fuzz/imaging/fuzz_imaging_$type"
  [ -x "$target" ] || { echo "missing $target (build with -DFERNWICK_FUZZ=ON and clang)" >&2; exit 1; }
  seeds="$work/$type/seeds"
  found="$work/$type/corpus"
  mkdir -p "$seeds" "$found" "$work/$type/artifacts"
  if [ -n "$images" ] && [ -d "$images/$type" ]; then
    find "$images/$type" -type f -size -200k -not -path '*/im-ref/*' -exec cp {} "$seeds/" \;
  fi
  if [ -n "$metagen" ] && { [ "$type" = wmf ] || [ "$type" = emf ]; }; then
    for pattern in quadrants frame solid shapes; do
      "$metagen" "$type" "$seeds/$pattern.$type" 64x48 "$pattern"
    done
  fi
  log="$work/$type/fuzz.log"
  LSAN_OPTIONS="suppressions=$here/../../tests/imaging/lsan.supp" \
    "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 -max_len=200000 \
    -print_final_stats=1 -artifact_prefix="$work/$type/artifacts/" "$found" "$seeds" >"$log" 2>&1 || true
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  new=$(grep -o 'stat::new_units_added: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(find "$work/$type/artifacts" -type f | wc -l)
  echo "$type: $runs executions, $new new inputs, $crashes findings (log $log)"
done
