#!/usr/bin/env python3
"""Archives whose entries use the methods beyond deflate, as other tools write
them, listed, tested and extracted by tarvo-cli and held against 7-Zip:
deflate64, bzip2 and LZMA from 7zz; bzip2 and LZMA from Python's zipfile;
zstd (the zstd program) and xz (Python's lzma module) put into archives built
here, since no peer on this system writes them. Each archive also comes cut
short and with a flipped byte, which must fail the test, never crash it."""
import lzma
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
import zlib

from hand_made_zip import build_zip

CLI = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(argv, cwd=None, data=None):
    return subprocess.run(argv, cwd=cwd, input=data, capture_output=True, timeout=120)


def corpus():
    text = b"".join(b"line %d of the text corpus, with words that repeat: alpha beta gamma\n" % i
                    for i in range(6000))
    binary = bytes((i * 7 + (i >> 5)) & 0xFF for i in range(150000))
    noise = os.urandom(30000)
    return {"docs/text.txt": text, "bin/records.bin": binary, "noise.bin": noise,
            "empty.txt": b"", "docs/tiny.txt": b"hi\n"}


def zstd_pack(data):
    return run(["zstd", "-q", "-c", "-9"], data=data).stdout


def xz_pack(data):
    return lzma.compress(data, format=lzma.FORMAT_XZ)


def listed(archive):
    r = run([CLI, "list", archive])
    rows = {}
    for line in r.stdout.decode().splitlines():
        cols = line.split("\t")
        rows[cols[1]] = cols
    return r.returncode, rows


def main():
    files = corpus()
    work = tempfile.mkdtemp(prefix="tarvo-methods-")
    try:
        src = os.path.join(work, "src")
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        names = sorted(files)
        archives = {}
        for method, expected in (("Deflate64", "Deflate64"), ("BZip2", "BZip2"), ("LZMA", "LZMA")):
            path = os.path.join(work, "7zz-%s.zip" % method)
            r = run(["7zz", "a", "-tzip", "-bd", "-mm=" + method, path] + names, cwd=src)
            check(r.returncode == 0, "7zz %s: %s" % (method, r.stderr.decode()))
            archives[path] = expected
        for kind, method, expected in (("bzip2", zipfile.ZIP_BZIP2, "BZip2"), ("lzma", zipfile.ZIP_LZMA, "LZMA")):
            path = os.path.join(work, "zipfile-%s.zip" % kind)
            with zipfile.ZipFile(path, "w", method) as z:
                for name in names:
                    z.write(os.path.join(src, name), name)
            archives[path] = expected
        for kind, method, pack, expected in (("zstd", 93, zstd_pack, "Zstandard"), ("xz", 95, xz_pack, "XZ")):
            path = os.path.join(work, "built-%s.zip" % kind)
            build_zip(path, [(n, method, pack(files[n]), len(files[n]), zlib.crc32(files[n])) for n in names], 63)
            archives[path] = expected

        for archive, method in archives.items():
            label = os.path.basename(archive)
            code, rows = listed(archive)
            check(code == 0 and sorted(rows) == names, "%s: list %s" % (label, sorted(rows)))
            # The compressible files (the others a tool may well store).
            for name in ("docs/text.txt", "bin/records.bin"):
                check(rows.get(name, [""] * 5)[4] == method, "%s: %s listed as %s" % (label, name, rows.get(name)))
            r = run([CLI, "test", archive])
            check(r.returncode == 0 and r.stdout == b"Zip file verified !\n", "%s: test %r" % (label, r.stderr))
            seven = run(["7zz", "t", archive])
            if "zstd" not in label and "xz" not in label:
                check(seven.returncode == 0, "%s: 7zz t disagrees" % label)
            out = os.path.join(work, "out-" + label)
            r = run([CLI, "extract", archive, "--to", out, "--yes"])
            check(r.returncode == 0, "%s: extract %r" % (label, r.stderr))
            for name, data in files.items():
                path = os.path.join(out, name)
                got = open(path, "rb").read() if os.path.exists(path) else None
                check(got == data, "%s: %s extracted wrong" % (label, name))

            # Damage: cut into the last member's data, and a flipped byte in the first.
            blob = open(archive, "rb").read()
            with zipfile.ZipFile(archive) as z:
                infos = [i for i in z.infolist() if i.compress_size > 16]
            first = infos[0]
            flipped = bytearray(blob)
            flipped[first.header_offset + 30 + len(first.filename.encode()) + len(first.extra) + first.compress_size // 2] ^= 0x55
            bad = os.path.join(work, "flipped-" + label)
            with open(bad, "wb") as f:
                f.write(flipped)
            r = run([CLI, "test", bad])
            check(r.returncode == 1 and b"Zip file has errors !" in r.stdout, "%s: flipped byte passed" % label)
            cut = os.path.join(work, "cut-" + label)
            with open(cut, "wb") as f:
                f.write(blob[: len(blob) // 2])
            r = run([CLI, "test", cut])
            check(r.returncode != 0, "%s: a cut archive passed" % label)
            check(r.returncode in (1, 2), "%s: cut archive gave %d" % (label, r.returncode))
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
