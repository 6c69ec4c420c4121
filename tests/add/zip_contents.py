# Lists an archive as Python's zipfile reads it: one line per member with its
# name, size and the CRC-32 of the bytes read back (reading checks the CRC).
import sys, zipfile, zlib
archive = sys.argv[1]
pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None
with zipfile.ZipFile(archive) as z:
    bad = z.testzip() if pwd is None else None
    if bad is not None:
        print("BAD", bad)
        sys.exit(1)
    for info in z.infolist():
        data = z.read(info, pwd=pwd)
        print("%s\t%d\t%08x\t%d" % (info.filename, len(data), zlib.crc32(data) & 0xFFFFFFFF, info.header_offset))
