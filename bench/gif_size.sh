#!/usr/bin/env bash
# Measures GIF recordings: the size of 3 s of the screensaver (the target is at most 3 MB)
# and, with Pillow, each recording's frames, its shortest frame and its length. The headless
# host records the screensaver from virtual second 20 to 23 with a picture every hundredth;
# under Xvfb (with xdotool) the window host records 3 s of the screensaver and 3 s of BOUNCE
# with Shift+F12, as a user would. A measurement, not a test: it prints one line a recording.
#   bench/gif_size.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[ -x "$build/dovrin-headless" ] || { echo "no $build/dovrin-headless: build first (make build)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import PIL' 2>/dev/null; then python=$candidate; break; fi
done

# describe NAME FILE: its size and, with Pillow, its frames.
describe() {
    local name=$1 file=$2
    local frames=""
    if [ -n "$python" ]; then
        frames=$("$python" - "$file" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
delays = []
for index in range(image.n_frames):
    image.seek(index)
    delays.append(image.info.get("duration", 0) / 1000)
print(f", {len(delays)} frames, the shortest {min(delays):.2f} s, {sum(delays):.2f} s in all")
PY
)
    fi
    echo "$name: $(stat -c %s "$file") bytes$frames"
}

# A copy of the sample drive whose screensaver starts after 3 idle seconds (line 16 of its
# dovrin.ini holds the idle minutes).
cp -R "$build/sample-drive" "$scratch/drive"
sed -i '16s/.*/0.05/' "$scratch/drive/dovrin.ini"
(cd "$scratch" && "$build/dovrin-headless" --drive drive --max-time 23 --gif screensaver.gif \
    --gif-interval 0.01 --gif-from 20 >/dev/null 2>&1 || true)
describe "headless, 3 s of the screensaver" "$scratch/screensaver.gif"

if [ ! -x "$build/dovrin" ] || ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "(the window host's recordings need $build/dovrin, xvfb-run and xdotool)"
    exit 0
fi
# record NAME SETTLE [CLICK_X CLICK_Y]: the window host on a fresh copy of the drive; after
# SETTLE seconds (and a click, if given, and a second more) Shift+F12, 3 s, Shift+F12.
cat >"$scratch/record.sh" <<'SH'
#!/usr/bin/env bash
set -u
program=$1 drive=$2 settle=$3 x=${4:-} y=${5:-}
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "$program" --drive "$drive" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
if [ -n "$x" ]; then
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 1
fi
xdotool key --window "$window" shift+F12
sleep 3
xdotool key --window "$window" shift+F12
sleep 1
kill "$pid"
wait "$pid" 2>/dev/null
SH
chmod +x "$scratch/record.sh"
record() {
    local name=$1
    shift
    rm -rf "$scratch/$name" && mkdir -p "$scratch/$name" && cp -R "$scratch/drive" "$scratch/$name/drive"
    (cd "$scratch/$name" && xvfb-run -a "$scratch/record.sh" "$build/dovrin" drive "$@")
    local file
    file=$(ls "$scratch/$name"/dovrin-*.gif 2>/dev/null | head -1)
    if [ -n "$file" ]; then describe "window host, $name" "$file"; else echo "window host, $name: no recording"; fi
}
record "3 s of the screensaver" 20
record "3 s of BOUNCE" 10 45 135
