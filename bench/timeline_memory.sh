#!/usr/bin/env bash
# Measures what long timelines cost dovrin-headless: the peak resident memory and the time of
# a run of 3 million "move" lines at one moment, of 1.5 million "move"s each followed by a
# short wait, of 800 "type" lines of 65,000 keys (52 MB), and of a million "png" lines of one
# file at one moment. Each runs on a small drive whose boot script loops, up to 100 virtual
# seconds. A measurement, not a test: it prints one line a timeline (GNU time's figures).
#   bench/timeline_memory.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$(realpath "$build/dovrin-headless")
[ -x "$program" ] || { echo "no $program: build first (make build)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian's time)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/drive/desk" "$scratch/drive/gfx" "$scratch/drive/tmp"
printf '%s\r\n' 12 0 0 WALL.BMP ICON.ICO 0 3 PROG.ICO 0 0 >"$scratch/drive/dovrin.ini"
printf '%s\r\n' "' Vyro_file" "newwin 0 10 10 Busy" "top" "goto top" \
    >"$scratch/drive/desk/BOOT.BAS"

cd "$scratch"
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "move %d %d\n", i % 640, i % 480 }' \
    >moves.timeline
awk 'BEGIN { for (i = 0; i < 1500000; i++) printf "move %d %d\nwait 0.001\n", i % 640, i % 480 }' \
    >moves-and-waits.timeline
keys=$(head -c 65000 /dev/zero | tr '\0' a)
for i in $(seq 800); do echo "type $keys"; done >types.timeline
awk 'BEGIN { for (i = 0; i < 1000000; i++) print "png shot.png" }' >pngs.timeline

for timeline in moves moves-and-waits types pngs; do
    /usr/bin/time -f "$timeline: peak %M KB, %e s, exit status %x" \
        "$program" --drive drive --events "$timeline.timeline" --max-time 100 \
        >/dev/null 2>"$timeline.err" || true
    tail -1 "$timeline.err"
done
