#!/usr/bin/env bash
# Sets up, builds (release) and runs every test suite, the windowed smoke test under Xvfb included.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
# The windowed smoke test needs a display: give it a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x2048x24" ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)"
else
  ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)"
fi
