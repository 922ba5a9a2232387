#!/usr/bin/env python3
"""An issue packed in a zip, opened by the Windows build under Wine on Xvfb, beside the
Linux program on the same zip: the same first frame, the private folder in Wine's
temporary folder gone after the rabbit, after the program is killed (its guardian), and
at the next start when a dead process left one; the checker reports as on Linux, and a
zip-slip entry is left out with nothing written outside.

usage: archive_test.py --zip ZIP --native PROGRAM --checker CHECKER --issue DIR --cache DIR
Exit status 77 (skipped) when the zip or Wine is missing.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windows_test import WINE, Display, Wine, poll, settled, stop  # noqa: E402

RABBIT = (40, 650)
PREFIX = "fernwick-archive-"
PRIVATE = re.compile(PREFIX + r"([0-9]+)-[0-9a-zA-Z]{6}$")


def zip_issue(path, issue, extra=()):
    """The issue's files under "issue/" in a zip, with extra (name, bytes) entries."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for folder, _, files in os.walk(issue):
            for name in sorted(files):
                full = os.path.join(folder, name)
                z.write(full, "issue/" + os.path.relpath(full, issue))
        for name, data in extra:
            z.writestr(name, data)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class ArchiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="fernwick-windows-archive-")
        with zipfile.ZipFile(ARGS.zip) as z:
            z.extractall(cls.work)
        folder = glob.glob(os.path.join(cls.work, "fernwick-*-windows-x64"))[0]
        cls.exe = os.path.join(folder, "fernwick.exe")
        cls.checker = os.path.join(folder, "fernwick-check.exe")
        cls.archives = os.path.join(cls.work, "archives")
        os.mkdir(cls.archives)
        cls.zip = os.path.join(cls.archives, "issue.zip")
        zip_issue(cls.zip, ARGS.issue)
        cls.winx = Display("1280x1024")
        cls.wine = Wine(ARGS.cache, cls.winx)
        cls.linx = Display("1280x1024")
        cls.native = None
        cls.program = None

    @classmethod
    def tearDownClass(cls):
        for p in (cls.program, cls.native):
            if p:
                stop(p)
        cls.wine.close()
        cls.winx.close()
        cls.linx.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def tearDown(self):
        # Each test starts with no program of an earlier one and no private folder left.
        if self.program and self.program.poll() is None:
            os.kill(self.program.pid, signal.SIGKILL)
            self.program.wait(30)
        poll("no private folder", lambda: not self.private_folders(), deadline=30)

    def temp_folders(self):
        """The Wine prefix's temporary folders (the user's, and Windows' own)."""
        drive = os.path.join(self.wine.prefix, "drive_c")
        return [p for p in glob.glob(os.path.join(drive, "users", "*", "AppData", "Local", "Temp")) +
                glob.glob(os.path.join(drive, "users", "*", "Temp")) + [os.path.join(drive, "windows", "temp")]
                if os.path.isdir(p)]

    def private_folders(self):
        return [os.path.join(t, n) for t in self.temp_folders() for n in os.listdir(t) if PRIVATE.match(n)]

    def start(self):
        self.__class__.program = self.wine.start(self.exe, "--window", windows_path(self.zip),
                                                 SDL_AUDIODRIVER="dummy")
        return poll("the private folder", self.private_folders)

    def test_1_first_frame_equals_linux_and_the_rabbit_removes_the_folder(self):
        self.__class__.native = subprocess.Popen(
            [ARGS.native, "--window", self.zip],
            env=dict(self.linx.env, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        folders = self.start()
        self.assertEqual(len(folders), 1, folders)
        self.winx.shown()
        self.linx.shown()
        self.assertTrue(os.path.isfile(os.path.join(folders[0], "issue", "tidewell.png")))
        ours, theirs = settled(self.winx), settled(self.linx)
        diff = ours.mean_diff(theirs)
        self.assertLess(diff, 1.0, "mean difference %.3f of 255" % diff)
        stop(self.native)
        self.winx.xdo("mousemove", *RABBIT, "click", "1")
        self.assertEqual(self.program.wait(60), 0)
        poll("the folder to go", lambda: not self.private_folders(), deadline=10)

    def test_2_killed_program_leaves_it_to_the_guardian(self):
        # The Wine process of the program killed as a crash would end it, and the
        # program ended by TerminateProcess (taskkill /F, Task Manager's "End task").
        def sigkill(pid):
            os.kill(self.program.pid, signal.SIGKILL)

        def taskkill(pid):
            subprocess.run([WINE, "taskkill", "/F", "/PID", pid], env=self.wine.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for kill in (sigkill, taskkill):
            with self.subTest(kill.__name__):
                folder = self.start()[0]
                self.winx.shown()
                kill(PRIVATE.match(os.path.basename(folder)).group(1))
                self.program.wait(30)
                poll("the guardian to remove the folder", lambda: not self.private_folders())

    def checked_as_on_linux(self, archive):
        ours = self.wine.run(self.checker, "--no-cache", windows_path(archive))
        theirs = subprocess.run([ARGS.checker, "--no-cache", archive], capture_output=True, text=True)
        lines = lambda text: [l for l in text.replace("\r\n", "\n").splitlines() if l.strip()]
        self.assertEqual(ours.returncode, theirs.returncode, ours.stdout + ours.stderr)
        self.assertEqual(lines(ours.stdout)[-1:], lines(theirs.stdout)[-1:])
        # The archive named once, with its drive once.
        self.assertIn("Issue archive: /Z:" + archive, lines(ours.stdout))
        self.assertEqual(self.private_folders(), [])
        return lines(ours.stdout), lines(theirs.stdout)

    def test_3_checker_reports_as_on_linux_and_removes_a_dead_process_folder(self):
        # Windows' process numbers are multiples of 4: no process runs as 99999. Only
        # names of the private folders' form are taken.
        temp = self.temp_folders()[0]
        stale = os.path.join(temp, PREFIX + "99999-abcdef")
        kept = [os.path.join(temp, PREFIX + "99999-abc"), os.path.join(temp, "fernwick-other-99999-abcdef")]
        for folder in [stale] + kept:
            os.makedirs(os.path.join(folder, "MAG"))
            open(os.path.join(folder, "MAG", "left.txt"), "w").close()
        try:
            self.checked_as_on_linux(self.zip)
        finally:
            for folder in kept:
                self.assertTrue(os.path.isdir(folder), folder)
                shutil.rmtree(folder)
        self.assertFalse(os.path.exists(stale))

    def test_4_zip_slip_is_left_out_and_nothing_escapes(self):
        hostile = os.path.join(self.archives, "slip", "hostile.zip")
        os.makedirs(os.path.dirname(hostile))
        zip_issue(hostile, ARGS.issue, [("../evil.txt", b"out"), ("issue/../../evil.txt", b"out")])
        ours, theirs = self.checked_as_on_linux(hostile)
        said = lambda lines: sorted(l.strip() for l in lines if "evil.txt" in l)
        self.assertEqual(len(said(ours)), 2, ours)
        self.assertEqual(said(ours), said(theirs))
        for root in [self.archives, os.path.dirname(hostile)] + self.temp_folders() + \
                [os.path.dirname(t) for t in self.temp_folders()]:
            self.assertFalse(os.path.exists(os.path.join(root, "evil.txt")), root)


    def test_5_names_windows_refuses_are_left_out(self):
        # Kept on Linux; on Windows each would open a device or be made under another
        # name. The program's own files are still all there.
        refused = {"issue/CON": "device", "issue/MAG/nul.txt": "device", "issue/Com1.png": "device",
                   "issue/dot.": "ends in a dot", "issue/space ": "ends in a dot or a space",
                   "issue/a<b>.png": "character", "issue/TIDEWELL.PNG": "same name"}
        archive = os.path.join(self.archives, "names.zip")
        zip_issue(archive, ARGS.issue, [(name, b"x") for name in refused])
        ours = self.wine.run(self.checker, "--no-cache", windows_path(archive))
        text = ours.stdout.replace("\r\n", "\n")
        self.assertNotEqual(ours.returncode, 2, text + ours.stderr)
        self.assertIn("Start page: tidewell.png", text)
        for name, why in refused.items():
            said = [l for l in text.splitlines() if name[len("issue/"):] + ": left out" in l]
            self.assertEqual(len(said), 1, name)
            self.assertIn(why, said[0])
        self.assertEqual(self.private_folders(), [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--issue", required=True)
    parser.add_argument("--cache", required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.isfile(ARGS.zip) or not os.access(WINE, os.X_OK) or not shutil.which("xdotool"):
        print("skipped: %s, Wine or xdotool is missing (scripts/windows.sh builds the zip)" % ARGS.zip)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
