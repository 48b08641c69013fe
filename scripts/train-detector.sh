#!/usr/bin/env bash
# Regenerates the committed toy-car detector from a seed: renders training and validation data
# sets in every shipped room with the simulated room, trains, exports and quantises the model,
# measures it on the validation sets, and writes assets/models/blue_toy_car.tflite and
# assets/models/blue_toy_car_labels.txt.
#
#   scripts/train-detector.sh SEED              # the real run
#   scripts/train-detector.sh SEED --synthetic  # the same steps on synthetic data sets; leaves assets/ alone
#
# Settings (environment): FRAMES frames per data set (default 1500), SETS training sets per room
# (default 2; one validation set per room besides), EPOCHS (default 40), THREADS (default: all
# cores), WORK the folder for data sets and results (default build/detector-SEED), RENDER_OPTIONS
# further options of `wreckroom sim render` (the camera's realism effects, say). Training seeds
# are SEED * 100 + k, validation seeds SEED * 100 + 50 + k: never the same.
set -euo pipefail
cd "$(dirname "$0")/.."

seed="${1:-}"
mode="${2:-}"
if ! [[ "$seed" =~ ^[0-9]+$ ]] || { [ -n "$mode" ] && [ "$mode" != "--synthetic" ]; }; then
  echo "usage: scripts/train-detector.sh SEED [--synthetic]" >&2
  exit 2
fi
frames="${FRAMES:-1500}"
sets="${SETS:-2}"
epochs="${EPOCHS:-40}"
threads="${THREADS:-$(nproc)}"
work="${WORK:-build/detector-$seed}"
read -r -a render_options <<< "${RENDER_OPTIONS:-}"

./scripts/build.sh
wreckroom=build/default/src/app/wreckroom
trainer=build/default/src/training/wreckroom-train-detector
bench=build/default/bench/tracking/bench_detector

rooms=()
for f in assets/rooms/*.json; do rooms+=("$(basename "$f" .json)"); done

# render FOLDER ROOM SEED ROOM_NUMBER
render() {
  if [ -d "$1" ] && [ -f "$1/truth.jsonl" ]; then return; fi  # kept from an earlier run
  rm -rf "$1"
  if [ "$mode" = "--synthetic" ]; then
    # Synthetic sets know no rooms: each room's sets get seeds of their own.
    "$trainer" synthetic --seed "$(($3 + 100000 * $4))" --frames "$frames" --out "$1"
  else
    "$wreckroom" sim render --room "$2" --seed "$3" --frames "$frames" --out "$1" "${render_options[@]}"
  fi
}

training=() validation=()
number=0
for room in "${rooms[@]}"; do
  number=$((number + 1))
  for ((k = 0; k < sets; k++)); do
    s=$((seed * 100 + k))
    echo "rendering $room, seed $s (training)" >&2
    render "$work/train/$room-$s" "$room" "$s" "$number"
    training+=("$work/train/$room-$s")
  done
  s=$((seed * 100 + 50))
  echo "rendering $room, seed $s (validation)" >&2
  render "$work/validation/$room-$s" "$room" "$s" "$number"
  validation+=("$work/validation/$room-$s")
done

start=$(date +%s)
"$trainer" train --seed "$seed" --epochs "$epochs" --threads "$threads" --out "$work/model" "${training[@]}"
echo "trained in $(($(date +%s) - start)) s on $threads threads" | tee "$work/model/time.txt" >&2
"$bench" "$work/model/blue_toy_car.tflite" "${validation[@]}" | tee "$work/model/bench.txt"

if [ "$mode" != "--synthetic" ]; then
  mkdir -p assets/models
  cp "$work/model/blue_toy_car.tflite" "$work/model/blue_toy_car_labels.txt" assets/models/
  echo "wrote assets/models/blue_toy_car.tflite and its label map; figures in $work/model/bench.txt" >&2
fi
