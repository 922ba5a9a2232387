#!/usr/bin/env python3
"""Soak: the real program on a real issue, under random but seeded input.

Starts the built program from a copy of its program folder (the sample issue,
with a few files added that fail to load) on a private Xvfb server with no
window manager, and drives it with xdotool for a set time: presses, double
clicks, right and middle presses, drags of both thumbs, the wheel, keys (some
held), menu and category switches, transport presses, full screen on and off,
and broken pictures, pages and modules.

It reports:
  - a crash (the program ending by itself, or a sanitizer report): none allowed;
  - error boxes: at the start it opens each broken file once on purpose and
    learns how its box looks; any other box seen later is unexpected and saved
    as a screenshot;
  - the resident memory over time, and its growth per minute after warm-up
    (least-squares slope), in all and for the program's own private memory (heap
    and anonymous mappings, without code and fonts paged in from files).

Exit status: 0 clean, 1 crash or unexpected box, 2 usage, 77 tools missing.
The same seed gives the same input sequence (the program's timing still varies).

Usage: soak.py --program DIR [--seconds 60] [--seed N] [--warmup S] [--out DIR]
               [--lsan-suppressions FILE]
"""

import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1024, 768
FACE = b"\xd4\xd0\xc8"  # the boxes' grey
CAPTION_LEFT = b"\x0a\x24\x6a"  # the left end of a box's caption bar
CAPTION = 18

# Places worth pressing, from the skin's layout: (name, left, top, width, height).
MENU = {
    "ascii": (242, 108, 113, 34),
    "music": (355, 108, 116, 34),
    "hires": (471, 108, 114, 34),
    "info": (585, 108, 107, 34),
}
TRANSPORT = {
    "previous": (390, 694, 52, 26),
    "play": (442, 694, 47, 26),
    "pause": (489, 694, 47, 26),
    "stop": (536, 694, 47, 26),
    "next": (583, 694, 52, 26),
}
PAGE_UP, PAGE_DOWN = (860, 159, 16, 16), (861, 638, 16, 14)
LIST_UP, LIST_DOWN = (1001, 148, 17, 16), (1000, 274, 16, 15)
CATEGORIES = (192, 192, 105, 105)
LIST = (884, 154, 110, 130)
VIEWPORT = (192, 184, 640, 473)
LADYBIRD = (797, 678, 25, 25)
RABBIT = (0, 613, 97, 84)
PAGE_KNOB_X, PAGE_KNOB_TOP, PAGE_KNOB_BOTTOM = 868, 178, 618
LIST_KNOB_X, LIST_KNOB_TOP, LIST_KNOB_BOTTOM = 1009, 166, 270
KEYS = ["Up", "Down", "Prior", "Next", "Left", "Right", "Home", "End", "Escape",
        "Return", "space", "Tab", "a", "F1", "F10", "alt+F4", "ctrl+c"]
HELD_KEYS = ["Up", "Down", "Prior", "Next", "Left", "Right"]

