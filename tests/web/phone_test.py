#!/usr/bin/env python3
"""The browser build as a phone reads it: touch, the frame in the visible viewport,
Back, reading offline, and a shelf of issues. Headless Chromium with device and
touch emulation over the DevTools protocol; the site is served from 127.0.0.1 by
a server the test starts (and, for offline reading, stops).

usage: phone_test.py --site DIR --shelf DIR --issue-name FOLDER
Exit status 77 (skipped) when a site or a tool is missing.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test  # noqa: E402
from web_test import H, W, VIEWPORT, Frame, category_row, list_line, listing, poll, settled  # noqa: E402

ASCII_BUTTON, HIRES_BUTTON, MUSIC_BUTTON = web_test.ASCII_BUTTON, web_test.HIRES_BUTTON, web_test.MUSIC_BUTTON
MUSIC = web_test.MUSIC
LIST = (884, 154, 130, 130)  # the file list's ten lines


class Quiet(web_test.PrecompressedHandler):
    def log_message(self, *args):
        pass

    def send_head(self):
        # A stalled link: the connection is taken, and nothing comes back.
        while getattr(self.server, "stalled", False):
            time.sleep(0.05)
        if getattr(self.server, "gone", False):  # stopped meanwhile: no answer at all
            self.close_connection = True
            return None
        return super().send_head()


class Server:
    """The site as scripts/web/serve.py serves it, on a free port of 127.0.0.1."""

    def __init__(self, site):
        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Quiet, directory=site))
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def stall(self, stalled):
        self.httpd.stalled = stalled

    def stop(self):  # the connection is gone: nothing answers on the port
        self.httpd.gone = True
        self.httpd.stalled = False
        self.httpd.shutdown()
        self.httpd.server_close()


class Phone(web_test.Browser):
    """Chromium with a touch screen of the given size and pixel ratio."""

    def __init__(self, url, width=W, height=H, ratio=1, mobile=False):
        super().__init__("about:blank")
        self.cdp("Network.setBypassServiceWorker", {"bypass": False})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.metrics(width, height, ratio, mobile)
        self.driver.get(url)

    def metrics(self, width, height, ratio, mobile):
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})

    def canvas_rect(self):
        return self.js("const r = document.getElementById('canvas').getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height];")

    def to_page(self, p):
        left, top, width, height = self.canvas_rect()
        return left + (p[0] + 0.5) * width / W, top + (p[1] + 0.5) * height / H

    def touch(self, kind, p=None):
        points = [] if p is None else [{"x": p[0], "y": p[1], "id": 1, "radiusX": 4, "radiusY": 4}]
        self.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, x, y):
        p = self.to_page((x, y))
        self.touch("touchStart", p)
        self.touch("touchEnd")

    def swipe(self, x, y, dy):
        """A slow vertical swipe of dy frame pixels from (x, y), resting before the lift."""
        steps = max(1, abs(dy) // 8)
        for i in range(steps + 1):
            p = self.to_page((x, y + dy * i / steps))
            self.touch("touchStart" if i == 0 else "touchMove", p)
            time.sleep(0.016)
        time.sleep(0.2)
        self.touch("touchEnd")

    def keeps(self, url):
        """Whether the offline worker controls the page and has kept url (relative to it)."""
        return self.js("return navigator.serviceWorker.controller !== null &&"
                       " caches.match(arguments[0]).then(r => !!r)", url)

    def open_first_logo(self):
        """Opens the first page of the first ASCII category: the list's names, the page shown."""
        self.tap(*ASCII_BUTTON)
        self.tap(*category_row(0))
        names = self.wait_list(listing(ARGS.issue_name, "ASCII", 0))
        before = settled(self)
        self.tap(*list_line(0))
        poll("the page", lambda: not self.frame().same(before, VIEWPORT))
        return names, settled(self, VIEWPORT)

    def reload_and_open_first_logo(self, names):
        self.driver.refresh()
        self.wait_started()
        self.tap(*ASCII_BUTTON)
        self.tap(*category_row(0))
        self.wait_list(names)
        self.tap(*list_line(0))

    def wheel(self, x, y, notches):
        p = self.to_page((x, y))
        self.cdp("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": p[0], "y": p[1],
                                              "deltaX": 0, "deltaY": 100 * notches})


