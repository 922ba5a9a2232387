#!/usr/bin/env python3
"""Serves a packed site (scripts/web.sh) on this machine only, at 127.0.0.1, with the
precompressed .br and .gz files the pack step writes, and prints the address.

usage: serve.py [SITE] [--port N]   (SITE defaults to build/web, port to 8000; 0 picks a free one)
"""
import argparse
import functools
import http.server
import os
import sys


class PrecompressedHandler(http.server.SimpleHTTPRequestHandler):
    """Sends FILE.br or FILE.gz in place of FILE when the browser takes that encoding."""

    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".json": "application/json", ".webp": "image/webp"})

    def send_head(self):
        path = self.translate_path(self.path)
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        if os.path.isfile(path):
            for encoding, suffix in (("br", ".br"), ("gzip", ".gz")):
                if encoding in accepted and os.path.isfile(path + suffix):
                    return self.send_encoded(path, path + suffix, encoding)
        return super().send_head()

    def send_encoded(self, path, encoded, encoding):
        f = open(encoded, "rb")
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(size))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site", nargs="?", default=os.path.join(os.path.dirname(__file__), "../../build/web"))
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    site = os.path.realpath(args.site)
    if not os.path.isfile(os.path.join(site, "index.html")):
        print("serve.py: %s holds no packed site (run scripts/web.sh)" % site, file=sys.stderr)
        return 2
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", args.port), functools.partial(PrecompressedHandler, directory=site))
    print("Serving %s at http://127.0.0.1:%d/ (Ctrl+C ends it)" % (site, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
