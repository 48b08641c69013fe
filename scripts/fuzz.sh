#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them within a total budget of fuzzing seconds
# (first argument, default 240): each target gets an equal share of it, but never less than 30 s.
# Targets run side by side, one per core. Fails on any crash or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
budget="${1:-240}"
min_share=30
./scripts/install-deps.sh
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mapfile -t targets < <(find build/fuzz/fuzz -type f -executable -name 'fuzz_*' | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }
share=$((budget / ${#targets[@]}))
[ "$share" -ge "$min_share" ] || share=$min_share
cores=$(nproc)
echo "== ${#targets[@]} fuzz targets, ${share}s each, $cores at a time"

runs=build/fuzz/runs
rm -rf "$runs"
mkdir -p "$runs"
run_target() {
  local t=$1 name
  name=$(basename "$t")
  local corpus="build/fuzz/corpus/$name" seeds=()
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  local rc=0
  "$t" -max_total_time="$share" -print_final_stats=0 -artifact_prefix="$runs/$name-" \
    "$corpus" "${seeds[@]}" >"$runs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$runs/$name.exit"
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
  run_target "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  rc=$(cat "$runs/$name.exit")
  if [ "$rc" -eq 0 ]; then
    echo "== $name: ok"
    tail -n 2 "$runs/$name.log"
  else
    echo "== $name: FAILED (exit $rc), artifacts in $runs"
    tail -n 60 "$runs/$name.log"
    failed=1
  fi
done
exit "$failed"
