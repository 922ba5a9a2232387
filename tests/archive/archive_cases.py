#!/usr/bin/env python3
"""Crafted archives through fernwick-check (and fernwick, where it ends before any window).

One table: each row builds an archive of a small issue in a fresh sandbox, runs the checker
on it with XDG_RUNTIME_DIR, TMPDIR and the working folder inside the sandbox, and checks
what is listed, what is left out and why, the exit status, and that nothing exists in the
sandbox afterwards but the archive: no private folder, nothing that escaped it. The viewer
runs on each archive too, with no display: it refuses the same archives with the same line,
names the same entries on stderr, and leaves nothing behind when its window cannot open.
fernwick-unpack (what the web packer unpacks with) chooses the same root, names the same
entries and refuses the same archives, and what it writes is readable by everyone.

Every run's text output (the checker's text report, every stderr) is checked to hold no byte
that could drive a terminal. The worst time and peak memory over the table are printed.

usage: archive_cases.py --check FERNWICK_CHECK --viewer FERNWICK --unpack FERNWICK_UNPACK
                        --magazine MAGAZINE_DIR
"""
import argparse
import gzip
import io
import itertools
import json
import os
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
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


# Names that would drive a terminal if printed raw: clear the screen, set the title, plant a
# link, forge a line, a C1 CSI, a stray byte, a right-to-left override.
HOSTILE = ["\x1b[2J\x1b]0;owned\x07.png", "line\nfernwick-check: forged.png", "c1\u009b31m.png",
           "stray\udcff.png", "rtl\u202egnp.png"]


def terminal(text):
    """What the programs' quoting function prints for text (str, stray bytes as surrogates)."""
    out = []
    for c in text:
        o = ord(c)
        if 0xDC80 <= o <= 0xDCFF:
            out.append("\\x%02x" % (o - 0xDC00))
        elif c in "\n\t\r":
            out.append({"\n": "\\n", "\t": "\\t", "\r": "\\r"}[c])
        elif o == 0x1B:
            out.append("\\e")
        elif o < 0x20 or o == 0x7F:
            out.append("\\x%02x" % o)
        elif 0x80 <= o <= 0x9F or o in (0x61C, 0x200E, 0x200F, 0x2028, 0x2029, 0xFEFF) or \
                0x202A <= o <= 0x202E or 0x2066 <= o <= 0x2069:
            out.append("\\u%04x" % o)
        else:
            out.append(c)
    return "".join(out)


def json_name(text):
    """A name as the JSON report gives it: stray bytes read as Windows-1252."""
    return re.sub("[\udc80-\udcff]", lambda m: bytes([ord(m.group()) - 0xDC00]).decode("cp1252"),
                  text)


def hostile(path, files):
    m = "MAG/HIRES/PIXELS/"
    module = bytearray(files["MAG/MUSIC/GROOVES/brasstacks.mod"])
    module[0:20] = b"\x1b[2J\x1b]0;t\x07\x9b1m".ljust(20, b"\0")
    with tarfile.open(path, "w", format=tarfile.GNU_FORMAT, encoding="utf-8",
                      errors="surrogateescape") as t:
        entries = dict(files)
        entries["MAG/MUSIC/GROOVES/brasstacks.mod"] = bytes(module)
        for name in HOSTILE:
            entries[m + name] = files[m + "lake.png"]
        entries["../\x1b]8;;http://x/\x07link\x1b]8;;\x07"] = b"up"
        for name, data in entries.items():
            info = tarfile.TarInfo(name if name.startswith("..") else "issue/" + name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))


def tar_stream(path, entries, level=6):
    """A tar.gz written as a stream: entries are (TarInfo, iterable of data blocks), so a
    gigabyte of data costs no memory here."""
    with gzip.open(path, "wb", compresslevel=level) as z:
        for info, blocks in entries:
            z.write(info.tobuf(tarfile.GNU_FORMAT))
            written = 0
            for block in blocks:
                z.write(block)
                written += len(block)
            assert written == info.size
            if written % 512:
                z.write(bytes(512 - written % 512))
        z.write(bytes(1024))


