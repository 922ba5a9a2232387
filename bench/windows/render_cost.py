#!/usr/bin/env python3
"""The mixer's cost on Windows (under Wine) against Linux: the same libopenmpt and the
program's own mixer, rendering the same modules on one thread (fernwick-render-cost).

usage: render_cost.py [--linux PROGRAM] [--windows-build DIR] [--cache DIR] [MODULE...]
Builds the Windows program in scripts/windows.sh's build folder when it is missing.
The modules default to the sample issue's.
"""
import argparse
import glob
import os
import subprocess
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "windows"))
import windows_test as wt  # noqa: E402


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--linux", default=os.path.join(ROOT, "build", "bench", "bench", "windows",
                                                   "fernwick-render-cost"))
    p.add_argument("--windows-build", default=os.path.join(ROOT, "build", "windows"))
    p.add_argument("--cache", default=os.path.join(ROOT, "build", "windows-test"))
    p.add_argument("--seconds", type=int, default=20)
    p.add_argument("modules", nargs="*")
    a = p.parse_args()
    modules = a.modules or sorted(glob.glob(os.path.join(ROOT, "magazine", "MAG", "MUSIC", "*", "*")))
    exe = os.path.join(a.windows_build, "bench", "windows", "fernwick-render-cost.exe")
    subprocess.run(["cmake", "--build", a.windows_build, "--target", "fernwick-render-cost"], check=True,
                   stdout=subprocess.DEVNULL)
    if not os.path.exists(a.linux):
        subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "fernwick-render-cost"],
                       cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    display = wt.Display("1024x768")
    wine = wt.Wine(a.cache, display)
    try:
        print("Mixing cost, ms of one core per second of music (median of 5 runs of %d s)" % a.seconds)
        print("%-28s %10s %10s %7s" % ("module", "Linux", "Wine", "ratio"))
        for module in modules:
            linux = subprocess.run([a.linux, module, str(a.seconds)], capture_output=True, text=True,
                                   check=True).stdout
            ours = wine.run(exe, "Z:" + module.replace("/", "\\"), str(a.seconds)).stdout
            lin, win = float(linux.split()[0]), float(ours.split()[0])
            print("%-28s %10.2f %10.2f %7.2f" % (os.path.basename(module), lin, win, win / lin))
    finally:
        wine.close()
        display.close()


if __name__ == "__main__":
    main()
