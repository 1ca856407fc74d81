#!/usr/bin/env bash
# Times the window host drawing 100,000 circles: a boot script draws them and ends the shell,
# and the time of the same script drawing none is taken off, so the boot's own waits and the
# shutdown do not count. The web page's figure comes from bench/web_cpu.mjs.
#   bench/circles.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/dovrin
[ -x "$program" ] || { echo "no $program: build first (make build)"; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/install-deps)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Seconds the shell runs with a boot script that draws COUNT x 1000 circles.
run_seconds() {
    local drive=$scratch/drive$1
    cp -R "$build/sample-drive" "$drive"
    mkdir -p "$drive/tmp"
    printf '%b' "' Vyro_file boot\r\ndim i%%\r\ndim j%%\r\nnewwin 2 100 100 Busy\r\nlet j%% = 0\r\nouter\r\nif j%% = $1\r\ngoto done\r\nend_if\r\nlet i%% = 0\r\ninner\r\ncircle 160 100 40 14 0\r\nlet i%% inc 1\r\nif i%% < 1000\r\ngoto inner\r\nend_if\r\nlet j%% inc 1\r\ngoto outer\r\ndone\r\nsystem\r\n" \
        > "$drive/desk/BOOT.BAS"
    local start end
    start=$(date +%s.%N)
    SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy \
        xvfb-run -a "$program" --drive "$drive" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

none=$(run_seconds 0)
many=$(run_seconds 100)
printf '100,000 circles  %6.2f s\n' "$(echo "$many - $none" | bc -l)"
