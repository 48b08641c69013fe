#!/usr/bin/env bash
# Regenerates the game's toy-car detector from a seed: renders training and validation data
# sets in every shipped room with the simulated room, trains, exports and quantises the model,
# measures it on the validation sets, and writes assets/models/blue_toy_car.tflite and
# assets/models/blue_toy_car_labels.txt.
#
#   scripts/train-detector.sh SEED              # the real run
#   scripts/train-detector.sh SEED --synthetic  # the same steps on synthetic data sets; leaves assets/ alone
#
# Settings (environment), defaulting to the newest run in docs/detector.md: FRAMES frames per
# training set (800), SETS training sets per room (5), VALIDATION_FRAMES frames per validation set
# (300; two per room), STEPS training steps (4000) or EPOCHS passes over the frames instead,
# THREADS training threads (8: the model depends on it), JOBS renders at a time (4), WORK the
# folder for data sets and results (build/detector-SEED). Every other set is rendered with the
# camera's varied realism effects (`--effects varied`), the rest clean, as the game sees them.
# Training seeds are SEED * 100 + k, validation seeds SEED * 100 + 50 and 51: never the same.
set -euo pipefail
cd "$(dirname "$0")/.."

seed="${1:-}"
mode="${2:-}"
if ! [[ "$seed" =~ ^[0-9]+$ ]] || { [ -n "$mode" ] && [ "$mode" != "--synthetic" ]; }; then
  echo "usage: scripts/train-detector.sh SEED [--synthetic]" >&2
  exit 2
fi
frames="${FRAMES:-800}"
sets="${SETS:-5}"
validation_frames="${VALIDATION_FRAMES:-300}"
steps="${STEPS:-4000}"
epochs="${EPOCHS:-}"
threads="${THREADS:-8}"
jobs="${JOBS:-4}"
work="${WORK:-build/detector-$seed}"
# Idle threads wait without spinning: on a shared machine spinning ones slow training many times.
export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-PASSIVE}"
if ((sets > 50)); then
  echo "SETS must be 50 or fewer: training seeds would reach the validation seeds" >&2
  exit 2
fi

./scripts/build.sh
wreckroom=build/default/src/app/wreckroom
trainer=build/default/src/training/wreckroom-train-detector
bench=build/default/bench/tracking/bench_detector

rooms=()
for f in assets/rooms/*.json; do rooms+=("$(basename "$f" .json)"); done

# render FOLDER ROOM SEED ROOM_NUMBER FRAMES
render() {
  rm -rf "$1" "$1.part"
  mkdir -p "$(dirname "$1")"
  echo "rendering $1" >&2
  if [ "$mode" = "--synthetic" ]; then
    # Synthetic sets know no rooms: each room's sets get seeds of their own.
    "$trainer" synthetic --seed "$(($3 + 100000 * $4))" --frames "$5" --out "$1.part"
  else
    local effects=none
    if (($3 % 2)); then effects=varied; fi
    "$wreckroom" sim render --room "$2" --seed "$3" --frames "$5" --out "$1.part" --effects "$effects" 2>"$1.log"
  fi
  mv "$1.part" "$1"
}

# Renders run $jobs at a time; a failed one fails the script.
pending=()
finish_renders() {
  for pid in "${pending[@]}"; do wait "$pid"; done
  pending=()
}
queue_render() {
  if [ -f "$1/truth.jsonl" ]; then return; fi  # kept from an earlier run
  if ((${#pending[@]} >= jobs)); then finish_renders; fi
  render "$@" &
  pending+=("$!")
}

training=() validation=()
number=0
for room in "${rooms[@]}"; do
  number=$((number + 1))
  for ((k = 0; k < sets; k++)); do
    s=$((seed * 100 + k))
    queue_render "$work/train/$room-$s" "$room" "$s" "$number" "$frames"
    training+=("$work/train/$room-$s")
  done
  for k in 50 51; do
    s=$((seed * 100 + k))
    queue_render "$work/validation/$room-$s" "$room" "$s" "$number" "$validation_frames"
    validation+=("$work/validation/$room-$s")
  done
done
finish_renders

start=$(date +%s)
length=(--steps "$steps")
if [ -n "$epochs" ]; then length=(--epochs "$epochs"); fi
"$trainer" train --seed "$seed" "${length[@]}" --threads "$threads" --out "$work/model" "${training[@]}"
echo "trained in $(($(date +%s) - start)) s on $threads threads" | tee "$work/model/time.txt" >&2
"$bench" "$work/model/blue_toy_car.tflite" "${validation[@]}" | tee "$work/model/bench.txt"

if [ "$mode" != "--synthetic" ]; then
  mkdir -p assets/models
  cp "$work/model/blue_toy_car.tflite" "$work/model/blue_toy_car_labels.txt" assets/models/
  echo "wrote assets/models/blue_toy_car.tflite and its label map; figures in $work/model/bench.txt" >&2
fi
