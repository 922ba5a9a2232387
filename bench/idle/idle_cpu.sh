#!/usr/bin/env bash
# CPU time of the idle program: starts it on a private Xvfb server (no window
# manager), lets it settle, and reads its CPU time from /proc over a span with
# no input. Prints the whole process and each thread, so a busy UI loop shows
# apart from the music the sample issue plays at start.
#
# Then it moves the pointer on and off the MUSIC button 100 times and prints
# the UI thread's CPU time per hover change (event, compose, upload, present).
#
# Usage: idle_cpu.sh <program folder> [seconds, default 10]
# SDL_AUDIODRIVER defaults to "dummy" (no sound card needed); set it to measure
# with real output. FERNWICK_ARGS are passed to the program. Xvfb cannot switch
# to 1024x768, so without --window the frame is scaled to the 1280x1024 screen
# and the hover moves (frame coordinates) light nothing.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <program folder> [seconds]" >&2
  exit 2
fi
program_dir=$1
span=${2:-10}
settle=3

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$program_dir/fernwick" ] || { echo "no program at $program_dir/fernwick" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$program_dir" "$work/program"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
  grep -q . "$work/display" 2>/dev/null && break
  sleep 0.1
done
grep -q . "$work/display" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")

(cd "$work" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} DBUS_SESSION_BUS_ADDRESS=disabled: \
  exec "$work/program/fernwick" ${FERNWICK_ARGS:-} >"$work/program.log" 2>&1) &
app_pid=$!
for _ in $(seq 600); do
  xdotool search --onlyvisible --name '^Fernwick 2005$' >/dev/null 2>&1 && break
  kill -0 "$app_pid" 2>/dev/null || { echo "the program ended at start" >&2; cat "$work/program.log" >&2; exit 1; }
  sleep 0.1
done
xdotool search --onlyvisible --name '^Fernwick 2005$' >/dev/null 2>&1 ||
  { echo "no window appeared" >&2; exit 1; }
# Park the pointer over bare skin, then leave it alone.
xdotool mousemove 120 400
sleep "$settle"

ticks=$(getconf CLK_TCK)
# utime + stime of a /proc stat line; the name in parentheses may hold blanks.
cpu_ticks() { sed 's/.*) //' "$1" | awk '{print $12 + $13}'; }
declare -A before
for task in /proc/"$app_pid"/task/*; do
  before[$(basename "$task")]=$(cpu_ticks "$task/stat")
done
total_before=$(cpu_ticks /proc/"$app_pid"/stat)
sleep "$span"
total_after=$(cpu_ticks /proc/"$app_pid"/stat)

ms() { echo $(( $1 * 1000 / ticks )); }
used=$((total_after - total_before))
echo "idle CPU over ${span} s: $(ms "$used") ms ($(awk -v u="$used" -v t="$ticks" -v s="$span" \
  'BEGIN { printf "%.2f", 100 * u / t / s }') % of one core)"
for task in /proc/"$app_pid"/task/*; do
  id=$(basename "$task")
  [ -r "$task/stat" ] || continue
  now=$(cpu_ticks "$task/stat")
  printf '  thread %-8s %-16s %6s ms\n' "$id" "$(cat "$task/comm")" "$(ms $((now - ${before[$id]:-0})))"
done

# Hover changes: each move lights or puts out MUSIC, a 116x34 redraw.
changes=100
# The UI thread alone: the music keeps its own thread busy meanwhile.
ui_stat=/proc/"$app_pid"/task/"$app_pid"/stat
start=$(cpu_ticks "$ui_stat")
start_ns=$(date +%s%N)
for _ in $(seq $((changes / 2))); do
  xdotool mousemove 413 125
  sleep 0.05
  xdotool mousemove 120 400
  sleep 0.05
done
sleep 0.5
end=$(cpu_ticks "$ui_stat")
end_ns=$(date +%s%N)
echo "hover: $changes changes in $(( (end_ns - start_ns) / 1000000 )) ms:" \
  "$(ms $((end - start))) ms CPU on the UI thread, $(awk -v u=$((end - start)) -v t="$ticks" -v n="$changes" \
  'BEGIN { printf "%.2f", 1000 * u / t / n }') ms per change"
