#!/usr/bin/env bash
# The end states of a table of seeded headless runs, one hash a line: run it with the build
# before a change and the build after it, and compare the two outputs. A change that is only
# meant to make the game faster must leave every line as it was.
#
#   scripts/state_table.sh build/release/duohop /tmp/before > before.txt
#   scripts/state_table.sh build/release/duohop /tmp/after  > after.txt && diff before.txt after.txt
#
# Five built-in players (perfect, novice, skilled, human, first-time) on three seeds for 240 s
# each, an idle run, and a three-run report of the skilled player. OUTDIR receives the dumps.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 DUOHOP OUTDIR" >&2; exit 2; }
bin=$1
out=$2
mkdir -p "$out"
for mode in perfect novice skilled human first-time; do
  pids=()
  for seed in 1 7 42; do
    "$bin" --headless --autoplay="$mode" --seed "$seed" --seconds 240 \
      --dump "$out/$mode-$seed.json" >/dev/null &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
done
"$bin" --headless --seconds 20 --dump "$out/idle.json" >/dev/null
"$bin" --headless --autoplay=skilled --runs 3 --seed 5 --run-seconds 120 >"$out/runs.txt"
cd "$out"
sha256sum -- *.json runs.txt
