#!/usr/bin/env bash
# run.sh BUILD_DIR SECONDS WORK_DIR [CORPUS_MODULES_DIR]
# Runs the module fuzz target for SECONDS, seeded with the module corpus
# (scripts/get-modules.sh) when given and with fernwick-modgen fixtures of every
# format; findings land in WORK_DIR/artifacts/ and one summary line is printed
# (executions, new inputs, findings).
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR SECONDS WORK_DIR [CORPUS_MODULES_DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=$2
mkdir -p "$3"
work=$(cd "$3" && pwd)
modules=${4:-}
target="$build/fuzz/audio/fuzz_audio_module"
[ -x "$target" ] || { echo "missing $target (build with -DFERNWICK_FUZZ=ON and clang)" >&2; exit 1; }
modgen=$(find "$build" -name fernwick-modgen -type f -perm -u+x | head -1)

seeds="$work/seeds"
found="$work/corpus"
mkdir -p "$seeds" "$found" "$work/artifacts"
if [ -n "$modules" ] && [ -d "$modules" ]; then
  find "$modules" -type f -size -300k -exec cp {} "$seeds/" \;
fi
if [ -n "$modgen" ]; then
  for format in mod s3m xm it; do
    "$modgen" fixture "$format" "$seeds/fixture.$format" --orders 3 >/dev/null
    "$modgen" fixture "$format" "$seeds/loop.$format" --orders 2 --loop-to-start >/dev/null
    "$modgen" broken "$format" truncated "$seeds/truncated.$format" >/dev/null
  done
fi
log="$work/fuzz.log"
"$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 -max_len=300000 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$found" "$seeds" >"$log" 2>&1 || true
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
new=$(grep -o 'stat::new_units_added: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
findings=$(find "$work/artifacts" -type f | wc -l)
echo "module: $runs executions, $new new inputs, $findings findings (log $log)"
