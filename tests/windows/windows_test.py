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
ASCII_BUTTON = (242 + 56, 108 + 17)
HIRES_BUTTON = (471 + 57, 108 + 17)
REST = (120, 400)
VIEWPORT = (192, 184, 640, 473)
LIST = (884, 154, 130, 130)
# Names in other scripts, as a reader's files have them: Tahoma draws both.
NAMES = ("café.png", "Москва.png")
# GDI and our own metafile renderer differ in anti-aliasing and in how a pen's ends and
# joins are drawn: the pictures must match closely, not to the pixel (measured under Wine
# 8: 0.67 of 255 for the EMF, 0.40 for the WMF, 0.16 for the full-screen view).
METAFILE_TOLERANCE = 1.5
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


def category_row(i):  # the category names: gold letters, 32 pixels apart
    return (192 + 8, 192 + 32 * i + 8)


def list_line(i):  # the file list: 13-pixel lines
    return (884 + 3, 154 + 13 * i + 6)


def add_test_files(folder):
    """A category of the tests' own after the sample's: a damaged picture and pictures
    whose names are not ASCII."""
    ztest = os.path.join(folder, "MAG", "HIRES", "ZTEST")
    os.makedirs(ztest, exist_ok=True)
    pixels = os.path.join(folder, "MAG", "HIRES", "PIXELS")
    with open(os.path.join(pixels, "lake.png"), "rb") as f, open(os.path.join(ztest, "broken.png"), "wb") as out:
        out.write(f.read(3000))
    for name, source in zip(NAMES, ("night.png", "lake-small.bmp")):
        shutil.copy(os.path.join(pixels, source), os.path.join(ztest, name))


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
        add_test_files(cls.folder)
        cls.exe = os.path.join(cls.folder, "fernwick.exe")
        cls.checker = os.path.join(cls.folder, "fernwick-check.exe")
        # Windows' side: a screen bigger than the frame, as a desktop is.
        cls.winx = Display("1280x1024")
        cls.wine = Wine(ARGS.cache, cls.winx)
        cls.linx = Display("1280x1024")
        cls.native = subprocess.Popen([ARGS.native, "--window", cls.folder],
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

    def both(self, *args):
        for d in (self.winx, self.linx):
            d.xdo(*args)

    def assertClose(self, rect, what, tolerance=1.0):
        ours, theirs = settled(self.winx, rect), settled(self.linx, rect)
        diff = ours.mean_diff(theirs, rect)
        print("%s: mean difference %.3f of 255" % (what, diff), file=sys.stderr)
        self.assertLess(diff, tolerance, "%s: mean difference %.3f of 255" % (what, diff))
        return ours

    def click(self, x, y):
        self.both("mousemove", x, y, "click", 1)

    def open_file(self, section, category, name):
        before = settled(self.winx)
        self.click(*section)
        self.click(*category_row(category))
        folder = {ASCII_BUTTON: "ASCII", HIRES_BUTTON: "HIRES"}[section]
        categories = sorted(os.listdir(os.path.join(self.folder, "MAG", folder)))
        files = sorted(os.listdir(os.path.join(self.folder, "MAG", folder, categories[category])))
        self.click(*list_line(files.index(name)))
        self.both("mousemove", *REST)
        # The picture, or at least the selected line, changes (two files may look alike).
        poll(name + " to show", lambda: (lambda f: not f.same(before, VIEWPORT) or not f.same(before, LIST))(
            self.winx.frame()))

    def test_2a_a_page_opens_and_scrolls(self):
        self.open_file(ASCII_BUTTON, 0, "fern.png")
        top = self.assertClose(VIEWPORT, "the page")
        self.both("mousemove", 512, 400, "click", "--repeat", 3, "--delay", 80, 5)
        poll("the page to scroll", lambda: not self.winx.frame().same(top, VIEWPORT))
        self.assertClose(VIEWPORT, "the page scrolled")

    def test_2b_metafiles_draw_and_full_screen_comes_and_goes(self):
        # The sample's metafiles (lines, fills, text, an ellipse) lie below the list's first
        # ten lines: the picture view's Down key reaches them from the tenth.
        self.open_file(HIRES_BUTTON, 1, "ripples.png")
        for name in ("shapes.emf", "shapes.wmf"):
            before = settled(self.winx)
            self.both("key", "Down")
            poll(name + " to show", lambda: not self.winx.frame().same(before, VIEWPORT))
            shown = self.assertClose(VIEWPORT, name, METAFILE_TOLERANCE)
        box = settled(self.winx)
        self.assertTrue(box.same(shown, VIEWPORT))
        self.click(512, 420)
        poll("full screen", lambda: not self.winx.frame().same(box, (0, 0, 160, 100)))
        self.assertClose((0, 0, W, H), "the full-screen picture", METAFILE_TOLERANCE)
        self.click(512, 420)
        poll("the way back", lambda: self.winx.frame().same(box, (0, 0, W, 180)))
        self.both("mousemove", *REST)

    def test_2c_a_damaged_picture_shows_the_same_box(self):
        before = settled(self.winx)
        self.click(*HIRES_BUTTON)
        self.click(*category_row(2))
        self.click(*list_line(0))  # broken.png sorts first
        poll("the error box", lambda: not self.winx.frame().same(before, (0, 0, W, H)))
        box = self.assertClose((0, 0, W, H), "the error box")
        self.both("key", "Return")
        poll("the box to go", lambda: not self.winx.frame().same(box, (0, 0, W, H)))

    def test_2d_names_in_other_scripts_list_and_open(self):
        self.assertClose(LIST, "the file list with names in other scripts")
        for name in NAMES:
            self.open_file(HIRES_BUTTON, 2, name)
            self.assertClose(VIEWPORT, name)

    def test_3_version_and_help_reach_the_console(self):
        version = self.wine.run(self.exe, "--version")
        linux = subprocess.run([ARGS.native, "--version"], capture_output=True, text=True)
        self.assertEqual(version.stdout.replace("\r\n", "\n"), linux.stdout)
        usage = self.wine.run(self.exe, "--help")
        self.assertIn("--window", usage.stdout)

    def test_4_checker_reports_as_on_linux(self):
        ours = self.wine.run(self.checker, "--no-cache", ".")
        theirs = subprocess.run([ARGS.checker, "--no-cache", self.folder], capture_output=True, text=True)
        first = lambda text: [l for l in text.replace("\r\n", "\n").splitlines() if l.strip()][-1:]
        self.assertEqual(ours.returncode, theirs.returncode, ours.stdout + ours.stderr)
        self.assertEqual(first(ours.stdout), first(theirs.stdout))


class AudioTest(unittest.TestCase):
    """The first module as each program renders it through SDL's disk audio driver."""

    SECONDS = 2.0
    RATE = 44100

    def render(self, start, path):
        """Runs a program until its file holds the wanted seconds after the music starts."""
        want = int((self.SECONDS + 3) * self.RATE * 8)  # float stereo, with the start's silence
        process = start()
        try:
            poll("%s to hold %d bytes" % (path, want),
                 lambda: os.path.exists(path) and os.path.getsize(path) >= want, deadline=120)
        finally:
            stop(process)
        with open(path, "rb") as f:
            return music(f.read(), int(self.SECONDS * self.RATE))

    def test_the_first_module_sounds_as_on_linux(self):
        work = tempfile.mkdtemp(prefix="fernwick-windows-audio-")
        self.addCleanup(shutil.rmtree, work, True)
        with zipfile.ZipFile(ARGS.zip) as z:
            z.extractall(work)
        folder = glob.glob(os.path.join(work, "fernwick-*-windows-x64"))[0]
        displays = [Display("1280x1024"), Display("1280x1024")]
        for d in displays:
            self.addCleanup(d.close)
        wine = Wine(ARGS.cache, displays[0])
        self.addCleanup(wine.close)
        ours_path, theirs_path = os.path.join(work, "windows.raw"), os.path.join(work, "linux.raw")
        # No SDL_DISKAUDIODELAY: on Windows setting it clobbers the file's name.
        ours = self.render(lambda: wine.start(os.path.join(folder, "fernwick.exe"), "--window",
                                              SDL_AUDIODRIVER="disk",
                                              SDL_DISKAUDIOFILE="Z:" + ours_path.replace("/", "\\")),
                           ours_path)
        theirs = self.render(lambda: subprocess.Popen(
            [ARGS.native, "--window", folder],
            env=dict(displays[1].env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=theirs_path,
                     ASAN_OPTIONS="detect_leaks=0"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), theirs_path)
        self.assertEqual(len(ours), len(theirs))
        worst = max(abs(a - b) for a, b in zip(ours, theirs))
        loudest = max(abs(v) for v in theirs)
        self.assertGreater(loudest, 0.01, "the Linux program rendered silence")
        # The same library and the same settings: the same samples, but for rounding.
        print("largest difference %.8f (loudest sample %.3f)" % (worst, loudest), file=sys.stderr)
        self.assertLess(worst, 1e-4, "largest difference %.6f (loudest sample %.3f)" % (worst, loudest))


def music(raw, frames):
    """frames stereo frames of float samples from the first that is not silent."""
    import array
    samples = array.array("f", raw[:len(raw) // 4 * 4])
    start = next((i for i, v in enumerate(samples) if abs(v) > 1e-6), None)
    assert start is not None, "the output is silent"
    start -= start % 2
    assert len(samples) - start >= frames * 2, "the output ends early"
    return samples[start:start + frames * 2]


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
