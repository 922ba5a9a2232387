#!/usr/bin/env python3
"""Unpacking an issue with Fernwick's archive layer against `bsdtar -xf`, and the time from
start to the first full frame for a zip against the same issue unpacked.

The issue is the sample issue plus generated pictures to make it about --size-mb: most of
them random bytes (as JPEG data is: nothing to compress), the rest noisy gradients that
compress to about a half. It is packed as zip (deflate, by bsdtar), 7z (LZMA2) and tar.xz.

Unpacking: each archive is unpacked --runs times by each side, alternating, into folders on
the same file system; the medians are compared. Ours is timed inside the process (open,
unpack, root choice; not the removal after), bsdtar's around its process.

First frame: fernwick --window on a private Xvfb, from the moment it is started until its
viewport shows the start page as a settled run shows it, read by polling screenshots (xwd,
a few tens of milliseconds apart). Also the time until its window is mapped.

usage: archive_bench.py --unpack fernwick-unpack-bench --program PROGRAM_FOLDER
                        [--size-mb 100] [--runs 5] [--work DIR]
"""
import argparse
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

VIEWPORT = (192, 184, 640, 473)


def make_issue(folder, magazine, size_mb):
    shutil.copytree(magazine, folder)
    generated = os.path.join(folder, "MAG", "HIRES", "GENERATED")
    os.makedirs(generated)
    mib = 1 << 20
    photos = size_mb * 70 // 100
    gradients = size_mb - photos - 2
    for i in range(photos):
        with open(os.path.join(generated, f"photo{i:03}.jpg"), "wb") as f:
            f.write(os.urandom(mib))
    row = bytes((x * 7) & 0xFF for x in range(3072))
    for i in range(max(gradients, 0)):
        picture = bytearray(row * (mib // len(row) + 1))[:mib]
        picture[i % 4::4] = os.urandom(len(picture[i % 4::4]))
        with open(os.path.join(generated, f"gradient{i:03}.bmp"), "wb") as f:
            f.write(picture)


def pack(work, source_parent, only_zip=False):
    archives = {}
    zip_path = os.path.join(work, "issue.zip")
    subprocess.run(["bsdtar", "--format", "zip", "-cf", zip_path, "-C", source_parent, "issue42"],
                   check=True)
    archives["zip"] = zip_path
    if only_zip:
        return archives
    if shutil.which("7z"):
        seven = os.path.join(work, "issue.7z")
        subprocess.run(["7z", "a", "-mmt=2", "-bd", "-bso0", seven, "issue42"], cwd=source_parent,
                       check=True)
        archives["7z"] = seven
    xz = os.path.join(work, "issue.tar.xz")
    subprocess.run(["bsdtar", "-cJf", xz, "--options", "xz:threads=2", "-C", source_parent,
                    "issue42"], check=True)
    archives["tar.xz"] = xz
    return archives


def time_ours(tool, archive, runtime):
    out = subprocess.run([tool, archive], env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                         capture_output=True, text=True, check=True).stdout
    return float(out.split()[-1])


def time_bsdtar(archive, target):
    os.mkdir(target)
    start = time.perf_counter()
    subprocess.run(["bsdtar", "-xf", archive, "-C", target], check=True)
    took = time.perf_counter() - start
    shutil.rmtree(target)
    return took


def unpack_bench(args, archives, work):
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    print("\nUnpacking (median of %d runs, after one warm-up run each)" % args.runs)
    print("%-8s %10s %12s %12s %7s" % ("archive", "size MB", "fernwick s", "bsdtar s", "ratio"))
    for kind, archive in archives.items():
        time_ours(args.unpack, archive, runtime)
        time_bsdtar(archive, os.path.join(work, "bsdtar-out"))
        ours, theirs = [], []
        for _ in range(args.runs):
            ours.append(time_ours(args.unpack, archive, runtime))
            theirs.append(time_bsdtar(archive, os.path.join(work, "bsdtar-out")))
        a, b = statistics.median(ours), statistics.median(theirs)
        print("%-8s %10.1f %12.3f %12.3f %7.3f" % (kind, os.path.getsize(archive) / 1e6, a, b, a / b))


def viewport_bytes(display):
    """The viewport's rows as raw bytes of an xwd screenshot, or None."""
    shot = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, DISPLAY=display),
                          capture_output=True)
    data = shot.stdout
    if len(data) < 100:
        return None
    fields = struct.unpack(">25I", data[:100])
    header, bits_per_pixel, bytes_per_line, ncolors = fields[0], fields[11], fields[12], fields[19]
    start = header + ncolors * 12
    step = bits_per_pixel // 8
    left, top, width, height = VIEWPORT
    rows = []
    for y in range(top, top + height):
        at = start + y * bytes_per_line + left * step
        rows.append(data[at:at + width * step])
    return b"".join(rows)


