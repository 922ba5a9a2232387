#!/usr/bin/env python3
"""Crafted archives through fernwick-check (and fernwick, where it ends before any window).

One table: each row builds an archive of a small issue in a fresh sandbox, runs the checker
on it with XDG_RUNTIME_DIR, TMPDIR and the working folder inside the sandbox, and checks
what is listed, what is left out and why, the exit status, and that nothing exists in the
sandbox afterwards but the archive: no private folder, nothing that escaped it. The viewer
runs on each archive too, with no display: it refuses the same archives with the same line,
names the same entries on stderr, and leaves nothing behind when its window cannot open.

usage: archive_cases.py --check FERNWICK_CHECK --viewer FERNWICK --magazine MAGAZINE_DIR
"""
import argparse
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

# A small issue made of the sample issue's files: every file loads, so the folder itself
# checks clean and every problem comes from the archive.
ISSUE_FILES = [
    "tidewell.png",
    "MAG/ASCII/LOGOS/fern.png",
    "MAG/ASCII/LOGOS/blocks.png",
    "MAG/HIRES/PIXELS/sprites.png",
    "MAG/HIRES/PIXELS/lake.png",
    "MAG/MUSIC/GROOVES/brasstacks.mod",
]


def issue(magazine):
    return {name: open(os.path.join(magazine, name), "rb").read() for name in ISSUE_FILES}


def listed_of(files):
    return {n for n in files if n.startswith("MAG/")}


# --- builders: each writes the archive at path from files {name: bytes} ----------------------

def make_zip(path, files, prefix="", method=zipfile.ZIP_DEFLATED, extra=None):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in files.items():
            z.writestr(prefix + name, data)
        for name, data in (extra or {}).items():
            z.writestr(name, data)