def issue_entries(files, prefix="issue/"):
    for name, data in files.items():
        info = tarfile.TarInfo(prefix + name)
        info.size = len(data)
        yield info, [data]


def left_out_gigabyte(path, files):
    zeros = tar_info("../zeros.bmp", tarfile.REGTYPE, size=1 << 30)
    tar_stream(path, itertools.chain([(zeros, (bytes(1 << 20) for _ in range(1024)))],
                                     issue_entries(files)), level=1)


def long_names(path, files, count, length, random_names=False):
    def named():
        for i in range(count):
            stem = os.urandom(length // 2).hex() if random_names else "n" * length
            yield tar_info("issue/MAG/HIRES/PIXELS/%d%s.png" % (i, stem), tarfile.REGTYPE, size=1), [b"x"]
    tar_stream(path, itertools.chain(issue_entries(files), named()), level=9)


def short_form(name):
    data = name.encode()
    return data[:120].decode(errors="ignore") + "\u2026 (%d bytes)" % len(data)


def many_folders(path, files, count):
    deep = "a/" * 120
    entries = ((tar_info("issue/MAG/HIRES/d%d/%sf" % (i, deep), tarfile.REGTYPE, size=1), [b"x"])
               for i in range(count))
    tar_stream(path, itertools.chain(issue_entries(files), entries), level=9)


def folders_past_the_cap(path, files, count, depth):
    """count files, each under a path of depth + 1 folders of its own, in a plain tar: few
    entries, many folders, and too little data for the ratio guard to stop it first."""
    deep = "a/" * depth
    with open(path, "wb") as out:
        for info, blocks in issue_entries(files):
            out.write(info.tobuf(tarfile.GNU_FORMAT))
            data = b"".join(blocks)
            out.write(data + bytes(-len(data) % 512))
        for i in range(count):
            out.write(tar_info("issue/MAG/HIRES/e%d/%sf" % (i, deep), tarfile.REGTYPE,
                               size=512).tobuf(tarfile.GNU_FORMAT))
            out.write(b"x" * 512)
        out.write(bytes(1024))


def newc(name, data, ino, nlink):
    fields = [ino, 0o100644, 0, 0, nlink, 0, len(data), 0, 0, 0, 0, len(name) + 1, 0]
    head = b"070701" + b"".join(b"%08X" % f for f in fields) + name.encode() + b"\0"
    head += bytes(-len(head) % 4)
    return head + data + bytes(-len(data) % 4)


def cpio_with_links(path, files):
    # Two hard links to the start page: cpio stores the data with the last one.
    out = newc("issue/tidewell.png", b"", 7, 2) + newc("issue/MAG/start.png", files["tidewell.png"], 7, 2)
    for i, (name, data) in enumerate(files.items()):
        if name != "tidewell.png":
            out += newc("issue/" + name, data, 100 + i, 1)
    out += newc("TRAILER!!!", b"", 0, 1)
    open(path, "wb").write(out)


def ar_archive(path, files):
    out = b"!<arch>\n"
    for name, data in files.items():
        member = os.path.basename(name)[:15] + "/"
        out += b"%-16s%-12d%-6d%-6d%-8s%-10d`\n" % (member.encode(), 0, 0, 0, b"100644", len(data))
        out += data + (b"\n" if len(data) % 2 else b"")
    open(path, "wb").write(out)


def iso_image(path, files):
    data = bytearray(0x8800)
    data[0x8000:0x8007] = b"\x01CD001\x01"
    open(path, "wb").write(bytes(data) + files["tidewell.png"])


def outside_filter(path, magic):
    open(path, "wb").write(magic + os.urandom(2048))


def seven_cut(path, files):
    make_7z(path, files, "issue/")
    data = open(path, "rb").read()
    open(path, "wb").write(data[: len(data) * 2 // 3])


# Programs of the names libarchive runs for lzop, lrzip and grzip: each leaves a mark if run.
def plant_programs(sandbox, env):
    folder = os.path.join(sandbox, "tmp", "bin")
    os.makedirs(folder, exist_ok=True)
    for program in ("lzop", "lrzip", "grzip", "lz4", "zstd", "xz", "bzip2", "gzip"):
        script = os.path.join(folder, program)
        with open(script, "w") as f:
            f.write("#!/bin/sh\necho ran >> %s/RAN-%s\nexec cat\n" % (sandbox, program))
        os.chmod(script, 0o755)
    return dict(env, PATH=folder + ":" + env["PATH"])


def no_program_ran(sandbox):
    return ["an outside program ran: " + n for n in os.listdir(sandbox) if n.startswith("RAN-")]


# A small file system of its own over the private folders' base, for the full-disk rows: root
# in a mount namespace, where that is allowed (it is not in every container).
def can_mount():
    try:
        return subprocess.run(["unshare", "-m", "sh", "-c",
                               "mount -t tmpfs -o size=64k tmpfs /mnt && umount /mnt"],
                              capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


def small_disk(options, read_only=False):
    script = ('mount -t tmpfs -o %s tmpfs "$XDG_RUNTIME_DIR" || exit 99; %s'
              '"$@"; rc=$?; [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || echo LEFT-IN-SMALL-DISK >&2; '
              'exit $rc') % (options, 'mount -o remount,ro "$XDG_RUNTIME_DIR"; ' if read_only else "")
    return ["unshare", "-m", "sh", "-c", script, "sh"]


def file_size_limit(limit):
    def preexec():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return preexec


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
         2, None, set(), "it is an mtree description"),
        # Names and titles that would drive a terminal: escaped in every text output.
        ("names that drive a terminal", "\x1b[31mevil\n.tar", lambda p, s: hostile(p, files), 1,
         all_listed | {m + json_name(n) for n in HOSTILE},
         {("unsafe-entry", "../\x1b]8;;http://x/\x07link\x1b]8;;\x07")}, "",
         {"stdout_has": ["GROOVES - \\e[2J\\e]0;t\\x07", "line\\nfernwick-check: forged.png"]}),
        ("a refused archive whose own name drives a terminal", "\x1b]0;owned\x07\x9b.zip",
         lambda p, s: make_zip(p, {}, extra={"docs/readme.txt": b"hello"}), 2, None, set(),
         "\\e]0;owned\\x07\\u009b.zip' holds no issue"),
        # A left-out entry's data is decompressed only as far as the limits allow.
        ("a left-out gigabyte of zeros", "skip.tar.gz", lambda p, s: left_out_gigabyte(p, files), 2,
         None, set(), "refused as a decompression bomb"),
        # Long names cost neither memory nor output: refused before they are kept.
        ("300 names of nearly 1 MiB", "names.tar.gz",
         lambda p, s: long_names(p, files, 300, (1 << 20) - 4096), 2,
         None, set(), "refused as a decompression bomb", {"rss_mb": 250}),
        ("names too long to keep", "names2.tar.gz",
         lambda p, s: long_names(p, files, 3, 6000, random_names=True), 1, all_listed, None, "",
         {"rss_mb": 250, "left_count": 3, "left_suffix": "\u2026 \\(6028 bytes\\)$"}),
        # Folders are counted: a block each against the size and the ratio guard, one each
        # against the entry cap and the free files (the full-disk rows below).
        ("folders 121 deep, 40 times", "folders.tar.gz", lambda p, s: many_folders(p, files, 40), 2,
         None, set(), "refused as a decompression bomb"),
        ("5000 files, 21 folders each: past the entry cap", "folders.tar",
         lambda p, s: folders_past_the_cap(p, files, 5000, 20), 2, None, set(),
         "holds more than 100000 entries"),
        # Formats issues are not shipped in are refused by name; cpio lost hard-linked data.
        ("cpio with a hard-linked start page", "issue.cpio", lambda p, s: cpio_with_links(p, files),
         2, None, set(), "it is a cpio archive; issues are read from zip, 7z, lha, rar and tar"),
        ("ar", "issue.a", lambda p, s: ar_archive(p, files), 2, None, set(), "it is an ar archive"),
        ("iso9660", "issue.iso", lambda p, s: iso_image(p, files), 2, None, set(),
         "it is an ISO 9660 disc image"),
        # Compressions decoded by outside programs are never run.
        ("lzop", "issue.tar.lzo",
         lambda p, s: outside_filter(p, b"\x89LZO\x00\r\n\x1a\n\x10\x30\x20\xa0\x09\x40\x01\x05\x03"),
         2, None, set(), "it is lzop-compressed data", {"env": plant_programs, "after": no_program_ran}),
        ("lrzip", "issue.tar.lrz", lambda p, s: outside_filter(p, b"LRZI\x00\x06"), 2, None, set(),
         "it is lrzip-compressed data", {"env": plant_programs, "after": no_program_ran}),
        ("grzip", "issue.tar.grz", lambda p, s: outside_filter(p, b"GRZipII\x00\x02\x04:)"), 2, None,
         set(), "it is grzip-compressed data", {"env": plant_programs, "after": no_program_ran}),
        ("gzip with outside programs planted", "issue.tgz",
         lambda p, s: make_tar(p, files, "issue/", "w:gz"), 0, all_listed, set(), "",
         {"env": plant_programs, "after": no_program_ran}),
        # A disk that refuses more ends the unpack with one line, whatever refuses.
        ("a file size limit (as a quota)", "quota.zip", lambda p, s: make_zip(p, files, "issue/"), 2,
         None, set(), "File too large", {"preexec": file_size_limit(8 << 10)}),
    ]
    if can_mount():
        rows += [
            ("a disk with few free files", "inodes.zip", lambda p, s: make_zip(p, files, "issue/"), 2,
             None, set(), ("files free in", "No space left on device"),
             {"wrap": small_disk("size=64m,nr_inodes=8")}),
            ("a small disk", "space.zip", lambda p, s: make_zip(p, files, "issue/"), 2, None, set(),
             ("free in", "No space left on device"), {"wrap": small_disk("size=64k")}),
            ("a read-only disk", "ro.zip", lambda p, s: make_zip(p, files, "issue/"), 2, None, set(),
             "Read-only file system", {"wrap": small_disk("size=64m", read_only=True)}),
        ]
    else:
        print("note: no mount namespace here; the full-disk rows are skipped")
    if "7z" in tools:
        rows.append(("7z, one top folder", "issue.7z", lambda p, s: make_7z(p, files, "issue42/"), 0,
                     all_listed, set(), ""))
        rows.append(("7z cut short", "cut.7z", lambda p, s: seven_cut(p, files), 2, None, set(),
                     "cannot read", {"absent": ["unknown error"]}))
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


class Run:
    """One program run: its status, its output as bytes, and what it cost."""

    def __init__(self, command, cwd, env, preexec=None, timeout=600):
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            started = time.monotonic()
            process = subprocess.Popen(command, cwd=cwd, env=env, stdout=out, stderr=err,
                                       preexec_fn=preexec)
            timer = threading.Timer(timeout, process.kill)
            timer.start()
            _, status, usage = os.wait4(process.pid, 0)
            timer.cancel()
            process.returncode = os.waitstatus_to_exitcode(status)
            self.seconds = time.monotonic() - started
            self.rss_mb = usage.ru_maxrss / 1024
            self.returncode = process.returncode
            out.seek(0)
            err.seek(0)
            self.stdout_bytes, self.stderr_bytes = out.read(), err.read()
        self.stdout = self.stdout_bytes.decode(errors="surrogateescape")
        self.stderr = self.stderr_bytes.decode(errors="surrogateescape")


# What may not reach a terminal: C0 controls but the line break, DEL, C1 controls, invisible
# marks that reorder or break lines; and bytes that are not UTF-8.
UNSAFE = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e"
                    "\u2066-\u2069\ufeff]")


def terminal_faults(what, data):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return [f"{what}: bytes that are not UTF-8 at {e.start}: {data[max(e.start - 20, 0):e.end + 20]!r}"]
    found = UNSAFE.search(text)
    return [f"{what}: {found.group()!r} at {found.start()}: {text[max(found.start() - 30, 0):found.end() + 30]!r}"] if found else []


def published_tree(folder):
    """{relative path: mode} of a tree, folders with a trailing "/"."""
    tree = {}
    for top, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(top, name)
            info = os.lstat(path)
            rel = os.path.relpath(path, folder) + ("/" if stat.S_ISDIR(info.st_mode) else "")
            tree[rel] = stat.S_IMODE(info.st_mode)
    return tree


COST = {"seconds": (0.0, ""), "rss_mb": (0.0, "")}


def run_case(args, row, scratch, costs):
    name, file_name, build, status, want_listed, want_left, message = row[:7]
    extra = row[7] if len(row) > 7 else {}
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
    if "env" in extra:
        env = extra["env"](sandbox, env)
    wrap = extra.get("wrap", [])
    cwd = os.path.join(sandbox, "cwd")
    failures = []
    runs = []

    def run(*command, environment=env):
        result = Run(wrap + list(command), cwd, environment, extra.get("preexec"))
        runs.append((os.path.basename(command[0]) + " " + " ".join(command[1:-1]), result))
        return result

    no_display = dict(env, DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER="")
    result = run(args.check, "--json", archive)
    text = run(args.check, archive)
    viewer = run(args.viewer, archive, environment=no_display)
    published = os.path.join(sandbox, "tmp", "site")
    unpack = run(args.unpack, archive, published)

    if result.returncode != status:
        failures.append(f"exit status {result.returncode}, wanted {status}: {result.stderr.strip()}")
    if text.returncode != result.returncode:
        failures.append(f"the text report exits {text.returncode}, --json {result.returncode}")
    if status == 2:
        for program, run_ in (("fernwick-check", result), ("fernwick-check (text)", text)):
            said = any(m in run_.stderr for m in (message if isinstance(message, tuple) else (message,)))
            if not said or run_.stderr.count("\n") != 1:
                failures.append(f"{program}: message {run_.stderr!r} does not say {message!r} in one line")
        # The viewer and the web packer's tool refuse the same archive, with the same line
        # (after the notes on what they left out before the refusal).
        def same(line):  # each run's private folder has a name of its own
            return re.sub(r"fernwick-archive-\d+-\w{6}", "fernwick-archive-*", line.partition(": ")[2])
        line = same(result.stderr.strip())
        for program, run_ in (("fernwick", viewer), ("fernwick-unpack", unpack)):
            last = run_.stderr.splitlines()[-1:] or [""]
            if run_.returncode != 2 or same(last[0]) != line:
                failures.append(f"{program}: exit {run_.returncode}, {run_.stderr!r}")
        if os.path.exists(published):
            failures.append("fernwick-unpack wrote a site from a refused archive")
    elif result.returncode in (0, 1):
        report = json.loads(result.stdout)
        got_listed = listed(report)
        if got_listed != want_listed:
            failures.append(f"listed {sorted(got_listed ^ want_listed)} differently")
        kinds = ("unsafe-entry", "damaged-entry", "code-page-437")
        got_left = {(p["kind"], p["file"]) for p in report["problems"] if p["kind"] in kinds}
        if want_left is None:
            want = got_left
            if len(got_left) != extra["left_count"] or not all(
                    re.search(extra["left_suffix"], e) and len(e) < 200 for _, e in got_left):
                failures.append(f"archive problems {sorted(got_left)}")
        else:
            want = {(k, e.replace("{s}", sandbox)) for k, e in want_left}
        if got_left != want:
            failures.append(f"archive problems {sorted(got_left)}, wanted {sorted(want)}")
        if any(not p["file"] for p in report["problems"]):
            failures.append(f"a problem names no file: {report['problems']}")
        others = [p for p in report["problems"] if p["kind"] not in kinds]
        if status == 0 and others:
            failures.append(f"problems of the issue itself: {others}")
        # The viewer unpacks the same, names what it leaves out on stderr, and removes its
        # folder when it cannot open a window (an error at start-up).
        if viewer.returncode != 1 or "Cannot open the display" not in viewer.stderr:
            failures.append(f"fernwick without a display: exit {viewer.returncode}, {viewer.stderr!r}")
        notes = [line.partition(": ")[2] for line in viewer.stderr.splitlines()
                 if "Cannot open the display" not in line]
        for kind, entry in want:
            if kind != "code-page-437" and f"left out {terminal(chr(39) + entry + chr(39))}" not in viewer.stderr:
                failures.append(f"fernwick did not name {entry!r} on stderr: {viewer.stderr!r}")
        # The web packer's tool: the same notes, the chosen root's files, readable by all.
        if unpack.returncode != 0 or [l.partition(": ")[2] for l in unpack.stderr.splitlines()] != notes:
            failures.append(f"fernwick-unpack: exit {unpack.returncode}, notes {unpack.stderr!r}, "
                            f"the viewer's {notes!r}")
        else:
            tree = published_tree(published)
            files_in = {json_name(p) for p in tree if not p.endswith("/")}
            if not want_listed <= files_in:
                failures.append(f"fernwick-unpack did not write {sorted(want_listed - files_in)}")
            wrong = {p: oct(m) for p, m in tree.items() if m != (0o755 if p.endswith("/") else 0o644)}
            if wrong:
                failures.append(f"fernwick-unpack wrote modes {wrong}")
            shutil.rmtree(published)
    for what, run_ in runs:
        failures += terminal_faults(what + " stderr", run_.stderr_bytes)
        if "--json" not in what and "unpack" not in what:
            failures += terminal_faults(what + " stdout", run_.stdout_bytes)
        costs.append((run_.seconds, run_.rss_mb))
        for key in COST:
            if getattr(run_, key) > COST[key][0]:
                COST[key] = (getattr(run_, key), f"{what} on {name!r}")
        if "rss_mb" in extra and run_.rss_mb > extra["rss_mb"]:
            failures.append(f"{what}: peak memory {run_.rss_mb:.0f} MB, over {extra['rss_mb']} MB")
    for wanted in extra.get("stdout_has", []):
        if wanted not in text.stdout:
            failures.append(f"the text report does not show {wanted!r}")
    for unwanted in extra.get("absent", []):
        if any(unwanted in r.stderr for _, r in runs):
            failures.append(f"{unwanted!r} on stderr")
    if "after" in extra:
        failures += extra["after"](sandbox)
    for folder in [alive] + lookalikes:
        if not os.path.isdir(os.path.join(sandbox, folder)):
            failures.append(f"{folder} was removed, though it is no stale folder of ours")
    # Under a small disk of its own, the stale folder is out of the programs' sight.
    stale = [os.path.join("run", f"fernwick-archive-{dead}-stale0")] if wrap else []
    rest = leftover(sandbox, {"in", "run", "tmp", "cwd", alive, os.path.join("in", file_name),
                              *lookalikes, *stale})
    rest = [r for r in rest if not r.startswith(os.path.join("tmp", "bin"))]
    if rest:
        failures.append(f"left on disk: {rest}")
    shutil.rmtree(sandbox)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--unpack", required=True)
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
            costs = []
            failures = run_case(args, row, scratch, costs)
            print(("FAIL " if failures else "ok   ") + row[0] + "  (%.1f s, %.0f MB at most)" %
                  tuple(max(c[i] for c in costs) for i in (0, 1)))
            for failure in failures:
                print("     " + (failure if len(failure) < 600 else failure[:600] + " ..."))
            failed += bool(failures)
    own = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"(peaks below this script's own {own:.0f} MB cannot be told apart from it)")
    for key, unit in (("seconds", "s"), ("rss_mb", "MB")):
        print(f"worst {key}: {COST[key][0]:.2f} {unit} ({COST[key][1]})")
    print(f"{failed} of the cases failed" if failed else "every case passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