# Files that fail to load, added to the issue: (path in the program folder, bytes).
BROKEN = [
    ("MAG/HIRES/PIXELS/aaa-broken.png", b"\x89PNG\r\n\x1a\n" + b"\x00" * 40),
    ("MAG/ASCII/LOGOS/aaa-broken.png", b"not a picture at all"),
    ("MAG/MUSIC/AAA/broken.it", b"IMPM" + b"\xff" * 60),
    ("MAG/MUSIC/AAA/notes.txt", b"not a module\r\n" * 100),
    ("MAG/HIRES/PIXELS/truncated.jpg", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00"),
]


# Where the broken pictures and page are listed: (section, category row, line).
BROKEN_PLACES = [("hires", 0, 0), ("hires", 0, 7), ("ascii", 0, 0)]


def log(msg):
    print(msg, flush=True)


def centre(rect):
    left, top, width, height = rect
    return left + width // 2, top + height // 2


def point_in(rng, rect):
    left, top, width, height = rect
    return left + rng.randrange(width), top + rng.randrange(height)


class Session:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.env = dict(os.environ)
        self.xvfb = None
        self.app = None
        self.app_log = os.path.join(work, "program.log")

    # ---- processes

    def start_xvfb(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        display = b""
        deadline = time.time() + 30
        while not display.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            display += chunk
        os.close(r)
        if not display.strip():
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display.decode().strip()

    def start_program(self):
        env = dict(self.env)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        if self.args.lsan_suppressions:
            env["LSAN_OPTIONS"] = "suppressions=" + self.args.lsan_suppressions
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        program = os.path.join(self.work, "program")
        # Xvfb cannot switch modes; a plain window keeps the frame at 1:1 at the top left,
        # where the input is aimed.
        self.app = subprocess.Popen([os.path.join(program, "fernwick"), "--window"], cwd=self.work,
                                    env=env,
                                    stdout=open(self.app_log, "wb"), stderr=subprocess.STDOUT)
        deadline = time.time() + 120
        while time.time() < deadline:
            if self.app.poll() is not None:
                raise RuntimeError("the program ended at start")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Fernwick 2005$"], env=self.env, capture_output=True)
            if found.returncode == 0:
                return
            time.sleep(0.2)
        raise RuntimeError("no window appeared")

    def stop(self):
        for proc in (self.app, self.xvfb):
            if proc and proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def alive(self):
        return self.app.poll() is None

    def rss_kib(self):
        try:
            with open("/proc/%d/status" % self.app.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def rss_by_kind(self):
        """Resident KiB by kind of mapping, so growth can be placed: the main heap,
        anonymous mappings (large blocks, thread arenas, stacks), shared memory
        (the X server's images), and files (code, fonts)."""
        kinds = {"heap": 0, "anon": 0, "shared": 0, "file": 0}
        try:
            with open("/proc/%d/smaps" % self.app.pid) as f:
                kind = None
                for line in f:
                    first = line.split(None, 6)
                    if "-" in first[0] and len(first) >= 5 and ":" not in first[0]:
                        name = first[5].strip() if len(first) > 5 else ""
                        if name == "[heap]":
                            kind = "heap"
                        elif name.startswith("/SYSV") or name.startswith("/dev/shm") or \
                                name.startswith("/memfd:") or "s" in first[1]:
                            kind = "shared"
                        elif name == "" or name.startswith("["):
                            kind = "anon"
                        else:
                            kind = "file"
                    elif first[0] == "Rss:" and kind:
                        kinds[kind] += int(first[1])
        except (OSError, IndexError, ValueError):
            return None
        return kinds

    # ---- input

    def xdo(self, *commands):
        subprocess.run(["xdotool"] + [str(c) for c in commands], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def move(self, x, y):
        self.xdo("mousemove", x, y)

    def click(self, x, y, button=1, repeat=1):
        # The hover pictures take clicks only while shown: move first.
        self.move(x, y)
        self.move(x, y)
        if repeat > 1:
            self.xdo("click", "--repeat", repeat, "--delay", 100, button)
        else:
            self.xdo("click", button)

    def drag(self, x0, y0, x1, y1, steps):
        self.move(x0, y0)
        self.xdo("mousedown", 1)
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        self.xdo("mouseup", 1)

    def key(self, name):
        self.xdo("key", name)

    # ---- the screen

    def screenshot(self):
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True)
        rgb = subprocess.run(["convert", "xwd:-", "-crop", "%dx%d+0+0" % (WIDTH, HEIGHT),
                              "rgb:-"], input=xwd.stdout, capture_output=True)
        return rgb.stdout if len(rgb.stdout) == WIDTH * HEIGHT * 3 else None

    def save(self, rgb, name):
        path = os.path.join(self.args.out, name)
        subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-",
                        path], input=rgb)
        return path


def find_box(rgb):
    """The signature of the box on the screen (a hash of its pixels), or None."""
    def px(x, y):
        i = 3 * (y * WIDTH + x)
        return rgb[i:i + 3]
    start = 0
    while True:
        i = rgb.find(CAPTION_LEFT, start)
        if i < 0:
            return None
        start = i + 1
        if i % 3:
            continue
        x0, y0 = (i // 3) % WIDTH, (i // 3) // WIDTH
        # A box: the caption starts right of the grey frame and runs to it again.
        if x0 < 3 or y0 + CAPTION + 20 >= HEIGHT or px(x0 - 1, y0) == CAPTION_LEFT:
            continue
        if px(x0 - 1, y0 + CAPTION + 4) != FACE:
            continue
        x1 = x0
        while x1 < WIDTH - 1 and px(x1, y0) != FACE:
            x1 += 1
        y1 = y0 + CAPTION
        while y1 < HEIGHT - 1 and px(x0 + 1, y1) == FACE:
            y1 += 1
        if x1 - x0 < 60 or y1 - y0 < CAPTION + 20:
            continue
        digest = hashlib.sha1()
        for y in range(y0, y1):
            digest.update(rgb[3 * (y * WIDTH + x0):3 * (y * WIDTH + x1)])
        return "%dx%d-%s" % (x1 - x0, y1 - y0, digest.hexdigest()[:12])


class Soak:
    def __init__(self, session, args):
        self.s = session
        self.args = args
        self.rng = random.Random(args.seed)
        self.expected = set()
        self.unexpected = {}
        self.boxes_seen = 0
        self.actions = 0
        self.log = []

    def look(self):
        """The screen and the box on it, once two shots in a row agree on the box
        (a shot taken while the window's picture is being put up may hold half a box)."""
        rgb = self.s.screenshot()
        box = find_box(rgb) if rgb else None
        for _ in range(5):
            if not box:
                return rgb, None
            time.sleep(0.15)
            again = self.s.screenshot()
            again_box = find_box(again) if again else None
            if again_box == box:
                return rgb, box
            rgb, box = again, again_box
        return rgb, box

    def wait_for_box(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            _, box = self.look()
            if box:
                return box
            time.sleep(0.2)
        return None

    def dismiss_boxes(self):
        """Looks for a box; learns it or judges it; dismisses it."""
        rgb, box = self.look()
        while box:
            self.boxes_seen += 1
            if box not in self.expected and box not in self.unexpected:
                path = self.s.save(rgb, "unexpected-%d.png" % (len(self.unexpected) + 1))
                self.unexpected[box] = path
                log("  unexpected error box %s after: %s (%s)" %
                    (box, "; ".join(self.log[-5:]), path))
            self.s.key("Return")
            time.sleep(0.1)
            rgb, box = self.look()

    def open_file(self, section, category_row, line):
        self.s.click(*centre(MENU[section]))
        self.s.click(200, 192 + 32 * category_row + 8)
        self.s.click(890, 154 + 13 * line + 6)

    def learn_expected_boxes(self):
        for section, row, line in BROKEN_PLACES:
            self.open_file(section, row, line)
            box = self.wait_for_box(30)
            if not box:
                raise RuntimeError("opening the broken %s file showed no box" % section)
            self.expected.add(box)
            log("  expected box (%s): %s" % (section, box))
            self.s.key("Return")
            time.sleep(0.3)
            self.dismiss_boxes()
        self.s.click(*centre(MENU["info"]))

    def open_every_file(self):
        """Opens each listed page, picture and module once before the clock starts,
        so every decoder's code is paged in during warm-up, not at the first random
        pick of its kind (a step of several MiB of file-backed memory)."""
        for section in ("ascii", "music"):
            for row in range(3):
                for line in range(10):
                    self.open_file(section, row, line)
                    time.sleep(0.05)
                    self.dismiss_boxes()
        # A picture category may list more than ten: step through it with Down.
        for row in range(3):
            self.open_file("hires", row, 0)
            for _ in range(24):
                self.s.key("Down")
                time.sleep(0.05)
                self.dismiss_boxes()
        self.s.click(*centre(TRANSPORT["stop"]))
        self.s.click(*centre(MENU["info"]))

    # ---- random actions

    def act(self):
        rng, s = self.rng, self.s
        kind = rng.choices(
            ["target", "anywhere", "double", "other-button", "page-thumb", "list-thumb",
             "wheel", "key", "held-key", "held-arrow", "open-file", "full-screen", "music-line",
             "broken-file"],
            weights=[30, 10, 5, 3, 5, 5, 8, 10, 4, 4, 5, 3, 4, 3])[0]
        self.actions += 1
        if kind == "target":
            name, rect = rng.choice(list(MENU.items()) + list(TRANSPORT.items()) + [
                ("categories", CATEGORIES), ("list", LIST), ("viewport", VIEWPORT),
                ("ladybird", LADYBIRD), ("page-up", PAGE_UP), ("page-down", PAGE_DOWN),
                ("list-up", LIST_UP), ("list-down", LIST_DOWN)])
            s.click(*point_in(rng, rect))
            self.log.append("press " + name)
        elif kind == "anywhere":
            x, y = rng.randrange(WIDTH), rng.randrange(HEIGHT)
            if RABBIT[0] <= x < RABBIT[0] + RABBIT[2] and RABBIT[1] <= y < RABBIT[1] + RABBIT[3]:
                return
            s.click(x, y)
            self.log.append("press %d,%d" % (x, y))
        elif kind == "double":
            name, rect = rng.choice(list(TRANSPORT.items()) + [("list", LIST),
                                                               ("categories", CATEGORIES)])
            s.click(*point_in(rng, rect), repeat=2)
            self.log.append("double " + name)
        elif kind == "other-button":
            button = rng.choice([2, 3])
            s.click(*point_in(rng, rng.choice([PAGE_UP, LIST_DOWN, LIST, VIEWPORT])), button)
            self.log.append("button %d" % button)
        elif kind == "page-thumb":
            y = rng.randrange(PAGE_KNOB_TOP - 30, PAGE_KNOB_BOTTOM + 40)
            s.drag(PAGE_KNOB_X, rng.randrange(PAGE_KNOB_TOP, PAGE_KNOB_BOTTOM), PAGE_KNOB_X +
                   rng.randrange(-20, 20), y, rng.randrange(1, 8))
            self.log.append("drag page thumb to %d" % y)
        elif kind == "list-thumb":
            y = rng.randrange(LIST_KNOB_TOP - 20, LIST_KNOB_BOTTOM + 30)
            s.drag(LIST_KNOB_X, rng.randrange(LIST_KNOB_TOP, LIST_KNOB_BOTTOM), LIST_KNOB_X,
                   y, rng.randrange(1, 6))
            self.log.append("drag list thumb to %d" % y)
        elif kind == "wheel":
            s.move(*point_in(rng, rng.choice([VIEWPORT, LIST, (0, 0, WIDTH, HEIGHT)])))
            button = rng.choice([4, 5])
            s.xdo("click", "--repeat", rng.randrange(1, 6), "--delay", 30, button)
            self.log.append("wheel %d" % button)
        elif kind == "key":
            name = rng.choice(KEYS)
            if name == "alt+F4":  # would close the window
                return
            s.key(name)
            self.log.append("key " + name)
        elif kind == "held-key":
            name = rng.choice(HELD_KEYS)
            s.xdo("keydown", name)
            time.sleep(rng.uniform(0.2, 1.5))
            s.xdo("keyup", name)
            self.log.append("hold key " + name)
        elif kind == "held-arrow":
            rect = rng.choice([PAGE_UP, PAGE_DOWN, LIST_UP, LIST_DOWN])
            s.move(*centre(rect))
            s.xdo("mousedown", 1)
            time.sleep(rng.uniform(0.2, 1.5))
            s.xdo("mouseup", 1)
            self.log.append("hold arrow")
        elif kind == "open-file":
            section = rng.choice(["ascii", "hires", "music"])
            self.open_file(section, rng.randrange(3), rng.randrange(10))
            self.log.append("open a file in " + section)
        elif kind == "full-screen":
            self.open_file("hires", rng.randrange(2), rng.randrange(6))
            s.click(*centre(VIEWPORT))  # full screen on
            time.sleep(rng.uniform(0.1, 1.0))
            s.click(*centre(VIEWPORT))  # and off
            self.log.append("full screen on and off")
        elif kind == "music-line":
            # The first music category holds only files that are no modules.
            self.open_file("music", 0, rng.randrange(3))
            self.log.append("press a music line")
        elif kind == "broken-file":
            self.open_file(*rng.choice(BROKEN_PLACES))
            self.log.append("open a broken file")
        del self.log[:-20]

    def run(self):
        samples = []  # (seconds since start, resident KiB, private KiB)
        start = time.time()
        next_sample = next_box_check = 0.0
        crashed = False
        while True:
            now = time.time() - start
            if now >= self.args.seconds:
                break
            if not self.s.alive():
                crashed = True
                break
            if now >= next_sample:
                rss = self.s.rss_kib()
                kinds = self.s.rss_by_kind()
                if rss and kinds:
                    samples.append((now, rss, kinds["heap"] + kinds["anon"]))
                    if len(samples) % 12 == 0:
                        log("  %4d s: %d actions, %d boxes, %.1f MiB (%s)" %
                            (now, self.actions, self.boxes_seen, rss / 1024,
                             ", ".join("%s %.1f" % (k, v / 1024) for k, v in kinds.items())))
                next_sample = now + 5
            if now >= next_box_check:
                self.dismiss_boxes()
                next_box_check = time.time() - start + 2
            self.act()
            time.sleep(self.rng.uniform(0.0, 0.15))
        return crashed, samples


def slope_per_minute(points):
    n = len(points)
    if n < 3:
        return None
    mx = sum(t for t, _ in points) / n
    my = sum(v for _, v in points) / n
    var = sum((t - mx) ** 2 for t, _ in points)
    if var == 0:
        return None
    return 60 * sum((t - mx) * (v - my) for t, v in points) / var


def sanitizer_report(path):
    try:
        with open(path, errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
        if marker in text:
            i = text.index(marker)
            return text[max(0, i - 200):i + 2000]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the built program folder")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--warmup", type=float, default=None,
                        help="seconds before memory growth counts (default: a fifth)")
    parser.add_argument("--out", default=None, help="where screenshots and the log go")
    parser.add_argument("--lsan-suppressions", default=None)
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    if args.warmup is None:
        args.warmup = args.seconds / 5
    for tool in ("Xvfb", "xdotool", "xwd", "convert"):
        if not shutil.which(tool):
            log("soak: %s is not installed; skipped" % tool)
            return 77
    if not os.access(os.path.join(args.program, "fernwick"), os.X_OK):
        log("soak: no program at %s" % os.path.join(args.program, "fernwick"))
        return 2

    work = tempfile.mkdtemp(prefix="fernwick-soak-")
    args.out = args.out or work
    os.makedirs(args.out, exist_ok=True)
    shutil.copytree(args.program, os.path.join(work, "program"), symlinks=True)
    for relative, data in BROKEN:
        path = os.path.join(work, "program", relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    # A large file that is no module, in a music folder: refused without being read.
    with open(os.path.join(work, "program", "MAG/MUSIC/AAA/video.mp4"), "wb") as f:
        f.write(b"\x00\x00\x00\x18ftypmp42")
        f.truncate(300 * 1000 * 1000)

    log("soak: seed %d, %g s, warm-up %g s, work folder %s" %
        (args.seed, args.seconds, args.warmup, work))
    session = Session(args, work)
    status = 0
    try:
        session.start_xvfb()
        session.start_program()
        soak = Soak(session, args)
        soak.learn_expected_boxes()
        soak.open_every_file()
        crashed, samples = soak.run()
        if not crashed:
            # Leave by the rabbit, as a user would, so the sanitizers see a clean exit.
            soak.dismiss_boxes()
            session.click(*centre(RABBIT))
            try:
                code = session.app.wait(60)
            except subprocess.TimeoutExpired:
                code = None
                log("soak: the program did not close by the rabbit")
                status = 1
            if code not in (0, None):
                log("soak: the program exited with status %s" % code)
                status = 1
        else:
            log("soak: CRASH: the program ended by itself (status %s)" % session.app.returncode)
            status = 1
        report = sanitizer_report(session.app_log)
        if report:
            log("soak: sanitizer report:\n" + report)
            status = 1

        log("soak: %d actions, %d boxes seen, %d unexpected" %
            (soak.actions, soak.boxes_seen, len(soak.unexpected)))
        if soak.unexpected:
            status = 1
        log("soak: resident memory (s, MiB): " +
            " ".join("%d:%.1f" % (t, v / 1024) for t, v, _ in samples))
        # Code and fonts (file mappings) come in as paths are first taken, once, and
        # the system can drop them again: the program's own memory is its heap and
        # anonymous mappings.
        for label, column in (("resident", 1), ("private (heap and anonymous)", 2)):
            after = [(p[0], p[column]) for p in samples if p[0] >= args.warmup]
            slope = slope_per_minute(after)
            if after:
                log("soak: %s after warm-up: %.1f to %.1f MiB (min %.1f, max %.1f); growth %s" % (
                    label, after[0][1] / 1024, after[-1][1] / 1024,
                    min(v for _, v in after) / 1024, max(v for _, v in after) / 1024,
                    "%.1f KiB/min" % slope if slope is not None else "n/a (too few samples)"))
    except RuntimeError as e:
        log("soak: " + str(e))
        status = 1
        report = sanitizer_report(session.app_log)
        if report:
            log(report)
    finally:
        session.stop()
        if args.out != work:
            shutil.copy(session.app_log, args.out)
        shutil.rmtree(os.path.join(work, "program"), ignore_errors=True)
    log("soak: %s (seed %d)" % ("PASSED" if status == 0 else "FAILED", args.seed))
    return status


if __name__ == "__main__":
    sys.exit(main())
