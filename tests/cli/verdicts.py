#!/usr/bin/env python3
"""Members whose data does not expand whole, of every method with a stream of
its own: random bytes, an empty body, a stream cut in half, sizes that claim
more or less than the stream holds, bytes after the stream's end. Their CRC is
the one of what comes out (or 0 for nothing), so no CRC can tell them: test
and extract must name the entry as damaged, with the cause, and exit 1; the
sound member beside them still comes out. 7-Zip (and unzip, for deflate) must
find fault with each of them too, or the fixture proves nothing.

Usage: verdicts.py TARVO_CLI"""
import bz2
import lzma
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

from hand_made_zip import build_zip

CLI = sys.argv[1]
failures = []

INVALID = "The compressed data is invalid"
ENDS = "The compressed data ends before its stream is complete"
LESS = "The data expands to less than the size of"
MORE = "The data expands to more than the size of"
LEFT = "The compressed stream ends before its size of"


def run(argv, cwd=None, data=None, timeout=60):
    try:
        return subprocess.run(argv, cwd=cwd, input=data, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def deflate(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def lzma_member(data):
    """The ZIP form of LZMA: encoder version, properties length, properties, raw stream."""
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 6}]
    props = lzma._encode_filter_properties(filters[0])
    return bytes([9, 20, len(props), 0]) + props + lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)


def zstd(data):
    return subprocess.run(["zstd", "-q", "-c", "-9"], input=data, capture_output=True, check=True).stdout


TEXT = b"".join(b"line %d of a text that decodes\n" % i for i in range(400))
# Stored blocks are the same in deflate and deflate64.
METHODS = {
    "deflate": (8, deflate),
    "deflate64": (9, lambda d: deflate(d, 0)),
    "bzip2": (12, bz2.compress),
    "lzma": (14, lzma_member),
    "zstd": (93, zstd),
    "xz": (95, lambda d: lzma.compress(d, format=lzma.FORMAT_XZ)),
}
# What each fault is told as, where a method tells it its own way: LZMA is
# given the size, so its stream can neither end before it (its end marker
# comes too early) nor go past it; xz takes what follows a stream for the
# start of another one, zstd for a frame of its own.
CAUSES = {
    "random": {},
    "empty": {},
    "cut": {},
    "claims more": {"lzma": INVALID},
    "claims less": {"lzma": INVALID},
    "bytes after the end": {"zstd": INVALID, "xz": ENDS},
}
DEFAULT_CAUSE = {"random": INVALID, "empty": ENDS, "cut": ENDS, "claims more": LESS, "claims less": MORE,
                 "bytes after the end": LEFT}


def faults(stream):
    """(fault, packed, size, crc): each CRC is the one of what the member gives."""
    crc = zlib.crc32(TEXT)
    return [
        ("random", bytes((i * 73 + 41) & 0xFF for i in range(40)), 0, 0),
        ("empty", b"", 0, 0),
        ("cut", stream[: len(stream) // 2], len(TEXT), 0),
        ("claims more", stream, 1 << 30, crc),
        ("claims less", stream, len(TEXT) - 10, zlib.crc32(TEXT[:-10])),
        ("bytes after the end", stream + b"PK\x07\x08junk", len(TEXT), crc),
    ]


def peers_find_fault(archive, method):
    """True when 7-Zip (or, for deflate, unzip) reports the hostile member."""
    seven = run(["7zz", "t", archive])
    if seven is not None and seven.returncode != 0 and b"hostile.bin" in seven.stdout + seven.stderr:
        return True
    if method == 8:
        unzip = run(["unzip", "-t", archive])
        return unzip is not None and unzip.returncode != 0
    return False


def main():
    work = tempfile.mkdtemp(prefix="tarvo-verdicts-")
    try:
        sound = deflate(b"sound\n")
        for label, (method, pack) in METHODS.items():
            stream = pack(TEXT)
            for fault, packed, size, crc in faults(stream):
                what = "%s, %s" % (label, fault)
                archive = os.path.join(work, "%d-%s.zip" % (method, fault.replace(" ", "-")))
                build_zip(archive, [("sound.txt", 8, sound, 6, zlib.crc32(b"sound\n")),
                                    ("hostile.bin", method, packed, size, crc)])
                cause = CAUSES[fault].get(label, DEFAULT_CAUSE[fault]).encode()
                if not peers_find_fault(archive, method):
                    failures.append("%s: no peer finds fault with the fixture" % what)
                tested = run([CLI, "test", archive])
                told = tested.stderr if tested else b""
                if (tested is None or tested.returncode != 1 or tested.stdout != b"Zip file has errors !\n"
                        or b"Damaged entry : hostile.bin" not in told or cause not in told):
                    failures.append("%s: test %r" % (what, tested and (tested.returncode, tested.stdout, told)))
                out = os.path.join(work, "out-%d-%s" % (method, fault.replace(" ", "-")))
                extracted = run([CLI, "extract", archive, "--to", out])
                if extracted is None or extracted.returncode != 1 or cause not in extracted.stderr:
                    failures.append("%s: extract %r" % (what, extracted and (extracted.returncode, extracted.stderr)))
                if sorted(os.listdir(out)) != ["sound.txt"] if os.path.isdir(out) else True:
                    failures.append("%s: extracted %r" % (what, os.listdir(out) if os.path.isdir(out) else None))
                elif open(os.path.join(out, "sound.txt"), "rb").read() != b"sound\n":
                    failures.append("%s: the sound member came out wrong" % what)
                else:
                    print("ok  %s" % what)
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
