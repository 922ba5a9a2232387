#!/usr/bin/env python3
"""scripts/web/site.py icons|issue|shelf|worker ...

Makes a packed site pages a phone can keep: the program's icon enlarged (whole
pixels) for home screens; for each issue its name as the page's title and a web
app manifest; and the offline worker, stamped with the pack's version (a hash of
every file, so a new pack is a new worker) and the files it keeps at once.
"""
import argparse
import hashlib
import html
import json
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_rgb_png(path):
    """The pixels of an 8-bit RGB, non-interlaced PNG, as rows of bytes."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 2, 0):
                raise ValueError(path + ": not an 8-bit RGB PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def write_rgb_png(path, width, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def enlarge(rows, factor):
    out = []
    for r in rows:
        line = b"".join(r[i:i + 3] * factor for i in range(0, len(r), 3))
        out.extend([line] * factor)
    return out


def pack_version(site):
    digest = hashlib.sha256()
    for folder, dirs, files in sorted(os.walk(site)):
        dirs.sort()
        for name in sorted(files):
            if name == "sw.js":
                continue
            path = os.path.join(folder, name)
            digest.update(os.path.relpath(path, site).encode() + b"\0")
            with open(path, "rb") as f:
                digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()[:16]


def write_icons(folder):
    width, _, rows = read_rgb_png(os.path.join(ROOT, "app/assets/icon.png"))
    for size in (192, 512):
        factor = size // width
        big = enlarge(rows, factor)
        write_rgb_png(os.path.join(folder, "icon-%d.png" % size), width * factor, big)


def write_manifest(folder, title, icons):
    manifest = {
        "name": title,
        "short_name": title if len(title) <= 12 else title[:12].rstrip(),
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "orientation": "landscape",
        "background_color": "#000000",
        "theme_color": "#000000",
        "icons": [{"src": icons + "icon-%d.png" % s, "sizes": "%dx%d" % (s, s), "type": "image/png"}
                  for s in (192, 512)],
        "shortcuts": [{"name": "Save for offline reading", "url": "./?save"}],
    }
    with open(os.path.join(folder, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)


def set_title(page, title):
    text = open(page, encoding="utf-8").read()
    start, end = text.index("<title>"), text.index("</title>")
    text = text[:start] + "<title>" + html.escape(title, quote=False) + text[end:]
    open(page, "w", encoding="utf-8").write(text)


def share(page, shared):
    """The page's scripts and icons from the shared program files."""
    if not shared:
        return
    text = open(page, encoding="utf-8").read()
    for name in ("touch.js", "page.js", "icon-192.png"):
        text = text.replace('"%s"' % name, '"%s%s"' % (shared, name))
    open(page, "w", encoding="utf-8").write(text)


def write_shelf(site, issues):
    """The shelf page: each issue's cover (its poster) and title, linking to its folder."""
    items, listed = [], []
    for folder, title in issues:
        items.append('<li><a class="issue" href="%s/"><img src="%s/poster.webp" width="1024" height="768" '
                     'alt=""><span class="title">%s</span></a></li>'
                     % (html.escape(folder), html.escape(folder), html.escape(title)))
        listed.append({"title": title, "folder": folder + "/", "cover": folder + "/poster.webp"})
    page = open(os.path.join(ROOT, "platform/web/shelf.html"), encoding="utf-8").read()
    page = page.replace("<!-- ISSUES -->", "\n".join(items))
    open(os.path.join(site, "index.html"), "w", encoding="utf-8").write(page)
    with open(os.path.join(site, "shelf.json"), "w") as f:
        json.dump({"issues": listed}, f, ensure_ascii=False)


def write_worker(site, core):
    source = open(os.path.join(ROOT, "platform/web/sw.js"), encoding="utf-8").read()
    source = source.replace("'PACK-VERSION'", json.dumps(pack_version(site)))
    source = source.replace("CORE_FILES", json.dumps(sorted(core)))
    open(os.path.join(site, "sw.js"), "w", encoding="utf-8").write(source)


def main():
    parser = argparse.ArgumentParser()
    steps = parser.add_subparsers(dest="step", required=True)
    icons = steps.add_parser("icons", help="the program's icon for home screens, into a folder")
    icons.add_argument("folder")
    issue = steps.add_parser("issue", help="an issue's title and manifest")
    issue.add_argument("folder", help="where the issue's index.html is")
    issue.add_argument("title")
    issue.add_argument("--shared", default="", help="path from there to the shared program files")
    shelf = steps.add_parser("shelf", help="the shelf page of several issues")
    shelf.add_argument("site")
    shelf.add_argument("issues", nargs="+", help="FOLDER TITLE pairs, in the shelf's order")
    worker = steps.add_parser("worker", help="the offline worker, once everything is packed")
    worker.add_argument("site")
    worker.add_argument("core", nargs="*", help="files it keeps at once, relative to the site")
    args = parser.parse_args()
    if args.step == "icons":
        write_icons(args.folder)
    elif args.step == "issue":
        set_title(os.path.join(args.folder, "index.html"), args.title)
        share(os.path.join(args.folder, "index.html"), args.shared)
        write_manifest(args.folder, args.title, args.shared)
    elif args.step == "shelf":
        write_shelf(args.site, list(zip(args.issues[::2], args.issues[1::2])))
    else:
        write_worker(args.site, args.core)


if __name__ == "__main__":
    main()
