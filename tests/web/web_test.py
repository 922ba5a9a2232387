#!/usr/bin/env python3
"""The browser build end to end: the packed site served from 127.0.0.1, driven in
headless Chromium over the DevTools protocol (through Selenium and chromium-driver),
next to the native program on the same issue under Xvfb. Each step is done on both
and the frames compared, so the browser is held to the desktop's pixels.

usage: web_test.py --site DIR --native PROGRAM --issue DIR
Exit status 77 (skipped) when the site or a tool is missing.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "web"))
from serve import PrecompressedHandler  # noqa: E402

try:
    import selenium  # noqa: F401
except ImportError:  # Debian's python3-selenium, under another Python on the path
    sys.path.append("/usr/lib/python3/dist-packages")

W, H = 1024, 768
DEADLINE = 30.0  # seconds any one expected change may take
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--window-size=1024,768",
                  # As in a desktop browser: sound only after a gesture.
                  "--autoplay-policy=user-gesture-required"]

# Places on the skin.
MUSIC = (355, 108, 116, 34)
ASCII_BUTTON = (242 + 56, 108 + 17)
MUSIC_BUTTON = (355 + 58, 108 + 17)
HIRES_BUTTON = (471 + 57, 108 + 17)
RABBIT = (40, 650)
VIEWPORT = (192, 184, 640, 473)
TITLE = (160, 676, 704, 20)
REST = (120, 400)

# Links as the DevTools protocol emulates them: bytes per second down and up, round trip in ms.
LINKS = {
    "phone": {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 0.75e6 / 8},
    "laptop": {"offline": False, "latency": 40, "downloadThroughput": 10e6 / 8, "uploadThroughput": 5e6 / 8},
    "fast": {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1},
}


def category_row(i):  # the category names: gold letters, 32 pixels apart
    return (192 + 8, 192 + 32 * i + 8)


def list_line(i):  # the file list: 13-pixel lines
    return (884 + 3, 154 + 13 * i + 6)


def listing(issue, section, category):
    """The top of a category's file list as the program shows it once the category is
    open: the category-th folder of MAG/<section>, its files in name order, ten lines.
    (The categories the tests open hold only files the list shows.)"""
    folder = os.path.join(issue, "MAG", section)
    name = sorted(d for d in os.listdir(folder) if os.path.isdir(os.path.join(folder, d)))[category]
    return sorted(os.listdir(os.path.join(folder, name)))[:10]


def poll(what, check, deadline=DEADLINE, every=0.1):
    end = time.monotonic() + deadline
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(every)


class Frame:
    """A 1024x768 frame as packed RGB bytes."""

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


class Browser:
    def __init__(self, url):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix="fernwick-chromium-")
        options = Options()
        # Commands wait for a page's document, not for everything it loads, so what a
        # page shows while it loads can be looked at.
        options.page_load_strategy = "eager"
        options.binary_location = shutil.which("chromium")
        for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + self.profile]:
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        # The page's offline worker would fetch past the emulated links; its own
        # tests (phone_test.py) turn it back on.
        self.cdp("Network.enable", {})
        self.cdp("Network.setBypassServiceWorker", {"bypass": True})
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": W, "height": H, "deviceScaleFactor": 1, "mobile": False})
        # Counts what SDL's audio callback writes: the music's time goes on only
        # while frames are rendered.
        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": """
          window.__fwAudio = { frames: 0, loud: 0 };
          const create = AudioContext.prototype.createScriptProcessor;
          AudioContext.prototype.createScriptProcessor = function () {
            const node = create.apply(this, arguments);
            window.__fwAudio.context = this;
            let handler = null;
            Object.defineProperty(node, 'onaudioprocess', {
              get() { return handler; },
              set(f) {
                handler = f;
                node.addEventListener('audioprocess', (e) => {
                  f(e);
                  const data = e.outputBuffer.getChannelData(0);
                  window.__fwAudio.frames += data.length;
                  for (let i = 0; i < data.length; ++i)
                    if (Math.abs(data[i]) > 1e-4) { window.__fwAudio.loud += 1; break; }
                });
              }});
            return node;
          };"""})
        self.driver.get(url)
        self.x, self.y = 0, 0

    def cdp(self, method, params):
        return self.driver.execute_cdp_cmd(method, params)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def link(self, name):
        self.cdp("Network.enable", {})
        self.cdp("Network.emulateNetworkConditions", LINKS[name])

    def screenshot(self):
        """What the page shows in its frame, as the reader sees it (not the canvas alone)."""
        png = base64.b64decode(self.cdp("Page.captureScreenshot", {"format": "png"})["data"])
        rgb = subprocess.run(["convert", "png:-", "-crop", "%dx%d+0+0" % (W, H), "-depth", "8", "rgb:-"],
                             input=png, check=True, capture_output=True).stdout
        return Frame(rgb)

    def wait_started(self):
        poll("the first frame in the browser",
             lambda: self.js("return window.fernwickFirstFrame !== undefined"), deadline=60)

    def frame(self):
        data = self.js("""
          const c = document.getElementById('canvas');
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          const rgb = new Uint8Array(d.length / 4 * 3);
          for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
            rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
          }
          let s = '';
          for (let i = 0; i < rgb.length; i += 0x8000)
            s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
          return btoa(s);""")
        return Frame(base64.b64decode(data))

    def move(self, x, y):
        self.x, self.y = x, y
        self.cdp("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})

    def click(self, x, y):
        self.move(x, y)
        for kind in ("mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent",
                     {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def list_lines(self):
        return [n for n in self.element_text("Label2").split("\r\n") if n]

    def wait_list(self, lines):
        """Waits for the file list to show exactly these lines. A category's press is
        handled in its turn, and the list keeps the last category's text meanwhile, so a
        line's place must not be read off the list before the new one is there."""
        return poll("the file list " + ", ".join(lines[:3]) + "...",
                    lambda: self.list_lines() if self.list_lines() == lines else None)

    def element_text(self, name):
        return self.js("return Module.ccall('fernwick_element_text', 'string', ['string'], [arguments[0]])",
                       name)

    def dialog(self):
        text = self.js("return window.fernwickClosed ? '' : Module.ccall('fernwick_dialog', 'string', [], [])")
        if not text:
            return None
        place, _, message = text.partition("\n")
        return tuple(int(v) for v in place.split()), message

    def audio(self):
        return self.js("return [window.__fwAudio.frames, window.__fwAudio.loud]")

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class Native:
    """The desktop program on the same issue in an Xvfb of the frame's size."""

    def __init__(self, program, issue):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy",
                   ASAN_OPTIONS="detect_leaks=0")
        self.env = env
        self.program = subprocess.Popen([program, issue], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def frame(self):
        rgb = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "rgb:-"],
                             env=self.env, check=True, capture_output=True).stdout
        return Frame(rgb)

    def wait_started(self):
        def shown():
            f = self.frame()
            return f if any(f.rgb[i] for i in range(0, len(f.rgb), 997)) else None
        poll("the native window", shown, deadline=90)

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def move(self, x, y):
        self.xdo("mousemove", x, y)

    def click(self, x, y):
        self.xdo("mousemove", x, y, "click", "1")

    def close(self):
        for p in (self.program, self.xvfb):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()


