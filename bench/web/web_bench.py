#!/usr/bin/env python3
"""The browser build's costs, in one run:
  - over emulated "phone" (1.6 Mbit/s, 150 ms) and "laptop" (10 Mbit/s, 40 ms) links in
    headless Chromium: the poster's paint and the program's first frame, from
    navigation, and the KB sent (compressed) before each, served as scripts/web/serve.py does;
  - the longest gap between the page's frames while a 1 MB module and then a 5 MB
    picture come over the laptop link with the music playing (the browser tests' site);
  - the native program's start to its first presented frame (SDL_RenderPresent) on the
    same issue under Xvfb; medians of several runs;
  - the cost of rendering 60 s of each corpus module with libopenmpt built for the
    browser (under node) against the native libopenmpt.

usage: bench/web/web_bench.py [--site build/web] [--native PROGRAM] [--issue magazine]
                              [--corpus DIR] [--runs N]
The site comes from scripts/web.sh; the native program defaults to the one web.sh
builds in build/web-native.
"""
import argparse
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import web_test  # noqa: E402  (the browser and the quiet server)


# On the page: the poster's largest paint, the program's first frame, and what came
# over the wire (bytes as sent, compressed, headers included) before each.
PAGE_TIMES = """
  const lcp = performance.getEntriesByType('largest-contentful-paint');
  const nav = performance.getEntriesByType('navigation')[0];
  const first = window.fernwickFirstFrame;
  const paint = window.__fwLcp || (lcp.length ? lcp[lcp.length - 1].startTime : null) || window.fernwickPosterShown || null;
  let beforePaint = nav.transferSize, beforeProgram = nav.transferSize;
  for (const r of performance.getEntriesByType('resource')) {
    if (paint !== null && r.responseEnd <= paint) beforePaint += r.transferSize;
    if (first !== undefined && r.responseEnd <= first) beforeProgram += r.transferSize;
  }
  return [paint, first === undefined ? null : first, beforePaint, beforeProgram];
"""


