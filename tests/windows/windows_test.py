#!/usr/bin/env python3
"""The Windows build end to end: the zip scripts/windows.sh packs, unpacked and run
under Wine on Xvfb, beside the Linux program on the same issue on another Xvfb. Each
step is done on both and the frames compared.

usage: windows_test.py --zip ZIP --native PROGRAM --checker CHECKER --issue DIR
Exit status 77 (skipped) when the zip or Wine is missing.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

W, H = 1024, 768
DEADLINE = 60.0  # seconds any one expected change may take, Wine's start included
MUSIC = (355, 108, 116, 34)
MUSIC_BUTTON = (355 + 58, 108 + 17)
REST = (120, 400)
WINE = "/usr/lib/wine/wine64"


def poll(what, check, deadline=DEADLINE, every=0.2):
    end = time.monotonic() + deadline
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(every)


class Frame:
    def __init__(self, rgb):
        assert len(rgb) == W * H * 3, len(rgb)
        self.rgb = rgb

    def region(self, rect):
        x, y, w, h = rect
        return b"".join(self.rgb[((y + r) * W + x) * 3:((y + r) * W + x + w) * 3] for r in range(h))

    def mean_diff(self, other, rect=(0, 0, W, H)):
        a, b = self.region(rect), other.region(rect)
        return sum(abs(p - q) for p, q in zip(a, b)) / len(a)

    def same(self, other, rect=(0, 0, W, H)):
        return self.region(rect) == other.region(rect)


class Display:
    """An Xvfb of its own, with no window manager."""

    def __init__(self, size):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24",
                                      "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def frame(self):
        rgb = subprocess.run(["import", "-display", self.name, "-window", "root", "-crop",
                              "%dx%d+0+0" % (W, H), "-depth", "8", "rgb:-"],
                             env=self.env, check=True, capture_output=True).stdout
        return Frame(rgb)

    def shown(self):
        return poll("a window", lambda: (lambda f: f if any(f.rgb[i] for i in range(0, len(f.rgb), 997))
                                         else None)(self.frame()))

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def close(self):
        stop(self.xvfb)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def settled(display, rect=(0, 0, W, H)):
    last = [display.frame()]

    def still():
        time.sleep(0.5)
        f = display.frame()
        same = f.same(last[0], rect)
        last[0] = f
        return f if same else None
    return poll("the screen to settle", still)


class Wine:
    """A Wine prefix made once per build and copied for each run, with Tahoma in its
    Fonts folder as a Windows machine has it."""

    def __init__(self, cache, display):
        self.cache_prefix = os.path.join(cache, "wine-prefix")
        base = dict(display.env, WINEARCH="win64", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        if not os.path.isfile(os.path.join(self.cache_prefix, ".complete")):
            shutil.rmtree(self.cache_prefix, ignore_errors=True)
            env = dict(base, WINEPREFIX=self.cache_prefix)
            subprocess.run([WINE, "wineboot", "-i"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, check=True)
            fonts = os.path.join(self.cache_prefix, "drive_c", "windows", "Fonts")
            os.makedirs(fonts, exist_ok=True)
            for font in ("/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
                shutil.copy(font, fonts)
            open(os.path.join(self.cache_prefix, ".complete"), "w").close()
        self.root = tempfile.mkdtemp(prefix="fernwick-wine-")
        self.prefix = os.path.join(self.root, "prefix")
        subprocess.run(["cp", "-a", self.cache_prefix, self.prefix], check=True)
        self.env = dict(base, WINEPREFIX=self.prefix)
        # No sound card: the audio library's own "no device" path.
        subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio", "/d", "", "/f"],
                       env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start(self, exe, *args, **extra):
        env = dict(self.env, **extra)
        return subprocess.Popen([WINE, exe, *args], env=env, cwd=os.path.dirname(exe),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def run(self, exe, *args):
        return subprocess.run([WINE, exe, *args], env=self.env, cwd=os.path.dirname(exe),
                              capture_output=True, text=True, timeout=120)

    def close(self):
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=self.env)
        shutil.rmtree(self.root, ignore_errors=True)


class WindowsTest(unittest.TestCase):
    """The steps run in order on one session of each program."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="fernwick-windows-test-")
        with zipfile.ZipFile(ARGS.zip) as z:
            z.extractall(cls.work)
        cls.folder = glob.glob(os.path.join(cls.work, "fernwick-*-windows-x64"))[0]
        cls.exe = os.path.join(cls.folder, "fernwick.exe")
        cls.checker = os.path.join(cls.folder, "fernwick-check.exe")
        # Windows' side: a screen bigger than the frame, as a desktop is.
        cls.winx = Display("1280x1024")
        cls.wine = Wine(ARGS.cache, cls.winx)
        cls.linx = Display("1280x1024")
        cls.native = subprocess.Popen([ARGS.native, "--window", ARGS.issue],
                                      env=dict(cls.linx.env, SDL_AUDIODRIVER="dummy",
                                               ASAN_OPTIONS="detect_leaks=0"),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.started = time.monotonic()
        cls.program = cls.wine.start(cls.exe, "--window", SDL_AUDIODRIVER="dummy")

    @classmethod
    def tearDownClass(cls):
        for p in (cls.program, cls.native):
            stop(p)
        cls.wine.close()
        cls.winx.close()
        cls.linx.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_1_first_frame_equals_linux(self):
        self.winx.shown()
        self.linx.shown()
        ours, theirs = settled(self.winx), settled(self.linx)
        diff = ours.mean_diff(theirs)
        self.assertLess(diff, 1.0, "mean difference %.3f of 255" % diff)

    def test_2_hover_lights_music(self):
        before = settled(self.winx)
        for d in (self.winx, self.linx):
            d.xdo("mousemove", *MUSIC_BUTTON)
        poll("MUSIC lit", lambda: not self.winx.frame().same(before, MUSIC))
        ours, theirs = settled(self.winx, MUSIC), settled(self.linx, MUSIC)
        self.assertLess(ours.mean_diff(theirs, MUSIC), 1.0)
        for d in (self.winx, self.linx):
            d.xdo("mousemove", *REST)

    def test_3_version_and_help_reach_the_console(self):
        version = self.wine.run(self.exe, "--version")
        linux = subprocess.run([ARGS.native, "--version"], capture_output=True, text=True)
        self.assertEqual(version.stdout.replace("\r\n", "\n"), linux.stdout)
        usage = self.wine.run(self.exe, "--help")
        self.assertIn("--window", usage.stdout)

    def test_4_checker_reports_as_on_linux(self):
        ours = self.wine.run(self.checker, "--no-cache", ".")
        theirs = subprocess.run([ARGS.checker, "--no-cache", ARGS.issue], capture_output=True, text=True)
        first = lambda text: [l for l in text.replace("\r\n", "\n").splitlines() if l.strip()][-1:]
        self.assertEqual(ours.returncode, theirs.returncode, ours.stdout + ours.stderr)
        self.assertEqual(first(ours.stdout), first(theirs.stdout))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--issue", required=True)
    parser.add_argument("--cache", required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.isfile(ARGS.zip) or not os.access(WINE, os.X_OK):
        print("skipped: %s or Wine is missing (scripts/windows.sh builds the zip)" % ARGS.zip)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
