#!/bin/sh
# The main job without a display, in a data folder that does not exist yet: `wreckroom` must exit 0
# and name the folder that holds the replay of level 1 and its summary, won or not; with its output
# unwritable it fails and says so.
# Usage: main_job_test.sh WRECKROOM SCRATCH
set -eu
wreckroom=$1 scratch=$2
rm -rf "$scratch"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$wreckroom" --data-dir "$scratch/data")
printf '%s\n' "$out"
dir=$(printf '%s\n' "$out" | sed -n 's/.*; replay in \(.*\) (summary: .*/\1/p')
[ -n "$dir" ] || { echo "no replay folder named"; exit 1; }
test -s "$dir/level_01.mp4"
test -s "$dir/level_01.png"
grep -q '"level": 1,' "$dir/summary.json"

err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$wreckroom" --data-dir "$scratch/data" 2>&1 >/dev/full) && {
  echo "the main job exited 0 with its output unwritable"
  exit 1
}
printf '%s\n' "$err" | grep -qx 'wreckroom: cannot write to standard output: No space left on device'
