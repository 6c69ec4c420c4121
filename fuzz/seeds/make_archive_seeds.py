#!/usr/bin/env python3
"""Writes the small hostile archives that seed the engine's fuzz targets.

Each seed is a few hundred bytes and aims at one way an archive can lie: names
that climb out of the target, sizes of 2 GiB and more, stored entries whose
sizes disagree, a stub in front without adjusted offsets, folders marked only by
attribute, overlapping and repeated entries, data descriptors, Zip64 markers,
damaged deflate data, two end records. Run it to refresh archives/ after a
change here: python3 make_archive_seeds.py archives
"""
import os
import struct
import sys
import zlib

DOS_DATE = (44 << 9) | (1 << 5) | 2  # 2024-01-02
DOS_TIME = 8 << 11


class Entry:
    def __init__(self, name, data=b"", method=0, flags=0, crc=None, size=None, packed=None,
                 host=0, external=0x20, descriptor=False):
        self.name = name if isinstance(name, bytes) else name.encode()
        self.data = data
        self.method = method
        self.flags = flags | (0x08 if descriptor else 0)
        self.crc = zlib.crc32(data) & 0xFFFFFFFF if crc is None else crc
        self.size = len(data) if size is None else size
        self.packed = len(data) if packed is None else packed
        self.host = host
        self.external = external
        self.local_name = self.name
        self.descriptor = descriptor


def deflated(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def build(entries, comment=b"", local_offsets=None, end_fields=None):
    out = bytearray()
    central = bytearray()
    for i, e in enumerate(entries):
        offset = len(out)
        crc, size, packed = (0, 0, 0) if e.descriptor else (e.crc, e.size, e.packed)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, DOS_TIME, DOS_DATE,
                           crc, packed, size, len(e.local_name), 0)
        out += e.local_name + e.data
        if e.descriptor:
            out += struct.pack("<IIII", 0x08074B50, e.crc, e.packed, e.size)
        at = offset if local_offsets is None else local_offsets[i]
        central += struct.pack("<IBBHHHHHIIIHHHHHII", 0x02014B50, 20, e.host, 20, e.flags, e.method,
                               DOS_TIME, DOS_DATE, e.crc, e.packed, e.size, len(e.name), 0, 0, 0, 0,
                               e.external, at)
        central += e.name
    fields = dict(disk=0, cd_disk=0, here=len(entries), total=len(entries), size=len(central),
                  offset=len(out), comment_length=len(comment))
    fields.update(end_fields or {})
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, fields["disk"], fields["cd_disk"], fields["here"],
                       fields["total"], fields["size"], fields["offset"], fields["comment_length"])
    out += comment
    return bytes(out)


def seeds():
    hello = b"hello, world\n"
    yield "traversal_names", build([
        Entry("../../up.txt", hello), Entry("/etc/abs.txt", hello), Entry("C:\\drive\\x.txt", hello),
        Entry("a/./b/../../../dots.txt", hello), Entry(b"nul\0name.txt", hello), Entry("\\\\srv\\share\\u", hello),
    ])
    big = Entry("huge.txt", deflated(b"hello"), method=8, crc=0, size=5)
    big.packed = 0x80000000 + len(big.data)
    yield "compressed_size_2gib", build([big])
    yield "stored_sizes_differ", build([
        Entry("longer.txt", b"12345", size=3, crc=zlib.crc32(b"123")), Entry("shorter.txt", b"ab", size=5),
        Entry("plus12.txt", b"p" * 15, size=3, crc=zlib.crc32(b"ppp")),
    ])
    plain = build([Entry("one.txt", hello), Entry("sub/two.txt", hello * 20, method=0)])
    yield "stub_unadjusted", b"MZ" + b"\0" * 510 + plain
    yield "folders_by_attribute", build([
        Entry("DOCS", external=0x10), Entry("DOCS/READ.ME", hello), Entry("MODE", host=3, external=(0o40755 << 16)),
        Entry("FILEBIT", hello, external=0x10), Entry("unix/", host=3, external=(0o43777 << 16) | 0x10),
        Entry("unix/tool.sh", b"#!/bin/sh\n", host=3, external=(0o104755 << 16)),
        Entry("link", b"/etc/passwd", host=3, external=(0o120777 << 16)),
    ])
    yield "clashes_and_repeats", build([
        Entry("clash", hello), Entry("clash/in.txt", hello), Entry("same.txt", b"first"), Entry("same.txt", b"second"),
        Entry("SAME.TXT", b"third"), Entry("dir/", external=0x10), Entry("dir", hello),
    ])
    overlapping = [Entry("a%d.txt" % i, hello * 4) for i in range(8)]
    yield "overlapping_entries", build(overlapping, local_offsets=[0] * 8)
    yield "data_descriptors", build([
        Entry("streamed.txt", deflated(hello * 30), method=8, size=len(hello * 30), crc=zlib.crc32(hello * 30),
              descriptor=True),
        Entry("stored_streamed.txt", hello, descriptor=True),
    ])
    yield "zip64_markers", build([Entry("z.txt", hello)], end_fields=dict(here=0xFFFF, total=0xFFFF))
    bad_tree = b"\x05\xe0\xff\xff\xff\xff\x00"  # a dynamic block whose code lengths cannot form a code
    yield "bad_deflate", build([
        Entry("bad.txt", bad_tree, method=8, size=100, crc=0), Entry("empty_stream.txt", b"\x03\x00", method=8, size=5,
                                                                  crc=0),
        Entry("implode.txt", b"\x00" * 12, method=6, size=40, crc=0), Entry("shrunk.txt", b"\xff" * 10, method=1,
                                                                          size=30, crc=0),
    ])
    first = build([Entry("first.txt", hello)])
    second = build([Entry("second.txt", hello)])
    yield "two_end_records", first + second
    lying = build([Entry("l.txt", hello)], comment=b"short", end_fields=dict(here=40000, total=40000,
                                                                              comment_length=60000))
    yield "lying_counts", lying
    yield "spanned_claims", build([Entry("s.txt", hello)], end_fields=dict(disk=2, cd_disk=1))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "archives")
    os.makedirs(target, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(target, name + ".zip"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
