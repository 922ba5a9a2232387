#!/usr/bin/env python3
"""--watch on Windows, under Wine on Xvfb: the back end's own test program, then the zip's
fernwick.exe following edits to an issue folder on the frame, and fernwick-check.exe
reporting after a change. The edits are made from Linux's side, as an editor beside Wine
would make them. The Wine prefix and the display come from windows_test.py.

usage: watch_test.py --zip ZIP --unit EXE --issue DIR --cache DIR
Exit status 77 (skipped) when the zip or Wine is missing.
"""
import argparse
import glob
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_test as wt  # noqa: E402

HIRES_BUTTON = (471 + 57, 108 + 17)
FIRST_CATEGORY = (200, 200)  # PIXELS
LIST = (884, 154, 115, 13 * 10)


def line(row):
    return (884, 154 + 13 * row, 115, 13)


def listed(frame, row):
    """A file name drawn on the row of the file list: light text on the dark skin."""
    pixels = frame.region(line(row))
    return any(min(pixels[i:i + 3]) > 150 for i in range(0, len(pixels), 3))


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Lines:
    """A program's output read as it comes, each line with the time it came."""

    def __init__(self, stream):
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for text in stream:
            self.lines.put((time.monotonic(), text.rstrip("\r\n")))

    def until(self, piece, deadline=wt.DEADLINE):
        """The time of the first line from now on that holds piece."""
        end = time.monotonic() + deadline
        while True:
            try:
                when, text = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                raise AssertionError("no line with %r in:\n%s" % (piece, "\n".join(self.seen)))
            self.seen.append(text)
            if piece in text:
                return when


class WatchUnitTest(unittest.TestCase):
    def test_back_end(self):
        if not os.path.isfile(ARGS.unit):
            self.skipTest(ARGS.unit + " is not built (scripts/windows.sh builds it)")
        display = wt.Display("640x480")
        try:
            wine = wt.Wine(ARGS.cache, display)
            try:
                result = subprocess.run([wt.WINE, ARGS.unit], env=wine.env, capture_output=True, text=True,
                                        timeout=300)
            finally:
                wine.close()
        finally:
            display.close()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class WatchTest(unittest.TestCase):
    """The steps run in order on one session of each program."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="fernwick-windows-watch-")
        with zipfile.ZipFile(ARGS.zip) as z:
            z.extractall(cls.work)
        folder = glob.glob(os.path.join(cls.work, "fernwick-*-windows-x64"))[0]
        cls.exe = os.path.join(folder, "fernwick.exe")
        cls.checker = os.path.join(folder, "fernwick-check.exe")
        # The issue in a folder of its own, as a maker's build replaces it; a copy kept.
        cls.original = os.path.join(cls.work, "original")
        os.makedirs(cls.original)
        for name in ("tidewell.png", "MAG"):
            (shutil.copytree if name == "MAG" else shutil.copy2)(os.path.join(ARGS.issue, name),
                                                                 os.path.join(cls.original, name))
        cls.issue = os.path.join(cls.work, "issue")
        shutil.copytree(cls.original, cls.issue)
        cls.display = wt.Display("1280x1024")
        try:
            cls.wine = wt.Wine(ARGS.cache, cls.display)
        except BaseException:
            cls.display.close()
            raise
        cls.program = cls.wine.start(cls.exe, "--window", "--watch", wine_path(cls.issue),
                                     SDL_AUDIODRIVER="dummy", FERNWICK_WATCH_TRACE="1")
        cls.log = Lines(cls.program.stderr)

    @classmethod
    def tearDownClass(cls):
        wt.stop(cls.program)
        cls.program.stdout.close()
        cls.program.stderr.close()
        cls.wine.close()
        cls.display.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.issue, relative)

    def test_1_a_page_rewritten_shows(self):
        self.display.shown()
        WatchTest.first = wt.settled(self.display)
        shutil.copy(self.path("MAG/ASCII/LOGOS/blocks.png"), self.path("tidewell.new"))
        written = time.monotonic()
        os.rename(self.path("tidewell.new"), self.path("tidewell.png"))
        presented = self.log.until("after refresh")
        shown = wt.poll("the new start page", lambda: (lambda f: f if f.mean_diff(self.first) > 5 else None)(
            self.display.frame()))
        print("\n  write to frame under Wine: %.0f ms" % ((presented - written) * 1000), file=sys.stderr)
        self.assertGreater(shown.mean_diff(self.first), 5)

    def test_2_a_file_added_and_renamed_in_the_shown_category(self):
        self.display.xdo("mousemove", *HIRES_BUTTON, "click", 1)
        wt.poll("the category names", lambda: not self.display.frame().same(self.first, (192, 192, 80, 16)))
        self.display.xdo("mousemove", *FIRST_CATEGORY, "click", 1)
        wt.poll("PIXELS listing its six files", lambda: (lambda f: listed(f, 5) and not listed(f, 6))(
            self.display.frame()))
        pixels = self.path("MAG/HIRES/PIXELS")
        shutil.copy(os.path.join(pixels, "lake.png"), os.path.join(pixels, "zebra.png"))
        wt.poll("the seventh file", lambda: listed(self.display.frame(), 6))
        before = wt.settled(self.display, LIST)
        os.rename(os.path.join(pixels, "zebra.png"), os.path.join(pixels, "a0.png"))
        wt.poll("the list in its new order", lambda: not self.display.frame().same(before, LIST))
        after = wt.settled(self.display, LIST)
        self.assertTrue(listed(after, 6) and not listed(after, 7), "still seven files")
        self.assertFalse(after.same(before, line(0)), "a0.png comes first")

    def test_3_the_folder_replaced_is_followed(self):
        away = os.path.join(self.work, "issue-away")
        os.rename(self.issue, away)
        self.log.until("is gone")
        shutil.copytree(self.original, self.issue)
        self.log.until("is back")
        # The copy's six files, not the seven of the folder moved away.
        wt.poll("six files", lambda: (lambda f: listed(f, 5) and not listed(f, 6))(self.display.frame()))
        shutil.rmtree(away)

    def test_4_the_checker_reports_after_a_change(self):
        folder = os.path.join(self.work, "checked")
        shutil.copytree(self.original, folder)
        checker = subprocess.Popen([wt.WINE, self.checker, "--watch", wine_path(folder)], env=self.wine.env,
                                   cwd=os.path.dirname(self.checker), stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        try:
            out = Lines(checker.stdout)
            out.until(": first check, ")
            out.until("Problems: ")
            with open(os.path.join(folder, "MAG/HIRES/PIXELS/photo.tga"), "wb") as f:
                f.write(b"x")
            out.until("+ MAG/HIRES/PIXELS/photo.tga")
            out.until("(+1 problem)")
        finally:
            wt.stop(checker)
            checker.stdout.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--unit", required=True)
    parser.add_argument("--issue", required=True)
    parser.add_argument("--cache", required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.isfile(ARGS.zip) or not os.access(wt.WINE, os.X_OK):
        print("skipped: %s or Wine is missing (scripts/windows.sh builds the zip)" % ARGS.zip)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
