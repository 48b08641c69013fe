#!/usr/bin/env sh
# The winnability run: the player bot plays every level of the catalogue in simulated-car mode
# (no replays) and the figures become the table in docs/levels.md. Every level must be won within
# the pushes that table allows it (its "allowed" column, authored by hand and kept).
#
#   scripts/level-table.sh [WRECKROOM]          rewrites docs/levels.md
#   scripts/level-table.sh --check [WRECKROOM]  fails, with the difference, when it would change
#
# WRECKROOM defaults to build/default/src/app/wreckroom.
set -eu
cd "$(dirname "$0")/.."
check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
game="${1:-build/default/src/app/wreckroom}"
seed=1
table=docs/levels.md
scene=assets/scenes/Level_1.json

# The catalogue: the templates listed in "levels" on "AR Session Origin".
templates=$(awk '/"levels": \[/ { on = 1 } on { print } on && /\]/ { exit }' "$scene" |
  grep -o '"Level[0-9]*"' | tr -d '"')
count=$(printf '%s\n' "$templates" | grep -c .)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A level's bound of pushes: the "allowed" column of its row in the table as it stands.
allowed() {
  [ -f "$table" ] || return 0
  awk -F'|' -v level="$1" '$2 + 0 == level && $2 ~ /[0-9]/ { gsub(/ /, "", $4); if ($4 ~ /^[0-9]+$/) print $4; exit }' "$table"
}

echo "level-table: playing levels 1-$count in simulated-car mode (seed $seed)" >&2
start=$(date +%s)
# Progress as it comes, with the wall time at each level's end.
{
  "$game" --data-dir "$work/data" play --autoplay --levels "1-$count" --mode simulated --seed "$seed" \
    --no-replay --out "$work/run" 2>&1 >/dev/null || echo "$?" >"$work/status"
} | while IFS= read -r line; do
  printf '%s\n' "$line" >>"$work/progress"
  case "$line" in
    *" won with "* | *" not won with "*) echo "$line ($(($(date +%s) - start)) s)" >&2 ;;
  esac
done
status=$(cat "$work/status" 2>/dev/null || echo 0)
grep "stopped" "$work/progress" >&2 || true
echo "level-table: $(($(date +%s) - start)) s in all" >&2

summary="$work/run/summary.json"
[ -f "$summary" ] || {
  echo "level-table: no summary.json was written" >&2
  cat "$work/progress" >&2
  exit 1
}

# summary.json as rows "level won pushes score stars game_seconds".
awk '
  /"level":/ { gsub(/[ ,]/, ""); split($0, kv, ":"); level = kv[2] }
  /"won":/ { won = ($0 ~ /true/) ? "yes" : "no" }
  /"pushes":/ { gsub(/[ ,]/, ""); split($0, kv, ":"); pushes = kv[2] }
  /"score":/ { gsub(/[ ,]/, ""); split($0, kv, ":"); score = kv[2] }
  /"stars":/ { gsub(/[ ,]/, ""); split($0, kv, ":"); stars = kv[2] }
  /"game_seconds":/ { gsub(/[ ,]/, ""); split($0, kv, ":"); print level, won, pushes, score, stars, kv[2] }
' "$summary" >"$work/rows"

failures=""
{
  cat <<EOF
# Levels: the winnability run

Every level of the catalogue is won in simulated-car mode by the player bot (\`autoplay.md\`),
within the pushes the column "allowed" gives it (the game never lowers a level's tries, so they
cannot bound it). The figures are those of

    wreckroom play --autoplay --levels 1-$count --mode simulated --seed $seed --no-replay

and this file is written by \`scripts/level-table.sh\`; the heavy test \`levels_table_is_current\`
runs it with \`--check\` and fails when a level is not won, takes more pushes than allowed, or any
figure differs. "allowed" is authored: a new level gets its row here (the other columns may be
"-") before the script is run. How a level is made winnable: \`content.md\`.

| level | template | allowed | pushes | score | stars | game seconds |
|---|---|---|---|---|---|---|
EOF
  n=0
  for template in $templates; do
    n=$((n + 1))
    bound=$(allowed "$n")
    row=$(awk -v level="$n" '$1 == level' "$work/rows")
    if [ -z "$row" ]; then
      echo "| $n | $template | ${bound:--} | - | - | - | - |"
      failures="$failures\nlevel $n ($template) was not played"
      continue
    fi
    set -- $row
    echo "| $n | $template | ${bound:--} | $3 | $4 | $5 | $6 |"
    if [ "$2" != yes ]; then
      failures="$failures\nlevel $n ($template) was not won ($3 pushes)"
    elif [ -z "$bound" ]; then
      failures="$failures\nlevel $n ($template) has no bound of pushes: give it one in the column \"allowed\" of $table"
    elif [ "$3" -gt "$bound" ]; then
      failures="$failures\nlevel $n ($template) took $3 pushes, more than the $bound allowed"
    fi
  done
} >"$work/levels.md"

if [ "$check" = true ]; then
  if ! diff -u "$table" "$work/levels.md" >&2; then
    echo "level-table: $table is not current; regenerate it with: scripts/level-table.sh" >&2
    status=1
  fi
else
  cp "$work/levels.md" "$table"
  echo "level-table: wrote $table" >&2
fi
if [ -n "$failures" ]; then
  printf "level-table: FAILED:$failures\n" >&2
  exit 1
fi
[ "$status" -eq 0 ] || exit 1
