#!/usr/bin/env bash
# Sanitizer soak: the built-in players under ASan + UBSan (the asan preset), SECONDS of game
# time each (default 3600, one hour): the perfect player in one run, the human-like player
# run after run, and the novice, who falls sooner, run after run on a preference file of its
# own (every game over saves). Any sanitizer report, leak or stuck run fails it.
#   scripts/soak.sh            # CI: an hour each (under a minute of wall time in all)
#   scripts/soak.sh 360000     # a hundred hours each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)" --target duohop
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/duohop-soak-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

echo "== soak: perfect player, ${seconds} s of game time in one run"
build/asan/duohop --headless --autoplay=perfect --run-seconds "$seconds" --seed 11 | tail -n 1
# The human-like player's runs last about two minutes of game time, the novice's one.
echo "== soak: human-like player, $(( (seconds + 99) / 100 )) runs of up to 600 s"
build/asan/duohop --headless --autoplay=human --runs $(( (seconds + 99) / 100 )) \
  --run-seconds 600 --seed 21 | tail -n 1
echo "== soak: novice player, $(( (seconds + 59) / 60 )) runs saving to a preference file"
build/asan/duohop --headless --autoplay=novice --runs $(( (seconds + 59) / 60 )) \
  --run-seconds 600 --seed 31 --prefs "$tmp/prefs.db" | tail -n 1
