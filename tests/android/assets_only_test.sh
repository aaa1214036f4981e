#!/usr/bin/env bash
# The Android build's asset step as its Gradle task runs it: this project configured with
# DUOHOP_ASSETS_ONLY=ON for the building machine, then only the assets built. The assets it
# makes (what the APK packs) must be the desktop build's, byte for byte.
#   assets_only_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/duohop-assets-only-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "assets_only_test: $*" >&2; exit 1; }

cmake -S "$src" -B "$scratch/build" -DDUOHOP_ASSETS_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
  >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; fail "configure failed"; }
cmake --build "$scratch/build" --target duohop_assets -j 2 >"$scratch/build.log" 2>&1 ||
  { tail -n 40 "$scratch/build.log" >&2; fail "the assets did not build"; }
diff -r -x .stamp "$build/assets" "$scratch/build/assets" >&2 ||
  fail "the assets-only build's assets differ from the desktop build's"
echo "assets_only_test: ok"