def inside_viewport(phone):
    return phone.js("""
      const r = document.getElementById('canvas').getBoundingClientRect();
      const v = window.visualViewport;
      return [r.left, r.top, r.right, r.bottom, v.width, v.height, window.innerWidth, devicePixelRatio];""")


class PhoneTest(unittest.TestCase):
    """One session on a touch screen; the steps run in order."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(ARGS.site)
        cls.web = Phone(cls.server.url + "index.html")
        cls.web.wait_started()

    @classmethod
    def tearDownClass(cls):
        cls.web.close()
        cls.server.stop()

    def test_1_at_1024x768_the_frame_is_exact_and_a_touch_lights_what_it_is_on(self):
        self.assertEqual(self.web.canvas_rect(), [0, 0, W, H])
        # Packed with no title given: the issue folder's name.
        self.assertEqual(self.web.js("return document.title"), os.path.basename(ARGS.issue_name))
        unlit = settled(self.web)
        note = "return document.getElementById('fw-sound').hidden"
        self.assertFalse(self.web.js(note), "no note that sound waits for a first press")
        self.web.touch("touchStart", self.web.to_page(web_test.MUSIC_BUTTON))
        poll("MUSIC to light under the finger", lambda: not self.web.frame().same(unlit, MUSIC))
        self.web.touch("touchEnd")
        # The lift is a press, the first: the music starts. After it nothing stays lit.
        poll("the music to start", lambda: self.web.audio()[1] > 5)
        poll("MUSIC to go out", lambda: self.web.frame().same(unlit, MUSIC))
        poll("the note on sound to go", lambda: self.web.js(note))

    def test_2_a_tap_opens_a_file_and_a_swipe_scrolls_its_page_as_the_wheel(self):
        self.web.tap(*ASCII_BUTTON)
        self.web.tap(*category_row(0))
        names = self.web.wait_list(listing(ARGS.issue_name, "ASCII", 0))
        before = settled(self.web)
        self.web.tap(*list_line(names.index("fern.png")))
        poll("the page", lambda: not self.web.frame().same(before, VIEWPORT))
        top = settled(self.web, VIEWPORT)
        # Two notches' worth up, from the page's middle: the page moves as two notches down.
        self.web.swipe(512, 500, -120)
        swiped = settled(self.web, VIEWPORT)
        self.assertFalse(swiped.same(top, VIEWPORT), "the swipe did not scroll the page")
        self.web.wheel(512, 400, -2)
        self.assertTrue(settled(self.web, VIEWPORT).same(top, VIEWPORT), "two notches up did not undo it")
        self.web.wheel(512, 400, 2)
        self.assertTrue(settled(self.web, VIEWPORT).same(swiped, VIEWPORT), "not where two notches go")
        # And back down by a swipe the other way.
        self.web.swipe(512, 300, 120)
        self.assertTrue(settled(self.web, VIEWPORT).same(top, VIEWPORT))
        self.assertEqual(self.web.js("return [scrollX, scrollY, visualViewport.scale]"), [0, 0, 1])

    def test_3_a_swipe_over_the_list_scrolls_the_list(self):
        # The swipe holds the list's own arrow, ten lines a second: on a loaded
        # machine a line more or less.
        plasma = sorted(os.listdir(os.path.join(ARGS.issue_name, "MAG", "HIRES", "PLASMA")))
        self.web.tap(*HIRES_BUTTON)
        self.web.tap(*category_row(1))
        self.web.wait_list(listing(ARGS.issue_name, "HIRES", 1))

        def top():
            return plasma.index(self.web.list_lines()[0])
        self.web.swipe(940, 270, -3 * 13)
        poll("about three lines on", lambda: 2 <= top() <= 4, every=0.2)
        time.sleep(0.5)
        moved = top()
        self.web.swipe(940, 180, 2 * 13)
        poll("about two lines back", lambda: 1 <= moved - top() <= 3, every=0.2)
        # The list keeps taking taps where it stands.
        self.web.tap(*list_line(0))
        poll("the picture of the line tapped", lambda: self.web.js(
            "return Module.ccall('fernwick_element_shown', 'number', ['string'], ['Image8'])") == 1)

    def test_4_back_closes_full_screen(self):
        where = self.web.driver.current_url
        # A phone on its side: the controls sit beside the frame.
        self.web.metrics(844, 390, 3, True)
        poll("the controls beside the frame", lambda: self.web.js(
            "return document.getElementById('fw-bar').classList.contains('side')"))
        # The program's full-screen picture is one step back.
        self.web.tap(*HIRES_BUTTON)
        self.web.tap(*category_row(2))
        names = self.web.wait_list(listing(ARGS.issue_name, "HIRES", 2))
        self.web.tap(*list_line(names.index("shapes.emf")))
        shown = "return Module.ccall('fernwick_element_shown', 'number', ['string'], [arguments[0]])"
        poll("the picture", lambda: self.web.js(shown, "Image8") == 1)
        self.web.tap(512, 420)
        poll("the full-screen picture", lambda: self.web.js(shown, "Panel1") == 1)
        poll("its history entry", lambda: self.web.js("return history.state && history.state.fernwickLayer"))
        self.web.driver.back()
        poll("the picture to close", lambda: self.web.js(shown, "Panel1") == 0)
        # And so is the browser's full screen.
        button = self.web.js("const r = document.getElementById('fw-full').getBoundingClientRect();"
                             "return [r.left + r.width / 2, r.top + r.height / 2];")
        self.web.touch("touchStart", button)
        self.web.touch("touchEnd")
        poll("the browser's full screen", lambda: self.web.js("return !!document.fullscreenElement"))
        self.web.driver.back()
        poll("full screen to close", lambda: self.web.js("return !document.fullscreenElement"))
        self.assertEqual(self.web.driver.current_url, where)
        self.assertTrue(self.web.js("return window.fernwickFirstFrame !== undefined && !window.fernwickClosed"))
        self.web.metrics(W, H, 1, False)

    def test_5_the_whole_frame_shows_on_phones_either_way_up(self):
        for width, height in ((390, 844), (844, 390)):
            self.web.metrics(width, height, 3, True)
            left, top, right, bottom, vw, vh, inner, ratio = poll(
                "the frame fitted to %dx%d" % (width, height),
                lambda: (lambda v: v if v[6] == width and abs(v[2] - v[0] - frame_width(v)) < 1 else None)(
                    inside_viewport(self.web)))
            self.assertEqual((inner, ratio), (width, 3), "the page is not laid out at the device's width")
            self.assertGreaterEqual(left, 0)
            self.assertGreaterEqual(top, 0)
            self.assertLessEqual(right, vw + 0.01)
            self.assertLessEqual(bottom, vh + 0.01)
            # The aspect is kept to a device pixel, and the frame meets two edges.
            self.assertLess(abs((right - left) * H - (bottom - top) * W) / H, 1.0 / ratio + 0.01)
            self.assertTrue(abs(right - left - vw) < 0.5 or abs(bottom - top - vh) < 0.5)
        self.web.metrics(W, H, 1, False)


def frame_width(v):
    """The frame's width when it fills the viewport of v with its aspect kept."""
    return min(v[4], v[5] * W / H)


