"""Archives written record by record, for members no tool would write: any
method, data, size and CRC."""
import struct


def build_zip(path, members, version=20):
    """Members: (name, method, packed, size, crc). Classic records without data
    descriptors; `version` is the one needed to extract (and made by)."""
    out = bytearray()
    central = bytearray()
    for name, method, packed, size, crc in members:
        raw = name.encode()
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, method, 0, 0x5021, crc, len(packed), size,
                           len(raw), 0) + raw + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0, method, 0, 0x5021, crc,
                               len(packed), size, len(raw), 0, 0, 0, 0, 0x20, offset) + raw
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), len(out), 0)
    with open(path, "wb") as f:
        f.write(out + central + end)
