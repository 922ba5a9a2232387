#!/usr/bin/env python3
"""The browser build on a phone, in one run (headless Chromium, medians of N runs):
  - touch: from the end of a swipe (the lift) to the page at rest, against the
    same scroll by the wheel (from its event), the page's pixels watched on every
    animation frame;
  - offline: navigation to the first frame on a second visit with the server
    gone, against the first visit's;
  - the shelf: bytes transferred before its first paint on the phone link, for a
    shelf of three issues.

usage: bench/web/phone_bench.py [--site build/web-test] [--issue build/web-test-issue] [--runs N]
The shelf of three is packed by this script from --issue (scripts/web.sh).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import phone_test  # noqa: E402
import web_test  # noqa: E402
from web_test import category_row, list_line, poll, settled, VIEWPORT  # noqa: E402

# Watches the viewport's pixels each animation frame; the time of the last change.
WATCH = """
  const c = document.getElementById('canvas'), g = c.getContext('2d');
  window.__fwRest = { last: performance.now(), sum: -1 };
  (function look() {
    const d = g.getImageData(192, 184, 640, 473).data;
    let s = 0;
    for (let i = 0; i < d.length; i += 64) s = (s * 31 + d[i]) | 0;
    if (s !== window.__fwRest.sum) { window.__fwRest.sum = s; window.__fwRest.last = performance.now(); }
    window.__fwRest.raf = requestAnimationFrame(look);
  })();
  // The moment the gesture ends as the page sees it: the lift, or the wheel's event.
  if (!window.__fwInput) {
    window.__fwInput = true;
    for (const kind of ['touchend', 'wheel'])
      document.addEventListener(kind, () => { window.__fwRest.input = performance.now(); }, true);
  }"""


def at_rest_after(phone, act):
    """ms from the gesture's end (the lift, or the wheel's event, as the page saw it) to
    the last frame that changed the page."""
    phone.js(WATCH)
    act()
    time.sleep(1.0)
    last, end = phone.js("cancelAnimationFrame(window.__fwRest.raf);"
                         "return [window.__fwRest.last, window.__fwRest.input]")
    return max(0.0, last - end)


def touch_figures(site, issue, runs):
    server = phone_test.Server(site)
    phone = phone_test.Phone(server.url + "index.html")
    swipe, wheel = [], []
    try:
        phone.wait_started()
        phone.tap(*phone_test.ASCII_BUTTON)
        phone.tap(*category_row(0))
        names = phone.wait_list(web_test.listing(issue, "ASCII", 0))
        phone.tap(*list_line(names.index("fern.png")))
        settled(phone, VIEWPORT)
        for i in range(runs):
            way = -1 if i % 2 == 0 else 1
            swipe.append(at_rest_after(phone, lambda: phone.swipe(512, 420, way * 120)))
            wheel.append(at_rest_after(phone, lambda: phone.wheel(512, 420, way * 2)))
    finally:
        phone.close()
        server.stop()
    return swipe, wheel


def offline_figures(site, runs):
    first, second = [], []
    for _ in range(runs):
        server = phone_test.Server(site)
        phone = phone_test.Phone(server.url + "index.html")
        try:
            phone.wait_started()
            first.append(phone.js("return window.fernwickFirstFrame"))
            poll("the offline worker", lambda: phone.js(
                "return navigator.serviceWorker.controller !== null && caches.keys().then(k => k.length > 0)"),
                deadline=60)
            time.sleep(1.0)
            server.stop()
            phone.driver.refresh()
            phone.wait_started()
            second.append(phone.js("return window.fernwickFirstFrame"))
        finally:
            phone.close()
    return first, second


def shelf_figures(issue, runs):
    out = tempfile.mkdtemp(prefix="fernwick-shelf-")
    try:
        subprocess.run([os.path.join(ROOT, "scripts", "web.sh"), issue, issue, issue, out], check=True,
                       stdout=subprocess.DEVNULL)
        sizes = []
        for _ in range(runs):
            server = phone_test.Server(out)
            phone = phone_test.Phone("about:blank", 390, 844, 3, True)
            try:
                phone.link("phone")
                phone.driver.get(server.url)
                sizes.append(poll("the shelf's first paint", lambda: phone.js("""
                  const paint = performance.getEntriesByName('first-contentful-paint')[0];
                  if (!paint) return null;
                  const nav = performance.getEntriesByType('navigation')[0];
                  let bytes = nav.transferSize;
                  for (const r of performance.getEntriesByType('resource'))
                    if (r.responseEnd <= paint.startTime) bytes += r.transferSize;
                  return [bytes, paint.startTime];""")))
            finally:
                phone.close()
                server.stop()
        return sizes, sum(os.path.getsize(os.path.join(out, d, "poster.webp")) for d in ("01", "02", "03"))
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web-test"))
    parser.add_argument("--issue", default=os.path.join(ROOT, "build", "web-test-issue"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    med = statistics.median

    swipe, wheel = touch_figures(args.site, args.issue, args.runs)
    print("touch: end of gesture to page at rest, median ms: swipe %.0f, wheel %.0f (runs: %s / %s)"
          % (med(swipe), med(wheel), [round(v) for v in swipe], [round(v) for v in wheel]))
    first, second = offline_figures(args.site, args.runs)
    print("offline: navigation to first frame, median ms: first visit %.0f, second visit offline %.0f"
          % (med(first), med(second)))
    sizes, covers = shelf_figures(args.issue, max(1, args.runs // 2))
    print("shelf of three on the phone link: first paint at %.0f ms after %.1f KB (medians);"
          " the covers are %.0f KB in all" % (med(t for _, t in sizes), med(b for b, _ in sizes) / 1024,
                                              covers / 1024))


if __name__ == "__main__":
    main()
