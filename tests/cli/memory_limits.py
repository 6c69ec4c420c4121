#!/usr/bin/env python3
"""Members whose xz dictionary or zstd window is beyond the decoders' usual
limits (1.5 GiB, 2 GiB): valid data, which 7-Zip decodes. A small entry needs
little of such a window and is verified; under an address-space limit of
1 GiB, an entry that would fill more than it can have (or one whose window
cannot be had at all) is named with the memory it needs, never taken for
damage. (Not under the sanitizers, whose shadow memory the limit would hit.)

Usage: memory_limits.py TARVO_CLI"""
import lzma
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from hand_made_zip import build_zip

CLI = sys.argv[1]
LIMIT = 1 << 30
failures = []


def xz_with_dictionary(data, dictionary_byte):
    """An xz stream whose block header names another dictionary (the LZMA2
    property byte: 37 is 1.5 GiB), its CRC made good."""
    s = bytearray(lzma.compress(data, format=lzma.FORMAT_XZ))
    header = 12
    size = (s[header] + 1) * 4
    flags = s[header + 1]
    at = header + 2
    for present in (flags & 0x40, flags & 0x80):  # compressed and uncompressed size
        if present:
            while s[at] & 0x80:
                at += 1
            at += 1
    assert s[at] == 0x21 and s[at + 1] == 1, "one LZMA2 filter"
    s[at + 2] = dictionary_byte
    s[header + size - 4:header + size] = struct.pack("<I", zlib.crc32(bytes(s[header:header + size - 4])))
    return bytes(s)


def zstd_with_window(data, log):
    """A zstd frame whose header asks for a window of 2^log bytes. Made from a
    pipe, it has no content size, which would let the decoder do with less."""
    frame = bytearray(subprocess.run(["zstd", "-q", "-c", "-9"], input=data, capture_output=True, check=True).stdout)
    assert not frame[4] & 0x20 and not frame[4] >> 6, "a window byte and no content size"
    frame[5] = (log - 10) << 3
    return bytes(frame)


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run(argv, limit=False):
    return subprocess.run(argv, capture_output=True, stdin=subprocess.DEVNULL, timeout=60,
                          preexec_fn=limited if limit else None)


def expect(what, ok, detail):
    if ok:
        print("ok  %s" % what)
    else:
        failures.append("%s: %r" % (what, detail))


def main():
    work = tempfile.mkdtemp(prefix="tarvo-memory-")
    try:
        data = b"".join(b"line %d of a small entry\n" % i for i in range(300))
        crc = zlib.crc32(data)
        xz = xz_with_dictionary(data, 37)
        zstd = zstd_with_window(data, 31)
        small = os.path.join(work, "small.zip")
        build_zip(small, [("xz-small.txt", 95, xz, len(data), crc), ("zstd-small.txt", 93, zstd, len(data), crc)], 63)
        # 3 GiB declared: the window could be filled, the limit cannot give it.
        large = os.path.join(work, "large.zip")
        build_zip(large, [("xz-large.bin", 95, xz, 3 << 30, 0), ("zstd-large.bin", 93, zstd, 3 << 30, 0)], 63)

        seven = run(["7zz", "t", small])
        expect("7-Zip verifies the small entries", seven.returncode == 0, seven.stdout[-300:])
        tested = run([CLI, "test", small])
        expect("the small entries are verified", tested.returncode == 0 and tested.stdout == b"Zip file verified !\n",
               (tested.returncode, tested.stdout, tested.stderr))
        out = os.path.join(work, "out")
        extracted = run([CLI, "extract", small, "--to", out])
        expect("the small entries come out", extracted.returncode == 0 and all(
            open(os.path.join(out, n), "rb").read() == data for n in ("xz-small.txt", "zstd-small.txt")),
            extracted.stderr)

        needs = {
            # The limit cannot give what the entry could fill (the decoder's own limit),
            # nor a window the decoder asks for whole (the allocation fails).
            (large, "xz-large.bin"): b"1537 MiB", (large, "zstd-large.bin"): b"2048 MiB",
            (small, "xz-small.txt"): b"1537 MiB", (small, "zstd-small.txt"): b"2048 MiB",
        }
        for archive in (small, large):
            for command in (["test"], ["extract", "--to", os.path.join(work, "limited")]):
                r = run([CLI, command[0], archive] + command[1:], limit=True)
                said = r.stderr
                for (where, name), amount in needs.items():
                    if where != archive:
                        continue
                    text = b"Not enough memory for : " + name.encode() + b"\n\nExpanding it needs " + amount + \
                        b" of memory, more than is available !"
                    expect("%s %s: %s needs %s" % (command[0], os.path.basename(archive), name, amount.decode()),
                           r.returncode == 1 and text in said and b"Damaged entry" not in said, (r.returncode, said))
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