def image_frame(web, url):
    """A 1024x768 picture as the browser decodes it."""
    return Frame(base64.b64decode(web.driver.execute_async_script("""
      const done = arguments[arguments.length - 1];
      const img = new Image();
      img.onload = () => {
        const c = document.createElement('canvas');
        c.width = 1024;
        c.height = 768;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, 1024, 768).data, rgb = new Uint8Array(d.length / 4 * 3);
        for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
          rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
        }
        let s = '';
        for (let i = 0; i < rgb.length; i += 0x8000)
          s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
        done(btoa(s));
      };
      img.onerror = () => done(null);
      img.src = arguments[0];""", url)))


class OfflineTest(unittest.TestCase):
    """A first visit online, then the server gone."""

    def test_a_second_visit_reads_what_was_fetched_and_says_what_was_not(self):
        server = Server(ARGS.site)
        web = Phone(server.url + "index.html")
        try:
            web.wait_started()
            poll("the offline worker", lambda: web.keeps("fernwick.wasm"), deadline=60)
            names, page = web.open_first_logo()
            # The next page of the list came too, unasked.
            poll("the next page fetched ahead", lambda: web.keeps("issue/MAG/ASCII/LOGOS/" + names[1]))
            server.stop()
            web.reload_and_open_first_logo(names)
            poll("the page fetched before", lambda: settled(web, VIEWPORT).same(page, VIEWPORT))
            web.tap(*list_line(1))
            poll("the page fetched ahead", lambda: not settled(web, VIEWPORT).same(page, VIEWPORT))
            self.assertIsNone(web.dialog())
            # A file never fetched: the desktop's box, naming the file in the issue.
            web.tap(*ASCII_BUTTON)
            web.tap(*category_row(2))
            stories = web.wait_list(listing(ARGS.issue_name, "ASCII", 2))
            web.tap(*list_line(0))
            _, text = poll("the error box", web.dialog)
            self.assertEqual(text, "Cannot open file /MAG/ASCII/STORIES/%s." % stories[0])
        finally:
            web.close()


