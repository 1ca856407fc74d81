#!/usr/bin/env python3
"""Measures the wall-clock start-up of the headless host up to "system": the sample drive (its
configuration, wallpaper, icons and desk files) with a boot script of two lines, the marker and
"system". Each round runs every program once, one after another (so a slow moment of the shared
machine falls on all of them); the figure is the median over the rounds, with the lowest and
highest. A measurement, not a test.

usage: bench/startup_wall.py --headless PROGRAM --drive SAMPLE_DRIVE [--rounds 15]
                             [--compare OTHER_PROGRAM] [--peers]
--compare adds another build's headless host ("before"); --peers adds the start-up of Lua 5.4
and yabasic running an empty script, for scale.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def wall_seconds(command, cwd):
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = child.wait()
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"startup_wall: {' '.join(map(str, command))} ended with {status}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description="Start-up to system, wall clock")
    parser.add_argument("--headless", required=True, type=Path)
    parser.add_argument("--drive", required=True, type=Path, help="the sample drive")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--compare", type=Path, help="another build's headless host")
    parser.add_argument("--peers", action="store_true", help="Lua 5.4 and yabasic too")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="dovrin-startup-") as work:
        work = Path(work)
        drive = work / "drive"
        shutil.copytree(arguments.drive, drive)
        (drive / "desk" / "BOOT.BAS").write_text("' Vyro_file boot\nsystem\n")
        empty = work / "empty"
        empty.write_text("\n")
        programs = {"dovrin": arguments.headless.resolve()}
        if arguments.compare:
            programs["before"] = arguments.compare.resolve()
        commands = {name: [program, "--drive", drive, "--max-time", "60"]
                    for name, program in programs.items()}
        if arguments.peers:
            for peer in ("lua5.4", "yabasic"):
                if shutil.which(peer):
                    commands[peer] = [peer, empty]
        for command in commands.values():  # once each, so that the files are in the cache
            wall_seconds(command, work)
        times = {name: [] for name in commands}
        for _ in range(arguments.rounds):
            for name, command in commands.items():
                times[name].append(wall_seconds(command, work))

    print(f"Start-up to system, wall clock, {arguments.rounds} interleaved rounds:")
    for name, seconds in times.items():
        print(f"  {name:8} median {statistics.median(seconds) * 1000:6.2f} ms "
              f"(all {min(seconds) * 1000:.2f}-{max(seconds) * 1000:.2f} ms)")


if __name__ == "__main__":
    main()
