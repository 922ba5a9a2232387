#!/usr/bin/env python3
"""The private folder is gone within a second, however fernwick or fernwick-check is ended.

One table: SIGKILL, SIGTERM and SIGINT, for the viewer and the checker, during the unpack
(the archive comes through a FIFO that is kept open, so the program waits in the middle of
it) and afterwards (the viewer with its window up under Xvfb; the checker while it checks
pages that take a while to decode). After each, the folder must be gone within a second of
the program's end, and nothing may be left where private folders are made.

usage: kill_table.py --check FERNWICK_CHECK --viewer FERNWICK --magazine MAGAZINE_DIR
"""
import argparse
import io
import os
import shutil
import signal
import struct
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import zlib

ISSUE_FILES = ["tidewell.png", "MAG/ASCII/LOGOS/fern.png", "MAG/HIRES/PIXELS/lake.png",
               "MAG/MUSIC/GROOVES/brasstacks.mod"]
DEADLINE = 60  # for what a loaded machine may take: a window to appear, an unpack to finish


def png(width, height):
    """A grey picture, quick to write and slow enough to decode."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = (b"\0" + bytes([0x80]) * width) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def tar_bytes(files):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w") as t:
        for name, data in files.items():
            info = tarfile.TarInfo("issue/" + name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    return out.getvalue()


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.01)
    return condition()


def private_folders(run):
    return [n for n in os.listdir(run) if n.startswith("fernwick-archive-")]


def holds(run, name, size):
    for folder in private_folders(run):
        path = os.path.join(run, folder, "issue", name)
        if os.path.isfile(path) and os.path.getsize(path) == size:
            return True
    return False


class Fifo:
    """An archive that arrives in part: the first bytes are written, the rest never."""

    def __init__(self, path, data):
        os.mkfifo(path)
        self.path, self.data = path, data
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.feed, daemon=True)
        self.thread.start()

    def feed(self):
        try:
            with open(self.path, "wb") as f:
                f.write(self.data)
                f.flush()
                self.done.wait()
        except (BrokenPipeError, OSError):
            pass

    def close(self):
        self.done.set()
        # A writer still waiting for a reader is let go by one.
        try:
            fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
            os.close(fd)
        except OSError:
            pass
        self.thread.join(5)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        byte = os.read(read, 1)
        if not byte:
            raise RuntimeError("Xvfb did not start")
        number += byte
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def window_up(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Fernwick"],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


def run_case(args, program, phase, sig, files, pages, display, scratch):
    sandbox = tempfile.mkdtemp(prefix="kill-", dir=scratch)
    run = os.path.join(sandbox, "run")
    os.mkdir(run, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=run, TMPDIR=run, SDL_AUDIODRIVER="dummy",
               DISPLAY=display, WAYLAND_DISPLAY="", XDG_CACHE_HOME=os.path.join(sandbox, "cache"))
    fifo = None
    if phase == "unpack":
        archive = os.path.join(sandbox, "issue.tar")
        whole = tar_bytes(files)
        # Up to the middle of the last file: the program has written the first and waits.
        fifo = Fifo(archive, whole[: len(whole) - len(files["MAG/MUSIC/GROOVES/brasstacks.mod"]) // 2])
        ready = lambda: holds(run, "tidewell.png", len(files["tidewell.png"]))
    else:
        archive = os.path.join(sandbox, "issue.tar")
        content = dict(files, **pages) if program == "checker" else files
        with open(archive, "wb") as f:
            f.write(tar_bytes(dict(content, **{"MAG/ASCII/LOGOS/zz-last.png": files["MAG/ASCII/LOGOS/fern.png"]})))
        if program == "viewer":
            ready = lambda: window_up(display)
        else:
            ready = lambda: holds(run, "MAG/ASCII/LOGOS/zz-last.png", len(files["MAG/ASCII/LOGOS/fern.png"]))
    command = [args.viewer, "--window", archive] if program == "viewer" else [args.check, archive]
    # A program started in the background by a shell has SIGINT ignored; a terminal's Ctrl-C
    # reaches one that does not, as here.
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    failures = []
    gone_after = None
    try:
        if not wait_for(lambda: ready() or process.poll() is not None, DEADLINE) or \
                process.poll() is not None:
            failures.append(f"never reached the moment to signal (exit {process.poll()})")
        else:
            process.send_signal(sig)
            if not wait_for(lambda: process.poll() is not None, DEADLINE):
                failures.append("did not end after the signal")
            ended = time.monotonic()
            if wait_for(lambda: not private_folders(run), 1.0):
                gone_after = time.monotonic() - ended
            else:
                failures.append(f"the private folder is still there a second later: {private_folders(run)}")
            if sig != signal.SIGKILL and phase != "window" and process.returncode != -sig:
                failures.append(f"exit {process.returncode}, not ended by the signal")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        if fifo:
            fifo.close()
        err = process.stderr.read().decode(errors="replace")
        process.stderr.close()
    # Whatever was left by a failure above goes before the next case, so one fault is
    # reported once.
    wait_for(lambda: not private_folders(run), 2.0)
    left = os.listdir(run)
    if left:
        failures.append(f"left in the folder private folders are made in: {left}")
    if failures and err.strip():
        failures.append("stderr: " + err.strip()[-400:])
    shutil.rmtree(sandbox, ignore_errors=True)
    return failures, gone_after


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--magazine", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"no {tool} here: the kill table cannot run")
            return 1
    files = {n: open(os.path.join(args.magazine, n), "rb").read() for n in ISSUE_FILES}
    # Pages the checker decodes whole: long enough to keep it checking for a while.
    page = png(640, 20000)
    pages = {f"MAG/ASCII/LOGOS/page{i:02d}.png": page for i in range(12)}
    xvfb, display = start_xvfb()
    failed = 0
    worst = 0.0
    try:
        with tempfile.TemporaryDirectory(prefix="fw-kill-table-") as scratch:
            for program in ("viewer", "checker"):
                for phase in ("unpack", "window" if program == "viewer" else "check"):
                    for sig in (signal.SIGKILL, signal.SIGTERM, signal.SIGINT):
                        name = f"{program}, {sig.name} during the {phase}" if phase != "window" \
                            else f"{program}, {sig.name} with the window up"
                        failures, gone = run_case(args, program, phase, sig, files, pages, display, scratch)
                        # A program that ended by itself before it could be signalled tells
                        # nothing about the clean-up; on a loaded machine it is tried once more,
                        # and said.
                        if failures and failures[0].startswith("never reached the moment"):
                            print(f"again {name}: {failures[0]}")
                            failures, gone = run_case(args, program, phase, sig, files, pages, display,
                                                      scratch)
                        if gone is not None:
                            worst = max(worst, gone)
                        print(("FAIL " if failures else "ok   ") + name +
                              (f"  (gone {gone * 1000:.0f} ms after the end)" if gone is not None else ""))
                        for failure in failures:
                            print("     " + failure)
                        failed += bool(failures)
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(f"slowest removal: {worst * 1000:.0f} ms after the program's end")
    print(f"{failed} of the cases failed" if failed else "every case passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