class StalledTest(unittest.TestCase):
    """A link that is up but answers nothing: what was kept is read all the same."""

    def test_a_link_that_answers_nothing_gives_what_was_kept(self):
        server = Server(ARGS.site)
        web = Phone(server.url + "index.html")
        try:
            web.wait_started()
            poll("the offline worker", lambda: web.keeps("fernwick.wasm"), deadline=60)
            names, page = web.open_first_logo()
            poll("the page kept", lambda: web.keeps("issue/MAG/ASCII/LOGOS/" + names[0]))
            server.stall(True)
            web.reload_and_open_first_logo(names)
            poll("the kept page", lambda: settled(web, VIEWPORT).same(page, VIEWPORT))
            self.assertIsNone(web.dialog())
        finally:
            web.close()
            server.stop()


class InstallTest(unittest.TestCase):
    """The page as something a phone installs and keeps: its manifest, icons, and
    the whole issue saved by its control, then read with the connection gone."""

    def test_the_manifest_installs_and_a_saved_issue_reads_offline(self):
        server = Server(ARGS.site)
        web = Phone(server.url + "index.html")
        try:
            manifest = web.js("""
              const l = document.querySelector('link[rel=manifest]');
              return fetch(l.href).then(r => r.json()).then(m => Promise.all(m.icons.map(i =>
                fetch(new URL(i.src, l.href)).then(r => r.ok && r.headers.get('content-type'))))
                .then(kinds => [m, kinds]));""")
            self.assertEqual(manifest[0]["display"], "fullscreen")
            self.assertEqual(manifest[0]["orientation"], "landscape")
            self.assertEqual(manifest[0]["name"], web.js("return document.title"))
            self.assertEqual(manifest[1], ["image/png"] * 2)
            # The control names the size before anything is saved, and is pressed as
            # soon as it shows: the worker may not control the page yet.
            web.js("""
              window.__said = [];
              new MutationObserver(() => __said.push(document.getElementById('fw-save').textContent))
                .observe(document.getElementById('fw-bar'), {subtree: true, childList: true, characterData: true});""")
            offer = poll("the save control", lambda: web.js(
                "const b = document.getElementById('fw-save'); return b.hidden ? null : b.textContent"))
            self.assertRegex(offer, r"^Save for offline reading \(\d+\.\d MB\)$")
            web.js("document.getElementById('fw-save').click()")
            poll("the issue saved", lambda: web.js(
                "return document.getElementById('fw-save').textContent.startsWith('Saved')"), deadline=120)
            said = web.js("return __said")
            self.assertTrue(any(t.startswith("Saving for offline reading: ") for t in said), said)
            missing = web.js("""
              return fetch('issue.json').then(r => r.json()).then(m => Promise.all(
                m.entries.filter(e => e[1] >= 0).map(e => {
                  const url = e[2] || e[0].split('/').map(encodeURIComponent).join('/');
                  return caches.match(url, {ignoreSearch: true}).then(r => r ? null : e[0]);
                }))).then(l => l.filter(x => x));""")
            self.assertEqual(missing, [], "files said to be saved but not kept")
            server.stop()
            web.driver.refresh()
            web.wait_started()
            # A file no press ever asked for: a page of a category never opened.
            web.tap(*ASCII_BUTTON)
            web.tap(*category_row(2))
            web.wait_list(listing(ARGS.issue_name, "ASCII", 2))
            before = settled(web, VIEWPORT)
            web.tap(*list_line(0))
            poll("the saved page", lambda: not settled(web, VIEWPORT).same(before, VIEWPORT))
            self.assertIsNone(web.dialog())
        finally:
            web.close()
            server.stop()