def window_shown(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Fernwick 2005$"],
                           env=dict(os.environ, DISPLAY=display), capture_output=True)
    return found.returncode == 0 and found.stdout.strip() != b""


def one_start(program, argument, display, runtime, reference):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime,
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    start = time.perf_counter()
    child = subprocess.Popen([program, "--window", argument], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    window = frame = None
    previous = None
    deadline = start + 60
    try:
        while time.perf_counter() < deadline:
            if window is None:
                if window_shown(display):
                    window = time.perf_counter() - start
                else:
                    time.sleep(0.005)
                continue
            shot = viewport_bytes(display)
            if reference is None:
                if shot is not None and shot == previous:
                    return window, None, shot
                previous = shot
            elif shot == reference:
                frame = time.perf_counter() - start
                break
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait(timeout=30)
    return window, frame, None


def frame_bench(args, issue_folder, zip_path, work):
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            print(f"\nFirst frame: skipped, no {tool}")
            return
    program = os.path.join(args.program, "fernwick")
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                              stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        got = os.read(read, 16)
        if not got:
            break
        number += got
    os.close(read)
    display = ":" + number.decode().strip()
    try:
        deadline = time.perf_counter() + 30
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                             capture_output=True).returncode != 0:
            if time.perf_counter() > deadline or server.poll() is not None:
                print(f"\nFirst frame: skipped, Xvfb on {display} takes no connections")
                return
            time.sleep(0.05)
        _, _, reference = one_start(program, issue_folder, display, runtime, None)
        results = {"folder": ([], []), "zip": ([], [])}
        for _ in range(args.runs):
            for kind, argument in (("folder", issue_folder), ("zip", zip_path)):
                window, frame, _ = one_start(program, argument, display, runtime, reference)
                results[kind][0].append(window)
                results[kind][1].append(frame if frame is not None else float("nan"))
        print("\nStart to first full frame, fernwick --window (median of %d runs)" % args.runs)
        print("%-8s %12s %14s" % ("issue", "window s", "first frame s"))
        for kind, (windows, frames) in results.items():
            print("%-8s %12.3f %14.3f" % (kind, statistics.median(windows),
                                          statistics.median(frames)))
    finally:
        server.terminate()
        server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unpack", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--size-mb", type=int, default=115)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default="")
    parser.add_argument("--skip-unpack", action="store_true", help="only the first frame")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="fw-archive-bench-", dir=args.work or None)
    try:
        source_parent = os.path.join(work, "src")
        os.makedirs(source_parent)
        issue_folder = os.path.join(source_parent, "issue42")
        make_issue(issue_folder, os.path.join(os.path.dirname(__file__), "..", "..", "magazine"),
                   args.size_mb)
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(issue_folder)
                   for f in fs)
        print("Issue: %.1f MB in %d files" % (size / 1e6,
                                              sum(len(fs) for _, _, fs in os.walk(issue_folder))))
        archives = pack(work, source_parent, args.skip_unpack)
        if not args.skip_unpack:
            unpack_bench(args, archives, work)
        frame_bench(args, issue_folder, archives["zip"], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
