#!/usr/bin/env python3
"""The browser build's costs, in one run:
  - transfer before the first frame: the program (wasm and js, gzip -9) plus the
    files fetched before the first frame, in MB;
  - navigation to the first full frame in headless Chromium, against the native
    program's start to its first presented frame (SDL_RenderPresent) on the same
    issue under Xvfb; medians of several runs;
  - the cost of rendering 60 s of each corpus module with libopenmpt built for the
    browser (under node) against the native libopenmpt.

usage: bench/web/web_bench.py [--site build/web] [--native PROGRAM] [--issue magazine]
                              [--corpus DIR] [--runs N]
The site comes from scripts/web.sh; the native program defaults to the one web.sh
builds in build/web-native.
"""
import argparse
import functools
import gzip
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


def gz(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def transfer_and_web_start(site, runs):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(web_test.Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    browser = web_test.Browser("about:blank")
    try:
        browser.cdp("Network.enable", {})
        browser.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": """
          window.__fwFetched = [];
          const open = XMLHttpRequest.prototype.open;
          XMLHttpRequest.prototype.open = function (method, url) {
            if (window.fernwickFirstFrame === undefined) window.__fwFetched.push(url);
            return open.apply(this, arguments);
          };"""})
        times = []
        fetched = []
        for _ in range(runs):
            browser.driver.get(url)
            web_test.poll("the first frame", lambda: browser.js("return window.fernwickFirstFrame !== undefined"),
                          deadline=60)
            times.append(browser.js("return window.fernwickFirstFrame"))
            fetched = browser.js("return window.__fwFetched")
    finally:
        browser.close()
        server.shutdown()
    program = gz(os.path.join(site, "fernwick.wasm")) + gz(os.path.join(site, "fernwick.js"))
    files = ["index.html", "issue.json"] + [u for u in fetched]
    from urllib.parse import unquote
    first_raw = sum(os.path.getsize(os.path.join(site, unquote(f))) for f in files)
    first_gz = sum(gz(os.path.join(site, unquote(f))) for f in files)
    return program, first_raw, first_gz, fetched, times


def native_start(program, issue, runs):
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
            p = subprocess.Popen([program, issue], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
    args = parser.parse_args()

    program, first_raw, first_gz, fetched, web_times = transfer_and_web_start(args.site, args.runs)
    mb = 1e6
    print("Transfer before the first frame")
    print("  program (fernwick.wasm + fernwick.js, gzip -9): %.2f MB" % (program / mb))
    print("  first-frame files (%d: page, manifest, %s): %.2f MB raw, %.2f MB gzip -9"
          % (len(fetched) + 2, ", ".join(fetched), first_raw / mb, first_gz / mb))
    print("  total (gzip): %.2f MB" % ((program + first_gz) / mb))

    native_times = native_start(args.native, args.issue, args.runs)
    print("Start to the first full frame (median of %d)" % args.runs)
    print("  browser, navigation to first frame: %.0f ms  (runs: %s)"
          % (statistics.median(web_times), ", ".join("%.0f" % t for t in web_times)))
    print("  native, exec to first presented frame: %.0f ms  (runs: %s)"
          % (statistics.median(native_times), ", ".join("%.0f" % t for t in native_times)))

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
