#!/usr/bin/env bash
# Sanitizer soak: the built-in player plays under ASan + UBSan (the asan preset) for
# SECONDS of game time (default 3600, one hour) in one run, then a human-like player for the
# same time over ten-minute runs; any sanitizer report or leak fails it.
#   scripts/soak.sh            # CI: an hour of game time each (a few minutes of wall time)
#   scripts/soak.sh 36000      # ten hours
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)" --target duohop
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
runs=$(( (seconds + 599) / 600 ))
echo "== soak: perfect player, ${seconds} s of game time in one run"
time build/asan/duohop --headless --autoplay=perfect --run-seconds "$seconds" --seed 11
echo "== soak: human-like player, $runs runs of up to 600 s"
time build/asan/duohop --headless --autoplay=human --runs "$runs" --run-seconds 600 --seed 21 | tail -n 1
