#!/bin/sh
# Every way of running wreckroom fails, with the reason on standard error, when what it prints
# cannot be written (a full disk here). The main job plays a level: its check is in main_job_test.sh.
# Usage: standard_output_failure_test.sh WRECKROOM SCRATCH_FOLDER
set -u
wreckroom=$1
data=$2
rm -rf "$data" && mkdir -p "$data" || exit 1
"$wreckroom" --data-dir "$data" save write "$data/f.dat" '{"highestUnlockedLevel":3}' >/dev/null || exit 1

status=0
check() {
  err=$("$wreckroom" --data-dir "$data" "$@" 2>&1 >/dev/full)
  rc=$?
  if [ "$rc" -eq 0 ] ||
    ! printf '%s\n' "$err" | grep -qx 'wreckroom: cannot write to standard output: No space left on device'; then
    echo "wreckroom $* >/dev/full: exit code $rc, standard error: $err"
    status=1
  fi
}
check --help
check save show "$data/f.dat"
check save write "$data/g.dat" '{"highestUnlockedLevel":2}'
check save reset
check scene SaveFileSelfTests --frames 5
exit $status