class NewPackTest(unittest.TestCase):
    """A reader who visited once, then the issue packed anew: the next online visit
    replaces what the offline worker kept, so reading offline shows the new pack."""

    def test_the_next_online_visit_keeps_the_new_pack(self):
        site = tempfile.mkdtemp(prefix="fernwick-pack-")
        shutil.rmtree(site)
        shutil.copytree(ARGS.site, site)
        server = Server(site)
        web = Phone(server.url + "index.html")
        keys = "return caches.keys()"
        try:
            web.wait_started()
            poll("the start page kept", lambda: web.keeps("issue/tidewell.png"), deadline=60)
            old = settled(web, VIEWPORT)
            old_caches = web.js(keys)
            # What scripts/web.sh writes for a new pack: new files, their sizes in the
            # manifest, a worker of a new version.
            start = os.path.join(site, "issue", "tidewell.png")
            shutil.copyfile(os.path.join(site, "issue", "MAG", "ASCII", "LOGOS", "blocks.png"), start)
            with open(os.path.join(site, "issue.json")) as f:
                manifest = json.load(f)
            for entry in manifest["entries"]:
                if entry[0] == "issue/tidewell.png":
                    entry[1] = os.path.getsize(start)
            with open(os.path.join(site, "issue.json"), "w") as f:
                json.dump(manifest, f)
            with open(os.path.join(site, "sw.js")) as f:
                worker = re.sub(r'var VERSION = "[0-9a-f]+";', 'var VERSION = "0123456789abcdef";', f.read())
            with open(os.path.join(site, "sw.js"), "w") as f:
                f.write(worker)
            for name in ("issue.json", "sw.js"):
                for ext in (".br", ".gz"):
                    if os.path.exists(os.path.join(site, name + ext)):
                        os.remove(os.path.join(site, name + ext))
            web.driver.refresh()
            web.wait_started()
            new = poll("the new start page", lambda: (lambda f: None if f.same(old, VIEWPORT) else f)(
                settled(web, VIEWPORT)))
            poll("the old pack's cache replaced", lambda: web.js(keys) == ["fernwick-0123456789abcdef"],
                 deadline=60)
            self.assertNotIn("fernwick-0123456789abcdef", old_caches)
            server.stop()
            web.driver.refresh()
            web.wait_started()
            poll("the new start page offline", lambda: settled(web, VIEWPORT).same(new, VIEWPORT))
            self.assertIsNone(web.dialog())
        finally:
            web.close()
            server.stop()
            shutil.rmtree(site, ignore_errors=True)


