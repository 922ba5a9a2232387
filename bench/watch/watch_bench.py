#!/usr/bin/env python3
"""Live view (--watch) benchmark on the real program under a private Xvfb.

1. Latency: the start page is shown; a new version of it is written beside it and
   renamed over it, 20 times. For each, the time from the rename to the first frame
   presented after the refresh (from the program's FERNWICK_WATCH_TRACE lines, which
   use the same monotonic clock as this script). Against it: a fresh load of the same
   page, timed from a press on INFO (which loads the page afresh) to the next frame,
   the same 20 times. Target: median latency <= 1.2 x fresh load + 250 ms (the settle).
2. Idle CPU: the program with and without --watch, each left alone for the same span,
   CPU time from /proc (the whole process and its UI thread).

Usage: watch_bench.py --program DIR [--changes 20] [--idle 60]
"""

import argparse
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

INFO = (585 + 53, 108 + 17)
REST = (120, 400)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


class Program:
    def __init__(self, folder, args, trace):
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", DBUS_SESSION_BUS_ADDRESS="disabled:")
        if trace:
            env["FERNWICK_WATCH_TRACE"] = "1"
        self.lines = queue.Queue()
        self.proc = subprocess.Popen([os.path.join(folder, "fernwick"), *args], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True)
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Fernwick 2005$"], capture_output=True, text=True)
            if found.stdout.strip():
                break
            if self.proc.poll() is not None:
                sys.exit("the program ended at start")
            time.sleep(0.1)
        else:
            sys.exit("no window appeared")
        xdotool("mousemove", *map(str, REST))
        time.sleep(2)  # start-up settles: the first module loads, the first frames go up

    def _read(self):
        for line in self.proc.stderr:
            self.lines.put((line.strip(), time.monotonic()))

    def drain(self):
        while not self.lines.empty():
            self.lines.get_nowait()

    def wait_for(self, predicate, limit=30):
        deadline = time.monotonic() + limit
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("the program did not answer in time")
            line, _ = self.lines.get(timeout=left)
            if predicate(line):
                return line

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def cpu_ticks(self, thread=None):
        path = f"/proc/{self.proc.pid}/" + (f"task/{thread}/stat" if thread else "stat")
        fields = open(path).read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])


def presented_ms(line):
    return int(line.split()[3])


def latency(folder, changes):
    prog = Program(folder, ["--window", "--watch", folder], trace=True)
    page = os.path.join(folder, "tidewell.png")
    fresh, follow = [], []
    try:
        for _ in range(changes):
            # Fresh: INFO loads the start page again from its file.
            xdotool("mousemove", *map(str, INFO))
            time.sleep(0.3)
            prog.drain()
            start = time.monotonic()
            xdotool("click", "1")
            line = prog.wait_for(lambda l: "presented" in l)
            fresh.append(presented_ms(line) - start * 1000)
            xdotool("mousemove", *map(str, REST))
            time.sleep(0.3)

            shutil.copyfile(page, page + ".new")
            prog.drain()
            start = time.monotonic()
            os.rename(page + ".new", page)
            line = prog.wait_for(lambda l: "presented" in l and "after refresh" in l)
            follow.append(presented_ms(line) - start * 1000)
            time.sleep(0.3)
    finally:
        prog.stop()
    return fresh, follow


def idle(folder, seconds, watch):
    args = ["--window"] + (["--watch"] if watch else []) + [folder]
    prog = Program(folder, args, trace=False)
    try:
        whole, ui = prog.cpu_ticks(), prog.cpu_ticks(prog.proc.pid)
        time.sleep(seconds)
        whole, ui = prog.cpu_ticks() - whole, prog.cpu_ticks(prog.proc.pid) - ui
    finally:
        prog.stop()
    tick = os.sysconf("SC_CLK_TCK")
    return whole * 1000 // tick, ui * 1000 // tick


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the program folder (fernwick, MAG/)")
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("--idle", type=int, default=60)
    a = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"{tool} is not installed")
            return 77
    work = tempfile.mkdtemp(prefix="fernwick-watch-bench-")
    folder = os.path.join(work, "program")
    shutil.copytree(a.program, folder)
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(wfd,),
                            stderr=subprocess.DEVNULL)
    os.close(wfd)
    number = os.read(rfd, 64).decode().strip()
    os.environ["DISPLAY"] = ":" + number
    try:
        fresh, follow = latency(folder, a.changes)
        print(f"page shown: tidewell.png, {a.changes} changes")
        print(f"  fresh load (press on INFO to frame): median {statistics.median(fresh):.1f} ms,"
              f" max {max(fresh):.1f} ms")
        print(f"  rename to new frame:                  median {statistics.median(follow):.1f} ms,"
              f" max {max(follow):.1f} ms")
        target = 1.2 * statistics.median(fresh) + 250
        print(f"  target: median <= 1.2 x fresh + 250 ms = {target:.1f} ms:"
              f" {'met' if statistics.median(follow) <= target else 'NOT met'}")
        for watch in (False, True):
            whole, ui = idle(folder, a.idle, watch)
            print(f"idle {a.idle} s {'with' if watch else 'without'} --watch:"
                  f" {whole} ms CPU in all, {ui} ms on the UI thread")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