def serve(site, handler=web_test.Refusing):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def page_start(site, link, runs):
    """Per run: the poster's paint, the program's first frame (ms from navigation) and the
    KB sent before each, over the emulated link."""
    server, base = serve(site)
    browser = web_test.Browser("about:blank")
    rows = []
    try:
        browser.cdp("Network.enable", {})
        browser.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": """
          new PerformanceObserver(function (list) {
            const e = list.getEntries(); window.__fwLcp = e[e.length - 1].startTime;
          }).observe({ type: 'largest-contentful-paint', buffered: true });"""})
        browser.link(link)
        for _ in range(runs):
            browser.driver.get(base + "index.html")
            web_test.poll("the first frame", lambda: browser.js("return window.fernwickFirstFrame !== undefined"),
                          deadline=120)
            rows.append(browser.js(PAGE_TIMES))
    finally:
        browser.close()
        server.shutdown()
    return rows


class Paced(web_test.Refusing):
    """The laptop link made by the server itself: the issue's files sent at 10 Mbit/s in
    10 ms steps after 40 ms, over real TCP and with no emulation in the browser."""

    def do_GET(self):
        path = self.translate_path(self.path)
        if "/issue/" not in self.path or not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as f:
            data = f.read()
        time.sleep(0.040)
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        step = 10 * 1000 * 1000 // 8 // 100
        for at in range(0, len(data), step):
            self.wfile.write(data[at:at + step])
            self.wfile.flush()
            time.sleep(0.010)


def large_files(site, issue, link):
    """Opens the test issue's 1 MB module and then its 5 MB picture over the laptop link
    (emulated by the browser, or "paced" by the server), the music playing throughout:
    per file, the seconds until it is in, the longest gap between the page's frames, the
    page's tasks over 50 ms, and the audio that went out late (the audio clock ran ahead
    of what the program wrote)."""
    server, base = serve(site, Paced if link == "paced" else web_test.Refusing)
    browser = web_test.Browser(base + "index.html")
    try:
        browser.wait_started()
        if link != "paced":
            browser.link(link)
        browser.click(*web_test.ASCII_BUTTON)
        web_test.poll("the music", lambda: browser.audio()[1] > 5)
        rows = []
        for button, section, category, name in ((web_test.MUSIC_BUTTON, "MUSIC", 3, "large.mod"),
                                                (web_test.HIRES_BUTTON, "HIRES", 2, "large.bmp")):
            browser.click(*button)
            browser.click(*web_test.category_row(category))
            names = browser.wait_list(web_test.listing(issue, section, category))
            # Read before the frames are counted: reading the canvas holds the page itself.
            before = browser.frame()
            browser.js("""
              const ctx = window.__fwAudio.context;
              const w = window.__fwGaps = { maxGap: 0, frames: 0, end: 0, longTasks: [],
                                            clock0: ctx.currentTime, written0: window.__fwAudio.frames };
              new PerformanceObserver(function (list) {
                for (const e of list.getEntries()) if (!w.end) w.longTasks.push(Math.round(e.duration));
              }).observe({ type: 'longtask' });
              let last = null;
              function tick(t) {
                if (w !== window.__fwGaps || w.end) return;
                if (last !== null) w.maxGap = Math.max(w.maxGap, t - last);
                last = t; w.frames++;
                requestAnimationFrame(tick);
              }
              requestAnimationFrame(tick);""")
            start = time.monotonic()
            browser.click(*web_test.list_line(names.index(name)))
            # Polled by cheap questions: reading the canvas would itself hold the page.
            web_test.poll("the fetch", lambda: browser.js(
                "return document.documentElement.classList.contains('fw-busy')"), deadline=10, every=0.02)
            web_test.poll(name, lambda: not browser.js(
                "return document.documentElement.classList.contains('fw-busy')"), deadline=60, every=0.05)
            seconds = time.monotonic() - start
            time.sleep(2.0)  # the decoding after the fetch counts too, paced in steps
            gaps = browser.js("""
              const w = window.__fwGaps, ctx = window.__fwAudio.context;
              w.end = performance.now();
              // Frames the output played against frames the program wrote, over the same time:
              // what is missing went out as silence.
              w.played = (ctx.currentTime - w.clock0) * ctx.sampleRate;
              w.written = window.__fwAudio.frames - w.written0;
              w.rate = ctx.sampleRate;
              return w;""")
            web_test.poll(name + " on show", lambda: not browser.frame().same(before), every=0.2)
            rows.append((name, seconds, gaps))
        return rows
    finally:
        browser.close()
        server.shutdown()


def native_start(command, runs):
    shim = os.path.join(tempfile.mkdtemp(prefix="fernwick-bench-"), "first_present.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, os.path.join(HERE, "first_present.c"), "-ldl"],
                   check=True)
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = ":" + f.readline().strip()
    stamp = shim + ".time"
    times = []
    try:
        for _ in range(runs):
            if os.path.exists(stamp):
                os.remove(stamp)
            env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", LD_PRELOAD=shim,
                       FERNWICK_FIRST_PRESENT=stamp)
            start = time.time()
            p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            web_test.poll("the native first frame", lambda: os.path.exists(stamp) and os.path.getsize(stamp) > 0,
                          deadline=60, every=0.01)
            with open(stamp) as f:
                times.append((float(f.read()) - start) * 1000)
            p.terminate()
            p.wait(10)
    finally:
        xvfb.terminate()
        xvfb.wait()
    return times


def audio(prefix, modules):
    work = tempfile.mkdtemp(prefix="fernwick-render-")
    src = os.path.join(HERE, "render_bench.cpp")
    native = os.path.join(work, "render_native")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "libopenmpt"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["c++", "-std=c++17", "-O2", src, "-o", native] + flags, check=True)
    js = os.path.join(work, "render_web.js")
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs", NODE_OPTIONS="--no-experimental-fetch")
    subprocess.run(["em++", "-std=c++17", "-O2", "-fexceptions", src, "-I" + prefix + "/include",
                    "-L" + prefix + "/lib", "-lopenmpt", "-lz", "-sNODERAWFS=1", "-sALLOW_MEMORY_GROWTH=1",
                    "-sENVIRONMENT=node", "-o", js], check=True, env=env)

    def run(cmd):
        out = subprocess.run(cmd + modules, check=True, capture_output=True, text=True, env=env).stdout
        return {line.rsplit(" ", 1)[0]: float(line.rsplit(" ", 1)[1])
                for line in out.splitlines() if not line.endswith("refused")}
    n, w = run([native]), run(["node", js])
    shutil.rmtree(work, ignore_errors=True)
    return [(m, n[m], w[m]) for m in modules if m in n and m in w]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default=os.path.join(ROOT, "build/web"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build/web-native/fernwick/fernwick"))
    parser.add_argument("--issue", default=os.path.join(ROOT, "magazine"))
    parser.add_argument("--corpus", default=os.environ.get("FERNWICK_CORPUS",
                                                           os.path.expanduser("~/.cache/fernwick-corpus")))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--minimal", default=os.path.join(ROOT, "build/bench/bench/web/fernwick-minimal-start"))
    parser.add_argument("--test-site", default=os.path.join(ROOT, "build/web-test"),
                        help="the browser tests' site (scripts/test.sh packs it), for the large files")
    parser.add_argument("--test-issue", default=os.path.join(ROOT, "build/web-test-issue"),
                        help="the folder the tests' site was packed from")
    args = parser.parse_args()

    kb = 1e3
    print("Program on the wire: fernwick.wasm %.0f KB, as .br %.0f KB, as .gz %.0f KB"
          % tuple(os.path.getsize(os.path.join(args.site, "fernwick.wasm" + e)) / kb for e in ("", ".br", ".gz")))
    print("Start over emulated links (median of %d runs; ms from navigation; KB as sent)" % args.runs)
    for link in ("phone", "laptop"):
        rows = page_start(args.site, link, args.runs)
        med = [statistics.median(r[i] for r in rows) for i in range(4)]
        print("  %-6s poster painted %5.0f ms (%4.0f KB)   program answers %5.0f ms (%5.0f KB)   runs: %s"
              % (link, med[0], med[2] / kb, med[1], med[3] / kb,
                 "; ".join("%.0f/%.0f" % (r[0], r[1]) for r in rows)))
    if args.test_site:
        print("A 1 MB module, then a 5 MB picture, over the laptop link with music playing (aim: longest gap"
              " between frames at most 50 ms); \"laptop\" is the browser's emulation, \"paced\" the server's own")
        for link in ("laptop", "paced"):
            for name, seconds, gaps in large_files(args.test_site, args.test_issue, link):
                print("  %-6s %-9s %4.1f s until in; longest gap %3.0f ms over %d frames; tasks over 50 ms: %s;"
                      " audio played %.0f ms, written %.0f ms (short by %.0f ms)"
                      % (link, name, seconds, gaps["maxGap"], gaps["frames"],
                         ", ".join("%d ms" % t for t in gaps["longTasks"]) or "none",
                         gaps["played"] / gaps["rate"] * 1000, gaps["written"] / gaps["rate"] * 1000,
                         max(0, gaps["played"] - gaps["written"]) / gaps["rate"] * 1000))

    native_times = native_start([args.native, args.issue], args.runs)
    print("Native: exec to first presented frame %.0f ms (median; runs: %s)"
          % (statistics.median(native_times), ", ".join("%.0f" % t for t in native_times)))
    if os.path.exists(args.minimal):
        first_module = os.path.join(args.issue, "MAG", "MUSIC", "AMBIENT", "fernlight.s3m")
        minimal_times = native_start([args.minimal, os.path.join(ROOT, "app", "assets"),
                                      os.path.join(args.issue, "tidewell.png"), first_module], args.runs)
        print("  a minimal SDL program (the same skin, start page and module decoded, one present): %.0f ms;"
              " ratio %.2f (aim: at most 1.1)" % (statistics.median(minimal_times),
                                                   statistics.median(native_times) / statistics.median(minimal_times)))
    else:
        print("  (no %s: build the bench preset for the minimal SDL program)" % args.minimal)

    with open(os.path.join(ROOT, "build/wasm/libs-prefix")) as f:
        prefix = f.read().strip()
    music = os.path.join(args.corpus, "modules")
    modules = sorted(os.path.join(d, f) for d, _, fs in os.walk(music) for f in fs) if os.path.isdir(music) else []
    if not modules:
        print("Audio: no corpus in %s (scripts/get-modules.sh)" % music)
        return 0
    rows = audio(prefix, modules)
    print("Audio: rendering 60 s of each corpus module (s), native libopenmpt vs the browser build under node")
    for m, n, w in rows:
        print("  %-40s native %.3f  web %.3f  ratio %.2f" % (os.path.basename(m)[:40], n, w, w / n))
    tn, tw = sum(r[1] for r in rows), sum(r[2] for r in rows)
    print("  all %d modules: native %.2f s, web %.2f s, ratio %.2f (aim: at most 1.5)" % (len(rows), tn, tw, tw / tn))
    return 0


if __name__ == "__main__":
    sys.exit(main())
