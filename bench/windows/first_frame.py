#!/usr/bin/env python3
"""Figures for the Windows build: the zip's size, and the time from starting the
program to its first full frame (the skin drawn and steady) under Wine on Xvfb,
against the Linux program on the same machine and issue. Each run is timed whole.

usage: first_frame.py --zip ZIP --native PROGRAM --issue DIR --cache DIR [--runs N]
"""
import argparse
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "windows"))
import windows_test as wt  # noqa: E402


def first_full_frame(display, start):
    """Seconds from start until the frame is drawn and unchanged for 0.5 s."""
    frame = display.shown()
    t = time.monotonic()
    while True:
        time.sleep(0.1)
        f = display.frame()
        if f.same(frame):
            if time.monotonic() - t >= 0.5:
                return t - start
        else:
            frame, t = f, time.monotonic()


RABBIT = (40, 650)


def end(display, proc):
    """Ends the program as its reader does, by the rabbit (a signal does not reach a
    Windows program under Wine), and waits for it to be gone."""
    display.xdo("mousemove", *RABBIT)
    time.sleep(0.5)
    display.xdo("click", 1)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        wt.stop(proc)
    time.sleep(1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--zip", required=True)
    p.add_argument("--native", required=True)
    p.add_argument("--issue", required=True)
    p.add_argument("--cache", required=True)
    p.add_argument("--runs", type=int, default=3)
    a = p.parse_args()
    print("zip: %s, %.2f MB" % (os.path.basename(a.zip), os.path.getsize(a.zip) / 1e6))
    work = tempfile.mkdtemp(prefix="fernwick-bench-")
    with zipfile.ZipFile(a.zip) as z:
        z.extractall(work)
    folder = glob.glob(os.path.join(work, "fernwick-*-windows-x64"))[0]
    for name in ("fernwick.exe", "fernwick-check.exe"):
        print("%s: %.2f MB" % (name, os.path.getsize(os.path.join(folder, name)) / 1e6))
    times = {"wine": [], "linux": []}
    display = wt.Display("1280x1024")
    wine = wt.Wine(a.cache, display)
    # wineserver kept running, as on a desktop where Windows is already up.
    server = subprocess.Popen(["/usr/lib/wine/wineserver", "-f", "-p"], env=wine.env)
    try:
        for _ in range(a.runs):
            start = time.monotonic()
            proc = wine.start(os.path.join(folder, "fernwick.exe"), "--window", SDL_AUDIODRIVER="dummy")
            times["wine"].append(first_full_frame(display, start))
            end(display, proc)
            start = time.monotonic()
            proc = subprocess.Popen([a.native, "--window", a.issue], env=dict(display.env, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0"),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times["linux"].append(first_full_frame(display, start))
            end(display, proc)
    finally:
        server.terminate()
        wine.close()
        display.close()
    for side, ts in times.items():
        print("%-5s start to first full frame: median %.2f s (runs: %s)"
              % (side, statistics.median(ts), ", ".join("%.2f" % t for t in ts)))


if __name__ == "__main__":
    main()
