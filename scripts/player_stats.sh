#!/usr/bin/env bash
# Plays 100 seeded runs of each human-like level of the built-in player (first-time, novice,
# human, skilled), prints the score distribution, how many runs ended before the first bars and
# how many got past them, and how the taps went in (scripts/player_check.sh) as Markdown tables,
# and draws docs/player-scores.png.
# Needs a release build and gnuplot (`scripts/setup.sh --docs` installs it). Takes a few minutes.
#   scripts/player_stats.sh [RUNS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-100}"
build="${2:-build/release}"
out="docs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

command -v gnuplot >/dev/null || { echo "player_stats: gnuplot is missing (scripts/setup.sh --docs)" >&2; exit 1; }
[ -x "$build/duohop" ] || { echo "player_stats: no $build/duohop; build first" >&2; exit 1; }

levels=(first-time novice human skilled)
echo "| level | runs | median | quartiles | ended before the first bar | past the first bars | lasted 60 s | survived 600 s |"
echo "|---|---|---|---|---|---|---|---|"
for i in "${!levels[@]}"; do
  level="${levels[$i]}"
  "$build/duohop" --headless --autoplay="$level" --runs "$runs" --seed 1 --run-seconds 600 \
    > "$work/$level.jsonl"
  # One score per line for the plot, x jittered around the level's column.
  sed -n 's/^{"run":\([0-9]*\),.*"score":\([0-9]*\),.*/\1 \2/p' "$work/$level.jsonl" |
    awk -v x="$i" '{ srand($1 * 7919 + x); print x + (rand() - 0.5) * 0.5, $2 }' > "$work/$level.dat"
  summary="$(tail -n 1 "$work/$level.jsonl")"
  field() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p" <<<"$summary" | awk '{ printf "%g", $1 }'; }
  # Score 0: neither ball reached its first bar; 4 or more: both went on past theirs.
  scores() { sed -n 's/^{"run":[0-9]*,.*"score":\([0-9]*\),.*/\1/p' "$work/$level.jsonl"; }
  share() { scores | awk -v c="$1" '{ n++; if (c == "none" ? $1 == 0 : $1 >= 4) k++ } END { printf "%.0f", 100 * k / n }'; }
  printf '| `%s` | %s | %s | %s – %s | %s %% | %s %% | %s %% | %s %% |\n' "$level" "$(field runs)" \
    "$(field medianScore)" "$(field q1Score)" "$(field q3Score)" "$(share none)" "$(share past)" \
    "$(awk -v a="$(field lastedMinute)" -v n="$(field runs)" 'BEGIN { printf "%.0f", 100 * a / n }')" \
    "$(awk -v a="$(field survived)" -v n="$(field runs)" 'BEGIN { printf "%.0f", 100 * a / n }')"
  # Box of the quartiles and a bar at the median, drawn over the points.
  echo "$i $(field q1Score) $(field minScore) $(field maxScore) $(field q3Score) $(field medianScore)" \
    >> "$work/boxes.dat"
done

# How the taps went in, from the same runs, with the profiles' claims checked.
echo
scripts/player_check.sh "$runs" "$build" "$work"

mkdir -p "$out"
gnuplot <<GNUPLOT
set terminal pngcairo size 720,420 font "DejaVu Sans,11"
set output "$out/player-scores.png"
set title "Score of $runs seeded 600-second runs per level of the built-in player"
set ylabel "score"
set xrange [-0.6:3.6]
set yrange [0:*]
set xtics ("first-time" 0, "novice" 1, "human" 2, "skilled" 3)
set grid ytics
set key off
set boxwidth 0.55
set style fill transparent solid 0.25 noborder
plot "$work/boxes.dat" using 1:2:3:4:5 with candlesticks lc rgb "#202020" lw 1.5 whiskerbars 0.5, \
     "$work/boxes.dat" using 1:6:6:6:6 with candlesticks lc rgb "#202020" lw 3, \
     "$work/first-time.dat" using 1:2 with points pt 7 ps 0.5 lc rgb "#d09020", \
     "$work/novice.dat" using 1:2 with points pt 7 ps 0.5 lc rgb "#d04080", \
     "$work/human.dat" using 1:2 with points pt 7 ps 0.5 lc rgb "#3070d0", \
     "$work/skilled.dat" using 1:2 with points pt 7 ps 0.5 lc rgb "#20a070"
GNUPLOT
echo
echo "player_stats: wrote $out/player-scores.png" >&2
