#!/usr/bin/env python3
"""Makes archives with other ZIP tools, lists them with tarvo-cli and compares
every line with what Python's zipfile reads from the same file.

Usage: list_interop.py TARVO_CLI SAMPLE_DIR
Peers are run with argument vectors only, never through a shell."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

CLI, SAMPLES = sys.argv[1], sys.argv[2]
failures = []


def method_name(info):
    m, f = info.compress_type, info.flag_bits
    names = {0: "Stored", 1: "Shrunk", 2: "Reduced-1", 3: "Reduced-2", 4: "Reduced-3",
             5: "Reduced-4", 6: "Imploded", 7: "Tokenized", 9: "Deflate64", 12: "BZip2",
             14: "LZMA", 93: "Zstandard", 95: "XZ", 98: "PPMd"}
    if m == 8:
        if f & 6 == 6: return "Deflated(S)"
        if f & 4: return "Deflated(F)"
        if f & 2: return "Deflated(X)"
        return "Deflated(N)"
    return names.get(m, "Unknown")


def attr_text(info):
    a = info.external_attr & 0xFFFF
    t = ["-"] * 7
    if info.flag_bits & 1: t[0] = "*"
    for bit, pos, ch in ((0x01, 1, "r"), (0x04, 2, "s"), (0x02, 3, "h"), (0x20, 4, "a"), (0x10, 5, "D"), (0x08, 6, "V")):
        if a & bit: t[pos] = ch
    return "".join(t)


def exact_mtime(extra):
    """The modification time of the extended timestamp field (0x5455), else of
    the NTFS field (0x000a), in seconds since 1970; None without either."""
    blocks, at = {}, 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        if at + 4 + size > len(extra):
            break
        blocks.setdefault(tag, extra[at + 4:at + 4 + size])
        at += 4 + size
    ut = blocks.get(0x5455)
    if ut and len(ut) >= 5 and ut[0] & 1:
        return struct.unpack_from("<i", ut, 1)[0]
    ntfs = blocks.get(0x000A)
    at = 4
    while ntfs and at + 4 <= len(ntfs):
        tag, size = struct.unpack_from("<HH", ntfs, at)
        if tag == 1 and size >= 24:
            steps = struct.unpack_from("<Q", ntfs, at + 4)[0]
            return steps // 10_000_000 - 11_644_473_600 if steps else None
        at += 4 + size
    return None


def expected_lines(path):
    """Python's zipfile gives the DOS stamp only: an exact time in the extra
    field is shown in the local zone instead."""
    with zipfile.ZipFile(path) as z:
        rows = []
        for i, info in enumerate(z.infolist()):
            y, mo, d, h, mi, s = info.date_time
            exact = exact_mtime(info.extra)
            if exact is not None:
                y, mo, d, h, mi, s = time.localtime(exact)[:6]
            rows.append("\t".join([str(i), info.filename, str(info.file_size), str(info.compress_size),
                                   method_name(info), f"{y:04d}-{mo:02d}-{d:02d}", f"{h:02d}:{mi:02d}:{s:02d}",
                                   attr_text(info), f"{info.CRC:08x}"]))
        return rows


def check(label, path, min_entries=1):
    run = subprocess.run([CLI, "list", path], capture_output=True)
    if run.returncode != 0:
        failures.append(f"{label}: exit {run.returncode}: {run.stderr.decode(errors='replace')}")
        return
    got = run.stdout.decode("utf-8").splitlines()
    want = expected_lines(path)
    if len(want) < min_entries:
        failures.append(f"{label}: fixture has only {len(want)} entries")
    if got != want:
        for g, w in zip(got, want):
            if g != w:
                failures.append(f"{label}:\n  got  {g!r}\n  want {w!r}")
                break
        else:
            failures.append(f"{label}: {len(got)} lines, expected {len(want)}")
    else:
        print(f"ok  {label}: {len(got)} entries")


def run(argv, cwd):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Unseekable(io.RawIOBase):
    """A write-only stream, so zipfile has to use data descriptors."""
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)


def main():
    work = tempfile.mkdtemp(prefix="tarvo_interop_")
    try:
        src = os.path.join(work, "src")
        os.makedirs(os.path.join(src, "docs", "deep"))
        with open(os.path.join(src, "readme.txt"), "w") as f: f.write("hello\n" * 200)
        with open(os.path.join(src, "docs", "notes.md"), "w") as f: f.write("".join(f"line {i}\n" for i in range(3000)))
        with open(os.path.join(src, "docs", "deep", "random.bin"), "wb") as f: f.write(os.urandom(5000))
        with open(os.path.join(src, "empty.dat"), "wb"): pass
        os.utime(os.path.join(src, "readme.txt"), (1600000000, 1600000000))

        if shutil.which("zip"):
            for opt in ["-0"] + [f"-{n}" for n in range(1, 10)]:
                out = os.path.join(work, f"infozip{opt}.zip")
                run(["zip", "-q", "-r", opt, out, "."], src)
                check(f"Info-ZIP zip {opt}", out, 5)
            out = os.path.join(work, "infozip-enc.zip")
            run(["zip", "-q", "-r", "-e", "-P", "s3cret", out, "."], src)
            check("Info-ZIP zip -e -P", out, 5)
            # Self-extracting: a stub in front, offsets adjusted by zip -A.
            sfx = os.path.join(work, "SETUP.EXE")
            with open(sfx, "wb") as f:
                f.write(b"MZ" + bytes(4094))
                with open(os.path.join(work, "infozip-6.zip"), "rb") as z: f.write(z.read())
            run(["zip", "-q", "-A", sfx], work)
            check("self-extracting (zip -A)", sfx, 5)

        if shutil.which("7zz"):
            out = os.path.join(work, "7zip.zip")
            run(["7zz", "a", "-tzip", "-bd", out, "."], src)
            check("7-Zip", out, 5)
        if shutil.which("bsdtar"):
            out = os.path.join(work, "bsdtar.zip")
            run(["bsdtar", "--format", "zip", "-cf", out, "."], src)
            check("bsdtar", out, 5)

        out = os.path.join(work, "python.zip")
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            z.comment = b"archive comment"
            z.writestr("caf\u00e9/na\u00efve.txt", "utf-8 name")
            z.writestr("\u20ac/euro.txt", "outside CP437")
            info = zipfile.ZipInfo("with-comment.txt", (2001, 2, 3, 4, 5, 6))
            info.comment = b"entry comment"
            z.writestr(info, "x" * 1000)
            z.writestr("stored.txt", "plain", compress_type=zipfile.ZIP_STORED)
        check("Python zipfile (UTF-8 names, comments)", out, 4)

        out = os.path.join(work, "python-dd.zip")
        with open(out, "wb") as raw:
            with zipfile.ZipFile(Unseekable(raw), "w", zipfile.ZIP_DEFLATED) as z:
                for n in range(5):
                    with z.open(f"stream{n}.txt", "w") as member: member.write(b"streamed " * (n + 1) * 50)
        with zipfile.ZipFile(out) as z:
            assert all(i.flag_bits & 8 for i in z.infolist()), "expected data descriptors"
        check("Python zipfile (data descriptors)", out, 5)

        # A CP437 name, as MS-DOS tools write them: written with a placeholder,
        # then patched to byte 0x82 (é). (Bytes that are no UTF-8 from Unix are
        # the creator's own, shown replaced.)
        out = os.path.join(work, "python-cp437.zip")
        with zipfile.ZipFile(out, "w") as z:
            for name, data in (("caf#.txt", "cp437"), ("#T#.TXT", "x")):
                info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
                info.create_system = 0
                z.writestr(info, data)
        data = open(out, "rb").read().replace(b"caf#.txt", b"caf\x82.txt").replace(b"#T#.TXT", b"\x90T\x90.TXT")
        open(out, "wb").write(data)
        check("CP437 names", out, 2)

        for name in sorted(os.listdir(SAMPLES)):
            if name.lower().endswith(".zip"):
                check(f"sample {name}", os.path.join(SAMPLES, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for f in failures: print("FAIL " + f)
    return 1 if failures else 0


sys.exit(main())
