#!/usr/bin/env bash
# Measures how much of one core the window host uses while the shell has nothing to do: an
# idle desktop, a script that sleeps, a script that polls inkey$ in a loop, the screensaver
# (started after 3 idle seconds, drawing its 20,000 points a second), and an idle desktop
# under --watch with 5,000 files in gfx. Each runs dovrin under Xvfb on a copy of the sample
# drive and counts its CPU time over 10 s, after the boot is over. A measurement, not a test:
# it prints the five shares.
#   bench/idle_cpu.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/dovrin
[ -x "$program" ] || { echo "no $program: build first (make build)"; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/install-deps)"; exit 1; }

settle_seconds=12   # the boot's own waits end after about 9 s
measure_seconds=10
ticks=$(getconf CLK_TCK)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# CPU ticks (user and system) the process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME BOOT_SCRIPT [IDLE_MINUTES] [GFX_FILES]: with GFX_FILES, that many small files
# are added to gfx and the shell runs under --watch.
measure() {
    local name=$1 boot=$2 idle_minutes=${3:-} gfx_files=${4:-}
    local drive=$scratch/$name
    cp -R examples/drive "$drive"
    mkdir -p "$drive/tmp"
    printf '%b' "$boot" > "$drive/desk/BOOT.BAS"
    if [ -n "$idle_minutes" ]; then
        # Line 16 of the sample dovrin.ini holds the idle minutes before the screensaver.
        sed -i "16s/.*/$idle_minutes/" "$drive/dovrin.ini"
    fi
    local options=(--drive "$drive")
    if [ -n "$gfx_files" ]; then
        mkdir -p "$drive/gfx"
        for n in $(seq "$gfx_files"); do printf 'x' > "$drive/gfx/F$n.BMP"; done
        options+=(--watch)
    fi
    SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy \
        xvfb-run -a "$program" "${options[@]}" >/dev/null 2>&1 &
    local runner=$!
    local pid=""
    for _ in $(seq 100); do
        pid=$(pgrep -P "$runner" -x dovrin || true)
        [ -z "$pid" ] && pid=$(pgrep -f "^$program ${options[*]}\$" || true)
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "$name: dovrin did not start"; kill "$runner"; return; }
    sleep "$settle_seconds"
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$measure_seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    awk -v name="$name" -v used=$((after - before)) -v hz="$ticks" -v s="$measure_seconds" \
        'BEGIN { printf "%-16s %5.2f%% of one core\n", name, 100 * used / hz / s }'
}

measure "idle desktop" "' Vyro_file boot\r\nend\r\n"
measure "sleeping script" "' Vyro_file boot\r\nidle\r\nsleep 5\r\ngoto idle\r\n"
measure "inkey\$ loop" "' Vyro_file boot\r\ndim k\$\r\npoll\r\ninkey\$ k\$\r\ngoto poll\r\n"
measure "screensaver" "' Vyro_file boot\r\nend\r\n" 0.05
measure "watch 5000 gfx" "' Vyro_file boot\r\nend\r\n" "" 5000