def settled(side, rect=(0, 0, W, H), deadline=DEADLINE):
    """The frame once the region has stopped changing (easing, loading)."""
    last = [side.frame()]

    def still():
        time.sleep(0.4)
        f = side.frame()
        same = f.same(last[0], rect)
        last[0] = f
        return f if same else None
    return poll("the screen to settle", still, deadline)


class Refusing(PrecompressedHandler):
    """Serves the site as scripts/web/serve.py does, but refuses the test issue's gone.png,
    which the manifest still lists, stops half-way through cut.png, and under /missing/
    and /short/ has no program or half of it."""

    def do_GET(self):
        if self.path.endswith("/gone.png") or self.path == "/missing/fernwick.wasm":
            self.send_error(404)
            return
        if self.path.endswith("/cut.png") or self.path == "/short/fernwick.wasm":
            with open(self.translate_path(self.path.replace("/short/", "/")), "rb") as f:
                data = f.read()
            half = data[:len(data) // 2]
            self.send_response(200)
            if self.path.endswith("/cut.png"):
                # The connection drops in mid-transfer.
                self.send_header("Content-Length", str(len(data)))
                self.close_connection = True
            else:
                # A program file cut short, as by an upload that stopped: whole as HTTP.
                self.send_header("Content-Type", "application/wasm")
                self.send_header("Content-Length", str(len(half)))
            self.end_headers()
            self.wfile.write(half)
            return
        for prefix in ("/missing/", "/short/"):
            if self.path.startswith(prefix):
                self.path = "/" + self.path[len(prefix):]
        super().do_GET()


class WebTest(unittest.TestCase):
    """The steps run in order on one session of each program."""

    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Refusing, directory=ARGS.site))
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d/" % cls.server.server_address[1]
        url = cls.base + "index.html"
        cls.native = Native(ARGS.native, ARGS.issue)
        cls.web = Browser(url)
        cls.web.wait_started()
        cls.native.wait_started()

    @classmethod
    def tearDownClass(cls):
        cls.web.close()
        cls.native.close()
        cls.server.shutdown()

    def both(self, action, *args):
        for side in (self.web, self.native):
            getattr(side, action)(*args)

    def assertClose(self, rect, what, deadline=DEADLINE):
        """Polls until the region matches the native frame within 1/255 on average."""
        diff = [None]

        def close():
            n, w = settled(self.native, rect), settled(self.web, rect)
            diff[0] = w.mean_diff(n, rect)
            return diff[0] < 1.0
        try:
            poll(what, close, deadline)
        except AssertionError:
            self.fail("%s: mean difference %.3f of 255" % (what, diff[0]))

    def test_1_first_frame_equals_the_native_frame(self):
        self.both("move", *REST)
        first = self.web.frame()
        frames, _ = self.web.audio()
        self.assertEqual(frames, 0, "music sounded before any press")
        self.assertClose((0, 0, W, H), "the first frame")
        self.__class__.native_first = settled(self.native)
        # Before a press the music's time stands still.
        self.assertEqual(self.web.audio()[0], 0)
        self.assertTrue(self.web.element_text("Label3"), "no title line")
        self.__class__.first = first

    def test_2_hovering_music_lights_it(self):
        self.both("move", *MUSIC_BUTTON)
        poll("MUSIC to light", lambda: not self.web.frame().same(self.first, MUSIC))
        self.assertClose(MUSIC, "the lit MUSIC button")
        self.both("move", *REST)
        poll("MUSIC to go out", lambda: self.web.frame().same(self.first, MUSIC))

    def test_3_after_a_press_the_music_plays_and_its_title_shows(self):
        self.both("click", *ASCII_BUTTON)
        title = self.web.element_text("Label3")
        self.assertIn(" - ", title)
        poll("the music's time to go on", lambda: self.web.audio()[1] > 5)
        frames = self.web.audio()[0]
        poll("the music's time to advance further", lambda: self.web.audio()[0] > frames)
        self.assertClose(TITLE, "the title line")

    def test_4_a_list_press_opens_a_page(self):
        self.both("click", *category_row(0))
        self.web.wait_list(listing(ARGS.issue, "ASCII", 0))
        before = self.web.frame()
        self.both("click", *list_line(0))
        poll("the page", lambda: not self.web.frame().same(before, VIEWPORT))
        self.assertClose(VIEWPORT, "the page")

    def open_hires(self, category, name):
        self.both("click", *HIRES_BUTTON)
        self.both("click", *category_row(category))
        names = self.web.wait_list(listing(ARGS.issue, "HIRES", category))
        self.both("click", *list_line(names.index(name)))

    def test_5_an_emf_shows_as_natively_and_full_screen_comes_and_goes(self):
        self.open_hires(2, "shapes.emf")
        self.assertClose(VIEWPORT, "the EMF picture")
        box = settled(self.web)
        self.both("click", 512, 420)
        poll("full screen", lambda: not self.web.frame().same(box, (0, 0, 160, 100)))
        self.assertClose((0, 0, W, H), "the full-screen picture")
        self.both("click", 512, 420)
        poll("the way back from full screen", lambda: self.web.frame().same(box, (0, 0, W, 180)))

    def test_6_a_damaged_picture_shows_the_same_box(self):
        self.open_hires(2, "broken.png")
        place, text = poll("the error box", self.web.dialog)
        self.assertIn("PNG", text)
        self.assertClose(place, "the error box")
        self.both("click", place[0] + place[2] // 2, place[1] + place[3] - 20)
        poll("the box to go", lambda: self.web.dialog() is None)

    def test_6b_a_failed_fetch_is_a_failed_load(self):
        # Natively the files are there; in the browser the server refuses one and
        # stops half-way through the other. The box names the file as in the issue.
        for name in ("gone.png", "cut.png"):
            self.web.click(*HIRES_BUTTON)
            self.web.click(*category_row(2))
            names = self.web.wait_list(listing(ARGS.issue, "HIRES", 2))
            self.web.click(*list_line(names.index(name)))
            place, text = poll("the error box", self.web.dialog)
            self.assertEqual(text, "Cannot open file /MAG/HIRES/ZTEST/%s." % name)
            self.web.click(place[0] + place[2] // 2, place[1] + place[3] - 20)
            poll("the box to go", lambda: self.web.dialog() is None)
        # The native side opens the same picture, so both stand at the same place again.
        self.native.click(*HIRES_BUTTON)
        self.native.click(*category_row(2))
        self.native.click(*list_line(names.index("cut.png")))

    def test_7_a_short_module_advances_the_playlist_at_its_end(self):
        self.both("click", *MUSIC_BUTTON)
        self.both("click", *category_row(3))
        names = self.web.wait_list(listing(ARGS.issue, "MUSIC", 3))
        self.both("click", *list_line(names.index("short.mod")))
        short = poll("the short module's title",
                     lambda: (lambda t: t if t.startswith("ZSHORT") else None)(self.web.element_text("Label3")))
        poll("the next module", lambda: self.web.element_text("Label3") != short)

    def test_8_the_rabbit_ends_the_program(self):
        self.web.click(*RABBIT)
        poll("the closed page", lambda: self.web.js("return window.fernwickClosed === true"))
        body = self.web.js("return document.body.innerText")
        self.assertIn("closed", body)
        self.assertTrue(self.web.js("return document.querySelector('a') !== null"))
        self.native.click(*RABBIT)
        poll("the native program to end", lambda: self.native.program.poll() is not None)

    def navigate(self, url):
        """Starts loading url without waiting for it, so what shows early can be seen."""
        if url.startswith("file:"):  # a page on the web may not open one
            self.web.driver.get(url)
            return
        self.web.js("var u = arguments[0]; setTimeout(function () { location.href = u; }, 0)", url)
        poll("the new page", lambda: self.web.js("return location.href") == url, deadline=10)

    def test_9a_on_a_phone_link_the_poster_shows_at_once_and_the_program_takes_over(self):
        web = self.web
        web.cdp("Network.enable", {})
        web.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        web.link("phone")
        start = time.monotonic()
        self.navigate(self.base + "index.html?phone")
        time.sleep(max(0.0, start + 1.0 - time.monotonic()))
        rect = (0, 0, W, H - 3)  # above the progress bar
        diffs = []

        def poster():
            diffs.append((round(time.monotonic() - start, 2), web.screenshot().mean_diff(self.native_first, rect)))
            return diffs[-1][1] < 2.0
        # At 1 s, or on a busy machine at least within the 2.5 s a first paint may take.
        try:
            poll("the poster", poster, deadline=1.5, every=0.05)
        except AssertionError:
            self.fail("no poster; (seconds, mean difference) seen: %s" % diffs)
        print("poster seen at %.2f s" % diffs[-1][0], file=sys.stderr)
        self.assertIsNone(web.js("return window.fernwickFirstFrame"), "the program ran before the poster")
        poll("the progress bar to move", lambda: web.js(
            "var p = document.getElementById('progress'); return p && p.offsetWidth > 0"), deadline=20)
        web.wait_started()
        self.assertFalse(web.js("return !!document.getElementById('poster')"), "the poster stayed")
        self.assertLess(web.frame().mean_diff(self.native_first), 1.0)
        self.assertLess(web.screenshot().mean_diff(self.native_first), 1.0)

    def test_9b_large_files_on_a_slow_link_leave_the_page_and_the_music_running(self):
        web = self.web
        web.link("laptop")
        web.click(*ASCII_BUTTON)  # the first press: the music starts
        poll("the music", lambda: web.audio()[1] > 5)
        # A 1 MB module, then a 5 MB picture: 1 and 4 seconds at 10 Mbit/s, every one
        # of them drawn and heard.
        for button, section, category, name, least_ms in ((MUSIC_BUTTON, "MUSIC", 3, "large.mod", 500),
                                                          (HIRES_BUTTON, "HIRES", 2, "large.bmp", 2000)):
            web.click(*button)
            web.click(*category_row(category))
            names = web.wait_list(listing(ARGS.issue, section, category))
            web.js("""
              const w = window.__wait = { maxGap: 0, busyMs: 0, audioStart: 0, audioEnd: 0, cursor: '' };
              let last = null;
              function tick(t) {
                if (w !== window.__wait) return;
                if (document.documentElement.classList.contains('fw-busy')) {
                  if (!w.cursor) {
                    w.cursor = getComputedStyle(document.getElementById('canvas')).cursor;
                    w.audioStart = window.__fwAudio.frames;
                  }
                  if (last !== null) { w.maxGap = Math.max(w.maxGap, t - last); w.busyMs += t - last; }
                  last = t;
                  w.audioEnd = window.__fwAudio.frames;
                } else {
                  last = null;
                }
                requestAnimationFrame(tick);
              }
              requestAnimationFrame(tick);""")
            before = web.frame()
            web.click(*list_line(names.index(name)))
            # Polled by a cheap question: reading the canvas would itself hold the page.
            poll(name + " to come", lambda: web.js(
                "return !!window.__wait.cursor && !document.documentElement.classList.contains('fw-busy')"),
                deadline=60)
            wait = web.js("return window.__wait")
            print("%s: waited %.0f ms; longest gap %.0f ms; cursor %s"
                  % (name, wait["busyMs"], wait["maxGap"], wait["cursor"]), file=sys.stderr)
            if name == "large.mod":
                poll("its title", lambda: web.element_text("Label3").startswith("ZSHORT - Large one"))
            else:
                poll("the large picture", lambda: not web.frame().same(before, VIEWPORT))
            self.assertGreater(wait["busyMs"], least_ms, wait)
            self.assertEqual(wait["cursor"], "wait", wait)
            self.assertLess(wait["maxGap"], 500, wait)
            self.assertGreater(wait["audioEnd"] - wait["audioStart"], wait["busyMs"] / 1000 * 20000, wait)
            self.assertIsNone(web.dialog())
        web.link("fast")

    def test_9bb_large_pictures_opened_again_and_again_take_no_more_memory(self):
        # The viewer hands back the large buffers it keeps once idle for 5 s; in the
        # browser each must go back to the page's heap, or every picture after such a
        # pause takes its size anew.
        web = self.web
        names = web.wait_list(listing(ARGS.issue, "HIRES", 2))
        heap = []
        for _ in range(3):
            for name in ("shapes.emf", "large.bmp"):
                before = web.frame()
                web.click(*list_line(names.index(name)))
                poll(name, lambda: not web.frame().same(before, VIEWPORT))
                if name == "shapes.emf":
                    time.sleep(6)
            heap.append(web.js("return Module.HEAP8.length"))
        self.assertEqual(heap[1], heap[2], "the heap grew: %s" % heap)

    def test_9c_a_program_that_cannot_load_says_what_to_do(self):
        cases = [
            (self.base + "missing/index.html", "fernwick.wasm"),
            (self.base + "short/index.html", "damaged"),
            ("file://" + os.path.realpath(ARGS.site) + "/index.html", "web server"),
        ]
        for url, words in cases:
            self.navigate(url)
            sentence = poll("the sentence on " + url, lambda: self.web.js("return window.fernwickFailure"))
            self.assertIn(words, sentence)
            self.assertIn(sentence, self.web.js("return document.body.innerText"))
            self.assertFalse(self.web.js("return !!document.getElementById('progress')"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--issue", required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [t for t in ("chromium", "chromedriver", "Xvfb", "xdotool", "import") if not shutil.which(t)]
    if not os.path.isfile(os.path.join(ARGS.site, "fernwick.wasm")):
        missing.append(ARGS.site + "/fernwick.wasm (run scripts/web.sh)")
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("SKIPPED: missing " + ", ".join(missing))
        return 77
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, failfast=True).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
