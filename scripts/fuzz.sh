#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for SECONDS (default 20)
# over its committed seeds in fuzz/corpus/<target>/. New inputs the fuzzer finds go to
# build/fuzz/work/<target>/, never into the committed corpus; a crash, leak, sanitizer report
# or hang is kept in build/fuzz/artifacts/ and fails the run.
#   scripts/fuzz.sh            # CI: 20 s per target
#   scripts/fuzz.sh 3600       # an hour per target
#   scripts/fuzz.sh 600 PrefDatabaseFuzz   # only the named targets
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ScriptParserFuzz OptionsParserFuzz ColorParserFuzz AssetLoaderFuzz PrefDatabaseFuzz
           JsonEscapeFuzz ScoreFileFuzz ReplayReaderFuzz ServerRequestFuzz)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# The target that goes through a file (the preference database) writes it in a scratch
# folder; where a private tmpfs can be mounted (root), it lives there, so fsync costs nothing
# and the fuzzer runs a hundred times faster. The mount vanishes with the process.
scratch="$PWD/build/fuzz/scratch"
mkdir -p "$scratch"
in_scratch() {
  if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    unshare --mount --propagation private sh -c \
      'mount -t tmpfs -o size=512m duohop-fuzz "$0" && TMPDIR="$0" exec "$@"' "$scratch" "$@"
  else
    TMPDIR="$scratch" "$@"
  fi
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
  work="build/fuzz/work/$t"
  artifacts="build/fuzz/artifacts/$t/"
  mkdir -p "$work" "$artifacts"
  log="build/fuzz/$t.log"
  echo "== fuzz $t for ${seconds}s"
  if in_scratch "build/fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | tr '\n' ' '
    echo
  else
    echo "!! $t found a problem; the input is in $artifacts"
    tail -n 40 "$log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: no findings"
