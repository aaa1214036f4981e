#!/usr/bin/env bash
# Sets up, builds (release) and runs every test suite, the windowed smoke test under Xvfb included.
# JOBS (default: the number of cores) sets how many compilers and tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/setup.sh
cmake --preset "$preset"
jobs="${JOBS:-$(nproc)}"
cmake --build --preset "$preset" -j "$jobs"
# Tests write only inside their own temporary folders: they run with an empty HOME of their
# own (and no XDG data folder), and anything that lands there fails the run.
home="$(mktemp -d "${TMPDIR:-/tmp}/duohop-test-home-XXXXXX")"
trap 'rm -rf "$home"' EXIT
tests=(env HOME="$home" XDG_DATA_HOME= XDG_CACHE_HOME="$home/.cache-allowed"
       ctest --test-dir "build/$preset" --output-on-failure -j "$jobs")
# The windowed smoke test needs a display: give it a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x2048x24" "${tests[@]}"
else
  "${tests[@]}"
fi
# Caches (Mesa keeps compiled shaders) are not progress; everything else is a test's fault.
written="$(cd "$home" && find . -mindepth 1 -not -path './.cache-allowed*' | head -n 20)"
if [ -n "$written" ]; then
  echo "test: tests wrote into HOME:" >&2
  echo "$written" >&2
  exit 1
fi
