#!/usr/bin/env bash
# Checks that the human-like levels of the built-in player tap the way their profiles claim, as
# measured in real seeded runs of the game (not by timing anything): for each of novice, human
# and skilled it pools every tap of RUNS runs and prints a Markdown table of how they went in;
# it exits 1, naming the claim, when one does not hold. A check of distributions over thousands
# of taps, so the seeds decide the figures exactly and the bounds leave room only for them.
#   scripts/player_check.sh [RUNS] [BUILD_DIR] [PLAYED_DIR]
# PLAYED_DIR: read LEVEL.jsonl already played there (by scripts/player_stats.sh) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-30}"
build="${2:-build/release}"
played="${3:-}"
if [ -z "$played" ]; then
  [ -x "$build/duohop" ] || { echo "player_check: no $build/duohop; build first" >&2; exit 1; }
  work="$(mktemp -d "${TMPDIR:-/tmp}/duohop-player-check-XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi

echo "| level | taps | settled blind | glances per tap | reacted | reaction (ms) | anticipated: late by, SD (ms) | other hand within 200 ms: late by, SD (ms) |"
echo "|---|---|---|---|---|---|---|---|"
declare -A f
for level in novice human skilled; do
  if [ -n "$played" ]; then
    lines="$played/$level.jsonl"
  else
    lines="$work/$level.jsonl"
    "$build/duohop" --headless --autoplay="$level" --runs "$runs" --seed 1 --run-seconds 600 \
      > "$lines"
  fi
  read -r taps blind glances reacted reaction reactionSd timed late sd crowded crowdedLate \
    crowdedSd < <(awk -f scripts/lib/player_taps.awk "$lines")
  printf '| `%s` | %s | %s %% | %s | %s | %s ± %s | %s, %s | %s, %s |\n' "$level" "$taps" "$blind" \
    "$glances" "$reacted" "$reaction" "$reactionSd" "$late" "$sd" "$crowdedLate" "$crowdedSd"
  for k in taps blind glances reacted reaction sd crowded crowdedSd; do f[$level.$k]="${!k}"; done
done

failed=0
claim() {  # claim "what is claimed" awk-condition
  if awk "BEGIN { exit !($2) }"; then return; fi
  echo "player_check: does not hold: $1" >&2
  failed=1
}
for level in novice human skilled; do
  claim "$level taps: some timed by watching, some blind while the eyes are on the other ball" \
    "${f[$level.blind]} > 20 && ${f[$level.blind]} < 90"
  claim "$level looks across about once per tap (one pair of eyes)" \
    "${f[$level.glances]} >= 0.7 && ${f[$level.glances]} <= 1.6"
  claim "$level answers some needs it saw too late by reacting" "${f[$level.reacted]} >= 10"
  claim "$level spreads more when the other hand taps close by (${f[$level.crowdedSd]} vs ${f[$level.sd]} ms)" \
    "${f[$level.crowdedSd]} > ${f[$level.sd]}"
done
# A reaction goes in at the next frame (up to 17 ms later), and only the slower draws are too late
# to anticipate, so the taps that went in by reaction sit somewhat above the profile's mean.
claim "a typical player reacts in about 200-250 ms (${f[human.reaction]} ms, up to a frame and the slower draws more)" \
  "${f[human.reaction]} >= 200 && ${f[human.reaction]} <= 250 + 17 + 10"
claim "a typical player's taps spread by 30-60 ms (${f[human.sd]} ms)" \
  "${f[human.sd]} >= 30 && ${f[human.sd]} <= 60"
claim "reactions: novice slower than human, human slower than skilled" \
  "${f[novice.reaction]} > ${f[human.reaction]} && ${f[human.reaction]} > ${f[skilled.reaction]}"
claim "spread: novice wider than human, human wider than skilled" \
  "${f[novice.sd]} > ${f[human.sd]} && ${f[human.sd]} > ${f[skilled.sd]}"
exit "$failed"
