#!/usr/bin/env bash
# Kills the game with SIGKILL during scripted game overs (at random moments and right after
# the preference journal appears) and checks the preference file after every kill; see
# tools/crashtrials/CrashTrials.cpp. Builds the release preset first.
#   scripts/crash-trials.sh            # CI: 500 trials (about a minute)
#   scripts/crash-trials.sh 10000      # the long form (about twenty minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
trials="${1:-500}"
seed="${2:-$RANDOM}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target duohop duohop_crashtrials
echo "== crash trials: $trials (seed $seed)"
build/release/tools/duohop_crashtrials --game build/release/duohop --trials "$trials" --seed "$seed"
