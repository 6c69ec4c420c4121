# The AES fields of an archive's members as Python's zipfile finds them, which
# cannot decrypt AES: one line per member with its name, method, flags,
# version needed, CRC, the 0x9901 field of the central and of the local
# header ("version.strength.method", or "-"), and what reading it raises.
import struct, sys, zipfile


def aes_field(extra):
    at = 0
    while at + 4 <= len(extra):
        kind, size = struct.unpack_from("<HH", extra, at)
        if kind == 0x9901 and size >= 7:
            version, vendor, strength, method = struct.unpack_from("<H2sBH", extra, at + 4)
            return "%d.%s.%d.%d" % (version, vendor.decode("latin-1"), strength, method)
        at += 4 + size
    return "-"


with open(sys.argv[1], "rb") as raw, zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        raw.seek(info.header_offset)
        local = raw.read(30)
        name_length, extra_length = struct.unpack_from("<HH", local, 26)
        raw.seek(info.header_offset + 30 + name_length)
        local_extra = raw.read(extra_length)
        try:
            z.read(info, pwd=b"any")
            outcome = "read"
        except NotImplementedError:
            outcome = "NotImplementedError"
        except Exception as e:
            outcome = type(e).__name__
        print("%s\t%d\t%d\t%d\t%08x\t%s\t%s\t%s" % (info.filename, info.compress_type, info.flag_bits,
                                                    info.extract_version, info.CRC, aes_field(info.extra),
                                                    aes_field(local_extra), outcome))