def make_tar(path, files, prefix="", mode="w", extra=None):
    with tarfile.open(path, mode) as t:
        for name, data in files.items():
            info = tarfile.TarInfo(prefix + name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
        for info in extra or []:
            t.addfile(info, io.BytesIO(b"x" * info.size) if info.isreg() else None)


def stage(folder, files, prefix):
    for name, data in files.items():
        target = os.path.join(folder, prefix + name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


def make_7z(path, files, prefix=""):
    with tempfile.TemporaryDirectory() as folder:
        stage(folder, files, prefix)
        subprocess.run(["7z", "a", "-bd", "-bso0", path, "."], cwd=folder, check=True)


def make_tar_zst(path, files, prefix=""):
    with tempfile.TemporaryDirectory() as folder:
        stage(folder, files, prefix)
        subprocess.run(["tar", "--zstd", "-cf", path, "."], cwd=folder, check=True)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def make_lha(path, files, prefix=""):
    # Debian has no LHA packer in main; level-0 headers with stored (-lh0-) data are simple
    # enough to write here, with DOS folder separators.
    out = bytearray()
    for name, data in files.items():
        dos = (prefix + name).replace("/", "\\").encode("ascii")
        body = (b"-lh0-" + struct.pack("<IIIBBB", len(data), len(data), 0x5A210000, 0x20, 0,
                                       len(dos)) + dos + struct.pack("<H", crc16(data)))
        out += bytes([len(body), sum(body) & 0xFF]) + body + data
    out += b"\0"
    with open(path, "wb") as f:
        f.write(out)


def with_dos_name(path, files, placeholder, dos_bytes):
    """A zip whose entry named placeholder is stored with dos_bytes and no UTF-8 flag."""
    make_zip(path, files, prefix="issue/")
    data = open(path, "rb").read()
    assert len(placeholder) == len(dos_bytes) and data.count(placeholder) == 2
    open(path, "wb").write(data.replace(placeholder, dos_bytes))


def corrupt_stored(path, files, name):
    make_zip(path, files, prefix="issue/", method=zipfile.ZIP_STORED)
    data = bytearray(open(path, "rb").read())
    at = data.find(files[name]) + len(files[name]) // 2
    data[at] ^= 0xFF
    open(path, "wb").write(data)


def cut_short(path, files):
    ordered = dict(sorted(files.items(), key=lambda kv: kv[0].endswith(".mod")))
    make_zip(path, ordered, prefix="issue/")
    data = open(path, "rb").read()
    # Inside the last entry's data, and the central directory gone with it.
    module = files["MAG/MUSIC/GROOVES/brasstacks.mod"]
    open(path, "wb").write(data[: len(data) - 200 - len(module) // 4])


def sparse_tar(path, files, size):
    with tempfile.TemporaryDirectory() as folder:
        stage(folder, files, "issue/")
        big = os.path.join(folder, "issue/MAG/HIRES/PIXELS/huge.bmp")
        with open(big, "wb") as f:
            f.truncate(size)
            f.seek(size)
            f.write(b"x")
        subprocess.run(["tar", "--sparse", "-cf", path, "issue"], cwd=folder, check=True)


def bomb(path, files):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in files.items():
            z.writestr("issue/" + name, data)
        with z.open("issue/MAG/HIRES/PIXELS/zeros.bmp", "w", force_zip64=True) as f:
            block = bytes(1 << 20)
            for _ in range(96):
                f.write(block)


def tar_info(name, kind, link="", size=0):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = link
    info.size = size
    return info


# --- the table ---------------------------------------------------------------------------------

def cases(files, tools):
    m = "MAG/HIRES/PIXELS/"
    all_listed = listed_of(files)
    rows = [
        # name, file name, builder(path, sandbox), exit, listed, left out {(kind, entry)}, message
        ("top-level issue", "issue.zip", lambda p, s: make_zip(p, files), 0, all_listed, set(), ""),
        ("one top folder", "issue.zip", lambda p, s: make_zip(p, files, "issue42/"), 0, all_listed,
         set(), ""),
        ("one top folder, tar.gz with no telling name", "issue.bin",
         lambda p, s: make_tar(p, files, "issue42/", "w:gz"), 0, all_listed, set(), ""),
        ("tar.bz2 named .zip", "issue.zip", lambda p, s: make_tar(p, files, "Issue/", "w:bz2"), 0,
         all_listed, set(), ""),
        ("tar.xz", "issue.tar.xz", lambda p, s: make_tar(p, files, "a/b/", "w:xz"), 0, all_listed,
         set(), ""),
        ("plain tar, top level", "issue.tar", lambda p, s: make_tar(p, files), 0, all_listed, set(), ""),
        ("lha with DOS separators", "ISSUE.LZH", lambda p, s: make_lha(p, files, "ISSUE42/"), 0,
         all_listed, set(), ""),
        ("two candidate roots", "two.zip",
         lambda p, s: make_zip(p, {}, extra={"a/tidewell.png": files["tidewell.png"],
                                             "b/MAG/ASCII/X/y.png": b"y", "c/d/tidewell.png": b"z"}),
         2, None, set(), "holds more than one issue: 'a/' and 'b/'"),
        ("no root", "none.zip", lambda p, s: make_zip(p, {}, extra={"docs/readme.txt": b"hello"}), 2,
         None, set(), "holds no issue"),
        ("../ entry", "up.zip",
         lambda p, s: make_zip(p, files, "issue/", extra={"../../up.png": b"u",
                                                         "issue/MAG/../../x.png": b"v"}),
         1, all_listed,
         {("unsafe-entry", "../../up.png"), ("unsafe-entry", "issue/MAG/../../x.png")}, ""),
        ("absolute entry", "abs.tar",
         lambda p, s: make_tar(p, files, "issue/",
                               extra=[tar_info(os.path.join(s, "abs.png"), tarfile.REGTYPE, size=3),
                                      tar_info("C:\\abs.png", tarfile.REGTYPE, size=3)]),
         1, all_listed, {("unsafe-entry", "{s}/abs.png"), ("unsafe-entry", "C:\\abs.png")}, ""),
        ("symlink pointing out, then a file through it", "link.tar",
         lambda p, s: make_tar(p, files, "issue/",
                               extra=[tar_info("issue/" + m + "out", tarfile.SYMTYPE, link=s),
                                      tar_info("issue/" + m + "out/escaped.png", tarfile.REGTYPE,
                                               size=3)]),
         1, all_listed, {("unsafe-entry", "issue/" + m + "out")}, ""),
        ("hard link and special files", "hard.tar",
         lambda p, s: make_tar(p, files, "issue/",
                               extra=[tar_info("issue/" + m + "hard.png", tarfile.LNKTYPE,
                                               link="issue/tidewell.png"),
                                      tar_info("issue/" + m + "fifo.png", tarfile.FIFOTYPE),
                                      tar_info("issue/" + m + "tty.png", tarfile.CHRTYPE)]),
         1, all_listed,
         {("unsafe-entry", "issue/" + m + "hard.png"), ("unsafe-entry", "issue/" + m + "fifo.png"),
          ("unsafe-entry", "issue/" + m + "tty.png")}, ""),
        ("code-page-437 name", "dos.zip",
         lambda p, s: with_dos_name(p, {**files, m + "CAF#.PNG": files[m + "lake.png"]}, b"CAF#.PNG",
                                    b"CAF\x90.PNG"),
         1, all_listed | {m + "CAF\u00c9.PNG"}, {("code-page-437", "issue/" + m + "CAF\u00c9.PNG")},
         ""),
        ("backslash paths", "dos2.zip",
         lambda p, s: make_zip(p, {n.replace("/", "\\"): d for n, d in files.items()}, "ISSUE\\"), 0,
         all_listed, set(), ""),
        ("cut short", "cut.zip", lambda p, s: cut_short(p, files), 1,
         all_listed - {"MAG/MUSIC/GROOVES/brasstacks.mod"},
         {("damaged-entry", "issue/MAG/MUSIC/GROOVES/brasstacks.mod")}, ""),
        ("bad checksum in one picture", "crc.zip", lambda p, s: corrupt_stored(p, files, m + "lake.png"),
         1, all_listed - {m + "lake.png"}, {("damaged-entry", "issue/" + m + "lake.png")}, ""),
        ("over the size cap", "huge.tar", lambda p, s: sparse_tar(p, files, 3 << 30), 2, None, set(),
         "unpacks to more than 2 GiB"),
        ("a bomb", "bomb.zip", lambda p, s: bomb(p, files), 2, None, set(),
         "refused as a decompression bomb"),
        ("too many entries", "many.tar",
         lambda p, s: make_tar(p, files, extra=[tar_info("d", tarfile.DIRTYPE)] * 100001), 2, None,
         set(), "holds more than 100000 entries"),
        ("not an archive", "issue.zip", lambda p, s: open(p, "wb").write(os.urandom(4096)), 2, None,
         set(), "cannot read"),
        # mtree names files on the reader's disk: it is no archive to open.
        ("an mtree description", "issue.mtree",
         lambda p, s: open(p, "w").write("#mtree\n./tidewell.png type=file contents=/etc/hostname\n"),
         2, None, set(), "Unrecognized archive format"),
    ]
    if "7z" in tools:
        rows.append(("7z, one top folder", "issue.7z", lambda p, s: make_7z(p, files, "issue42/"), 0,
                     all_listed, set(), ""))
    if "zstd" in tools:
        rows.append(("tar.zst", "issue.tar.zst", lambda p, s: make_tar_zst(p, files, "issue42/"), 0,
                     all_listed, set(), ""))
    return rows


def listed(report):
    return {s["folder"] + c["name"] + "/" + f
            for s in report["sections"] for c in s["categories"] for f in c["files"]}


def leftover(sandbox, keep):
    found = []
    for folder, dirs, names in os.walk(sandbox):
        for name in dirs + names:
            path = os.path.join(folder, name)
            if os.path.relpath(path, sandbox) not in keep:
                found.append(os.path.relpath(path, sandbox))
    return sorted(found)


def run_case(args, row, scratch):
    name, file_name, build, status, want_listed, want_left, message = row
    sandbox = tempfile.mkdtemp(prefix="case-", dir=scratch)
    for sub in ("in", "run", "tmp", "cwd"):
        os.mkdir(os.path.join(sandbox, sub), 0o700)
    # A stale folder of a process that is gone, and one of a process that runs (this one).
    dead = 4194304 + 7  # above the largest pid Linux hands out
    os.mkdir(os.path.join(sandbox, "run", f"fernwick-archive-{dead}-stale0"), 0o700)
    alive = os.path.join("run", f"fernwick-archive-{os.getpid()}-alive0")
    os.mkdir(os.path.join(sandbox, alive), 0o700)
    # Folders of the user's that only look like ours stay.
    lookalikes = [os.path.join("run", "fernwick-2005-issues"),
                  os.path.join("run", f"fernwick-archive-{dead}-shared")]
    for folder in lookalikes:
        os.mkdir(os.path.join(sandbox, folder), 0o755)
        os.chmod(os.path.join(sandbox, folder), 0o755)
    archive = os.path.join(sandbox, "in", file_name)
    build(archive, sandbox)
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(sandbox, "run"),
               TMPDIR=os.path.join(sandbox, "tmp"), XDG_CACHE_HOME=os.path.join(sandbox, "tmp"))
    failures = []
    result = subprocess.run([args.check, "--json", archive], cwd=os.path.join(sandbox, "cwd"),
                            env=env, capture_output=True, text=True, timeout=600)
    if result.returncode != status:
        failures.append(f"exit status {result.returncode}, wanted {status}: {result.stderr.strip()}")
    if status == 2:
        if message not in result.stderr or result.stderr.count("\n") != 1:
            failures.append(f"message {result.stderr!r} does not say {message!r} in one line")
        # The viewer refuses the same archive before any window, with the same line.
        viewer = subprocess.run([args.viewer, archive], cwd=os.path.join(sandbox, "cwd"),
                                env=dict(env, DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER=""),
                                capture_output=True, text=True, timeout=600)
        if viewer.returncode != 2 or message not in viewer.stderr:
            failures.append(f"fernwick: exit {viewer.returncode}, {viewer.stderr!r}")
    elif result.returncode in (0, 1):
        report = json.loads(result.stdout)
        got_listed = listed(report)
        if got_listed != want_listed:
            failures.append(f"listed {sorted(got_listed ^ want_listed)} differently")
        kinds = ("unsafe-entry", "damaged-entry", "code-page-437")
        got_left = {(p["kind"], p["file"]) for p in report["problems"] if p["kind"] in kinds}
        want = {(k, e.replace("{s}", sandbox)) for k, e in want_left}
        if got_left != want:
            failures.append(f"archive problems {sorted(got_left)}, wanted {sorted(want)}")
        others = [p for p in report["problems"] if p["kind"] not in kinds]
        if status == 0 and others:
            failures.append(f"problems of the issue itself: {others}")
        # The viewer unpacks the same, names what it leaves out on stderr, and removes its
        # folder when it cannot open a window (an error at start-up).
        viewer = subprocess.run([args.viewer, archive], cwd=os.path.join(sandbox, "cwd"),
                                env=dict(env, DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER=""),
                                capture_output=True, text=True, timeout=600)
        if viewer.returncode != 1 or "Cannot open the display" not in viewer.stderr:
            failures.append(f"fernwick without a display: exit {viewer.returncode}, {viewer.stderr!r}")
        for kind, entry in want:
            if kind != "code-page-437" and f"left out '{entry}'" not in viewer.stderr:
                failures.append(f"fernwick did not name {entry!r} on stderr: {viewer.stderr!r}")
    for folder in [alive] + lookalikes:
        if not os.path.isdir(os.path.join(sandbox, folder)):
            failures.append(f"{folder} was removed, though it is no stale folder of ours")
    rest = leftover(sandbox, {"in", "run", "tmp", "cwd", alive, os.path.join("in", file_name),
                              *lookalikes})
    if rest:
        failures.append(f"left on disk: {rest}")
    shutil.rmtree(sandbox)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--magazine", required=True)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    files = issue(args.magazine)
    tools = {t for t in ("7z", "zstd") if shutil.which(t)}
    for missing in {"7z", "zstd"} - tools:
        print(f"note: no {missing} here; its rows are skipped")
    failed = 0
    with tempfile.TemporaryDirectory(prefix="fw-archive-cases-") as scratch:
        for row in cases(files, tools):
            if args.only and args.only not in row[0]:
                continue
            failures = run_case(args, row, scratch)
            print(("FAIL " if failures else "ok   ") + row[0])
            for failure in failures:
                print("     " + failure)
            failed += bool(failures)
    print(f"{failed} of the cases failed" if failed else "every case passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
