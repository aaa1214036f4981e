# Pools the "taps" figures of the built-in player's run lines (duohop --headless
# --autoplay=LEVEL --runs N) into one line: taps, blind share %, glances per tap, reacted taps
# with their mean and SD, anticipated taps alone and with the other hand close by, each with the
# mean and SD of how far after its aim it went in (all in ms). Means and SDs are pooled from each run's count, mean and SD.
function grab(key,    m) {
  if (match($0, "\"" key "\":[-0-9.]+")) return substr($0, RSTART + length(key) + 3, RLENGTH - length(key) - 3) + 0
  return 0
}
function pool(name, n, mean, sd) {
  N[name] += n; S[name] += n * mean; Q[name] += (n > 1 ? (n - 1) * sd * sd : 0) + n * mean * mean
}
function mean(name) { return N[name] ? S[name] / N[name] : 0 }
function sd(name,    m) {
  if (N[name] < 2) return 0
  m = mean(name); return sqrt((Q[name] - N[name] * m * m) / (N[name] - 1))
}
/^\{"run":/ && /"taps":/ {
  sub(/.*"taps":/, "")
  taps += grab("count"); blind += grab("blind"); glances += grab("glances")
  pool("reaction", grab("reacted"), grab("reactionMs"), grab("reactionSdMs"))
  pool("alone", grab("timed"), grab("timingMs"), grab("timingSdMs"))
  pool("crowded", grab("crowded"), grab("crowdedMs"), grab("crowdedSdMs"))
}
END {
  if (!taps) { print "no taps"; exit 1 }
  printf "%d %.0f %.2f %d %.0f %.0f %d %.0f %.0f %d %.0f %.0f\n", taps, 100 * blind / taps,
    glances / taps, N["reaction"], mean("reaction"), sd("reaction"), N["alone"], mean("alone"),
    sd("alone"), N["crowded"], mean("crowded"), sd("crowded")
}
