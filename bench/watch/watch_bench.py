#!/usr/bin/env python3
"""Live view (--watch) benchmark on the real program under a private Xvfb.

1. Latency, from the writer's close of its last file to the first frame presented after
   the refresh (from the program's FERNWICK_WATCH_TRACE lines, which use the same
   monotonic clock as this script), for three ways of saving the start page while it is
   shown, each N times:
   - in place: the file opened, truncated, written and closed;
   - save-to-temp-and-rename: a new version written beside it, closed, renamed over it;
   - a 200-file copy: 199 pictures copied into a category, then the start page, one file
     after another as cp does.
   Against them: a fresh load of the same page, timed from a press on INFO (which loads
   the page afresh) to the next frame. Target: median within 150 ms of the close.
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


def write_file(path, data):
    """Writes and closes path; returns the monotonic time of the close."""
    with open(path, "wb") as f:
        f.write(data)
    return time.monotonic()


def save_in_place(folder, page, data):
    return write_file(page, data)


def save_by_rename(folder, page, data):
    closed = write_file(page + ".new", data)
    os.rename(page + ".new", page)
    return closed


def copy_200(folder, page, data, counter=[0]):
    counter[0] += 1
    target = os.path.join(folder, "MAG", "HIRES", f"COPY{counter[0]}")
    os.makedirs(target)
    picture = open(os.path.join(folder, "MAG", "HIRES", "PIXELS", "lake-small.bmp"), "rb").read()
    for i in range(199):
        write_file(os.path.join(target, f"p{i:03}.bmp"), picture)
    return write_file(page, data)


SAVES = [("in place", save_in_place), ("temp + rename", save_by_rename),
         ("200-file copy", copy_200)]


def latency(folder, changes):
    prog = Program(folder, ["--window", "--watch", folder], trace=True)
    page = os.path.join(folder, "tidewell.png")
    versions = [open(page, "rb").read(),
                open(os.path.join(folder, "MAG", "ASCII", "LOGOS", "blocks.png"), "rb").read()]
    fresh = []
    follow = {name: [] for name, _ in SAVES}
    try:
        for n in range(changes):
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

            for k, (name, save) in enumerate(SAVES):
                prog.drain()
                closed = save(folder, page, versions[(n * len(SAVES) + k + 1) % 2])
                line = prog.wait_for(lambda l: "presented" in l and "after refresh" in l)
                follow[name].append(presented_ms(line) - closed * 1000)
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
        print(f"page shown: tidewell.png, {a.changes} changes of each kind")
        print(f"  fresh load (press on INFO to frame):  median {statistics.median(fresh):6.1f} ms,"
              f" max {max(fresh):6.1f} ms")
        for name, times in follow.items():
            median = statistics.median(times)
            print(f"  {name + ', last close to frame:':37} median {median:6.1f} ms,"
                  f" max {max(times):6.1f} ms  (target median <= 150 ms:"
                  f" {'met' if median <= 150 else 'NOT met'})")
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
