#!/usr/bin/env bash
# Measures the release engine from outside, as a player's desktop sees it:
# the demo's title in a 1280x720 window under Xvfb, five runs of the window
# probe (first picture, settled picture, idle CPU over 10 s, resident
# memory), and the medians of the five. Each run is followed by the floor:
# a program that does nothing but wake as the engine's frame timer on a
# still picture (5 a second) and the sound card's thread (a period of 2048
# frames) do. Waking alone costs that much on this machine, so the
# engine's idle figure cannot go below it.
#   scripts/probe-idle.sh [GAME]    (default: the bundled demo)
# ZEL_PROBE_SRC names the probe's source (default ../shared/tools/vnprobe.c
# beside the checkout); ZEL_PROBE_RUNS the number of runs (default 5).
# Needs xvfb, libx11-dev and libxext-dev (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
src=${ZEL_PROBE_SRC:-$root/../shared/tools/vnprobe.c}
runs=${ZEL_PROBE_RUNS:-5}
if [ ! -f "$src" ]; then
  echo "probe-idle: the probe's source is not at $src (set ZEL_PROBE_SRC)" >&2
  exit 2
fi
command -v xvfb-run >/dev/null || { echo "probe-idle: xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 2; }
scripts/build.sh release zel zel_demo >/dev/null
game=${1:-$root/build/release/games/demo}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
gcc -O2 -o "$scratch/vnprobe" "$src" -lX11 -lXext
gcc -O2 -pthread -o "$scratch/idle-floor" "$root/scripts/idle-floor.c"

for i in $(seq 1 "$runs"); do
  # A fresh player every run: no saves, settings or play count carried over.
  home="$scratch/home$i"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  line=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24 -br" \
    "$scratch/vnprobe" -p 10 -s 3000 -i 10 -T 60 -- "$root/build/release/zel" "$game" 2>/dev/null | grep '^RESULT' || true)
  floor=$("$scratch/idle-floor" 5 2048 10 | grep '^FLOOR' || true)
  echo "run $i: ${line:-no result} ${floor:-no floor}"
  echo "$line $floor" >>"$scratch/results"
done

median() {  # the field's median over the runs that gave it
  grep -o "$1=[-0-9.]*" "$scratch/results" | cut -d= -f2 | sort -g |
    awk '{v[NR]=$1} END {if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}
rss=$(median rss_kb)
echo "medians of $runs runs: first picture $(median nonblack_ms) ms, settled $(median settled_ms) ms," \
  "idle $(median idle_cpu_pct) % of a core, resident $(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}') MiB"
echo "floor (waking alone, 5 still frames and 21.5 sound periods a second): $(median floor_pct) % of a core"
