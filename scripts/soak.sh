#!/usr/bin/env bash
# Soak test: one long headless play of the demo game, its resident memory
# sampled while it runs.
#   scripts/soak.sh [minutes]        (default 60)
# The demo's play-through (tests/e2e/demo_playthrough.txt) is played over and
# over in one process, each pass followed by page clicks that finish whatever
# story is left, until the time is up; then the game is asked to quit
# (SIGTERM, which ends it as a confirmed close does). VmRSS is sampled every
# few seconds. The drift compares the mean of the last minute's samples with
# the mean of the second minute's (the first minute is warm-up; means, because
# a single sample moves by a few per cent as caches fill and empty); the
# highest sample is reported too. The run fails when the drift exceeds 1 %,
# when the engine reported an error, or when it did not end cleanly.
# ZEL=path/to/zel chooses the program (default: the release build, else the
# AddressSanitizer build, whose quarantine is switched off so that freed memory
# is reused as it would be).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
interval=${SOAK_INTERVAL:-5}
case "$minutes" in '' | *[!0-9]*) echo "usage: scripts/soak.sh [minutes]" >&2; exit 2 ;; esac
zel=${ZEL:-}
if [ -z "$zel" ]; then
  for c in build/release/zel build/asan/zel; do
    if [ -x "$c" ]; then zel=$c; break; fi
  done
fi
[ -n "$zel" ] && [ -x "$zel" ] || { echo "soak: no zel program (build it, or set ZEL)" >&2; exit 2; }
demo=$(dirname "$zel")/games/demo
[ -f "$demo/GameData/data0.pack" ] || { echo "soak: the demo is not packed beside $zel" >&2; exit 2; }

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$demo" "$work/demo"

# The input: the play-through, then 600 frames of clicks on the message
# window, again and again; more passes than the time allows at 2000 frames a
# second.
pass=2400
passes=$(( minutes * 60 * 2000 / pass + 2 ))
awk -v passes="$passes" -v pass="$pass" '
  BEGIN { n = 0 }
  /^[[:space:]]*(#|$)/ { next }
  { frame[n] = $1; $1 = ""; rest[n] = substr($0, 2); n++ }
  END {
    for (p = 0; p < passes; p++) {
      base = p * pass
      for (i = 0; i < n; i++) print base + frame[i], rest[i]
      for (f = 1900; f < pass; f += 50) print base + f, "click 640 300"
    }
  }' tests/e2e/demo_playthrough.txt > "$work/input.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=0:detect_leaks=0}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$zel" --headless --frames $(( passes * pass )) --step 20 --input "$work/input.txt" \
  --dump-vars "$work/dump.txt" "$work/demo" > "$work/out.txt" 2> "$work/err.txt" &
pid=$!

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; }
start=$(date +%s)
end=$(( start + minutes * 60 ))
samples=$work/samples.txt
: > "$samples"
echo "soak: $zel, $minutes min, VmRSS every ${interval} s"
while [ "$(date +%s)" -lt "$end" ]; do
  sleep "$interval"
  now=$(rss)
  if [ -z "$now" ]; then echo "soak: the game ended before the time was up" >&2; break; fi
  t=$(( $(date +%s) - start ))
  echo "$t $now" >> "$samples"
  printf 'soak: %5d s  VmRSS %d kB\n' "$t" "$now"
done

status=0
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  wait "$pid" || status=$?
else
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] && status=3  # ended early: not a soak
fi
pid=

loops=$(awk -F '\t' '$2 == "loops" { print $5 }' "$work/dump.txt" 2>/dev/null || true)
errors=$(grep -c '^\[ERROR\]' "$work/err.txt" || true)
echo "soak: stories finished: ${loops:-?}; errors reported: $errors; exit status $status"
fail=0
# The second minute's mean, the last minute's mean and the highest sample after the first minute.
read -r second last peak count < <(awk -v total="$(( minutes * 60 ))" '
  $1 >= 60 && $1 < 120 { s += $2; ns++ }
  $1 >= total - 60 && $1 >= 120 { l += $2; nl++ }
  $1 >= 60 && $2 > p { p = $2 }
  END { printf "%d %d %d %d\n", ns ? s / ns : 0, nl ? l / nl : 0, p, nl }' "$samples")
if [ "$second" -gt 0 ] && [ "$count" -gt 0 ]; then
  drift=$(awk -v b="$second" -v e="$last" 'BEGIN { printf "%.3f", (e - b) * 100 / b }')
  echo "soak: VmRSS mean of the second minute $second kB, of the last minute $last kB (highest $peak kB): drift $drift %"
  awk -v d="$drift" 'BEGIN { exit !(d > 1.0) }' && { echo "soak: FAIL: memory drift above 1 %" >&2; fail=1; }
else
  echo "soak: shorter than three minutes: no drift measured"
fi
if [ "$errors" -ne 0 ] || [ "$status" -ne 0 ]; then
  echo "soak: FAIL: the engine reported errors or did not end cleanly:" >&2
  grep -v '^$' "$work/err.txt" | tail -20 >&2 || true
  fail=1
fi
[ "$fail" -eq 0 ] && echo "soak: PASS"
exit "$fail"