class ShelfTest(unittest.TestCase):
    def test_each_issue_opens_from_the_shelf_with_its_own_start_page(self):
        with open(os.path.join(ARGS.shelf, "shelf.json")) as f:
            shelf = json.load(f)
        self.assertEqual(len(shelf["issues"]), 2)
        # Packed under umask 077, one issue from its archive: a web server running as
        # another user must still read every file.
        private = []
        for folder, dirs, files in os.walk(ARGS.shelf):
            for name in dirs + files:
                mode = os.stat(os.path.join(folder, name)).st_mode
                if mode & 0o004 == 0 or (name in dirs and mode & 0o001 == 0):
                    private.append(os.path.relpath(os.path.join(folder, name), ARGS.shelf))
        self.assertEqual(private, [], "not readable by others")
        server = Server(ARGS.shelf)
        web = Phone(server.url)
        try:
            titles = poll("the shelf", lambda: web.js(
                "return [...document.querySelectorAll('.issue .title')].map(e => e.textContent)"))
            self.assertEqual(titles, [i["title"] for i in shelf["issues"]])
            covers = []
            for i, issue in enumerate(shelf["issues"]):
                web.driver.get(server.url)
                link = poll("the issue's link", lambda: web.js(
                    "const r = document.querySelectorAll('.issue')[arguments[0]].getBoundingClientRect();"
                    "return r.width ? [r.left + r.width / 2, r.top + r.height / 2] : null", i))
                web.touch("touchStart", link)
                web.touch("touchEnd")
                web.wait_started()
                self.assertEqual(web.js("return document.title"), issue["title"])
                cover = image_frame(web, server.url + issue["cover"])
                covers.append(cover)
                diff = [None]

                def like_cover():
                    diff[0] = settled(web).mean_diff(cover)
                    return diff[0] < 2.0  # the cover is the lossy poster
                try:
                    poll("the issue's start page", like_cover)
                except AssertionError:
                    self.fail("%s: mean difference %.3f from its cover" % (issue["title"], diff[0]))
            self.assertGreater(covers[0].mean_diff(covers[1]), 0.01, "the two issues' covers are the same")
        finally:
            web.close()
            server.stop()


class ShelfOfflineTest(unittest.TestCase):
    """A shelf visited once, an issue opened from it; then the server gone: the shelf
    and that issue still open."""

    def test_the_shelf_and_an_issue_read_there_open_offline(self):
        with open(os.path.join(ARGS.shelf, "shelf.json")) as f:
            issue = json.load(f)["issues"][0]
        server = Server(ARGS.shelf)
        web = Phone(server.url)

        def open_first():
            link = poll("the issue's link", lambda: web.js(
                "const r = document.querySelector('.issue').getBoundingClientRect();"
                "return r.width ? [r.left + r.width / 2, r.top + r.height / 2] : null"))
            web.touch("touchStart", link)
            web.touch("touchEnd")
            web.wait_started()
        try:
            poll("the offline worker", lambda: web.keeps("fernwick.wasm"), deadline=60)
            open_first()
            # Absolute: the page is now the issue's, so a relative name would resolve under it.
            start = server.url + issue["folder"] + "issue/tidewell.png"
            poll("its start page kept", lambda: web.keeps(start), deadline=60)
            cover = image_frame(web, server.url + issue["cover"])
            server.stop()
            web.driver.get(server.url)
            titles = poll("the shelf offline", lambda: web.js(
                "return [...document.querySelectorAll('.issue .title')].map(e => e.textContent)"))
            self.assertEqual(titles[0], issue["title"])
            open_first()
            poll("the issue's start page offline", lambda: settled(web).mean_diff(cover) < 2.0)
            self.assertIsNone(web.dialog())
        finally:
            web.close()
            server.stop()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--shelf", required=True)
    parser.add_argument("--issue-name", required=True, help="the folder the site was packed from")
    ARGS, rest = parser.parse_known_args()
    web_test.ARGS = ARGS
    missing = [t for t in ("chromium", "chromedriver") if not shutil.which(t)]
    for site in (ARGS.site, ARGS.shelf):
        if not os.path.isfile(os.path.join(site, "fernwick.wasm")):
            missing.append(site + "/fernwick.wasm (run scripts/web.sh)")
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
