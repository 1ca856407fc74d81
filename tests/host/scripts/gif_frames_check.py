#!/usr/bin/env python3
"""Reads a recorded GIF with Pillow, an independent decoder, and checks it against the headless
host's PNG dumps of the same run, one a hundredth of a second (DUMPS/NNNN.png at NNNN
hundredths):

- every frame lasts at least 2 hundredths and the frames add up to LENGTH hundredths (one more
  at most);
- each frame, composited as a viewer shows it, is the screen of the last hundredth it is on;
- at every dumped hundredth the recording shows the screen of that hundredth or of the next
  (a picture replaced within 2 hundredths gives its time to the one after it).

    gif_frames_check.py RECORDING.gif DUMPS LENGTH
Prints what differs and exits 1, or prints a summary and exits 0."""
import os
import sys

from PIL import Image


def frames(path):
    image = Image.open(path)
    start = 0
    for index in range(image.n_frames):
        image.seek(index)
        hundredths = round(image.info.get("duration", 0) / 10)
        yield start, hundredths, image.convert("RGB").tobytes(), image.size
        start += hundredths


def main():
    path, dumps, length = sys.argv[1], sys.argv[2], int(sys.argv[3])
    screens = {}
    size = None
    for name in os.listdir(dumps):
        if name.endswith(".png"):
            with Image.open(os.path.join(dumps, name)) as screen:
                size = screen.size
                screens[int(name[:-4])] = screen.convert("RGB").tobytes()
    faults = []
    shown = {}  # hundredth -> picture
    total = 0
    count = 0
    for start, delay, picture, gif_size in frames(path):
        count += 1
        total += delay
        if gif_size != size:
            faults.append(f"the recording is {gif_size}, the dumps {size}")
            break
        if delay < 2:
            faults.append(f"the frame at {start} lasts {delay} hundredths")
        last = min(start + delay, length) - 1
        if last in screens and picture != screens[last]:
            faults.append(f"the frame at {start} is not the screen at {last}")
        for hundredth in range(start, start + delay):
            shown[hundredth] = picture
    if not length <= total <= length + 1:
        faults.append(f"the frames last {total} hundredths, the recording {length}")
    for hundredth, screen in sorted(screens.items()):
        if shown.get(hundredth) not in (screen, screens.get(hundredth + 1)):
            faults.append(f"at {hundredth} the recording shows another screen")
    if faults:
        print("\n".join(faults[:20]))
        return 1
    print(f"{count} frames, {total} hundredths, {len(screens)} screens compared")
    return 0


if __name__ == "__main__":
    sys.exit(main())
