#!/usr/bin/env python3
"""Zip64 archives between tarvo-cli and the peers, made at run time.

Usage: zip64_interop.py TARVO_CLI [quick|long]

quick (every test run): Info-ZIP's forced Zip64 (zip -fz), also written to a
pipe, read by tarvo-cli list/test/extract and held against 7-Zip's listing;
rewrites of such an archive verified by unzip; an archive of just over 65,535
empty files written by tarvo-cli, verified by unzip, 7-Zip and Python's zipfile.

long (on demand, ctest -L long): 100,000 files and a sparse 5 GiB file (stored
and deflated) from Info-ZIP zip and 7-Zip, listed, tested and extracted by
tarvo-cli against 7-Zip; the same written by tarvo-cli and verified by the
peers. Takes minutes and needs about 12 GB of free disk.

Peers run from argument vectors only, never through a shell."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

CLI = sys.argv[1]
MODE = sys.argv[2] if len(sys.argv) > 2 else "quick"
failures = []


def run(argv, cwd=None, stdout=subprocess.PIPE, timeout=3600):
    return subprocess.run(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, timeout=timeout)


def expect(ok, what):
    if not ok:
        failures.append(what)
    return ok


def sevenzip_listing(archive):
    """(path, size, packed, crc) per entry, in archive order, as 7zz lists them."""
    out = run(["7zz", "l", "-slt", "-ba", archive]).stdout.decode("utf-8", "replace")
    rows, entry = [], {}
    for line in out.splitlines() + [""]:
        if " = " in line:
            key, value = line.split(" = ", 1)
            entry[key] = value
        elif entry:
            if "Path" in entry and "Size" in entry:
                crc = entry.get("CRC", "").lower() or "00000000"
                rows.append((entry["Path"], int(entry["Size"]), int(entry.get("Packed Size") or 0), crc))
            entry = {}
    return rows


def tarvo_listing(archive):
    got = run([CLI, "list", archive])
    if not expect(got.returncode == 0, f"list {archive}: exit {got.returncode} {got.stderr.decode()}"):
        return []
    rows = []
    for line in got.stdout.decode("utf-8").splitlines():
        f = line.split("\t")
        rows.append((f[1].rstrip("/"), int(f[2]), int(f[3]), f[8]))
    return rows


def agrees_with_7zz(label, archive, source=None, extract=True):
    """tarvo-cli list, test and extract against 7-Zip's listing and test, and
    the extracted files against the source tree or 7-Zip's extraction."""
    started = time.monotonic()
    ours = tarvo_listing(archive)
    theirs = sevenzip_listing(archive)
    if not expect(ours == theirs, f"{label}: list differs from 7zz ({len(ours)} / {len(theirs)} entries)"
                  + next((f": {a} / {b}" for a, b in zip(ours, theirs) if a != b), "")):
        return
    tested = run([CLI, "test", archive])
    expect(tested.returncode == 0 and b"Zip file verified !" in tested.stdout,
           f"{label}: test: {tested.stdout.decode()} {tested.stderr.decode()}")
    expect(run(["7zz", "t", archive]).returncode == 0, f"{label}: 7zz t fails")
    if not extract:
        print(f"ok  {label}: {len(ours)} entries listed and tested ({time.monotonic() - started:.1f} s)")
        return
    target = archive + ".out"
    got = run([CLI, "extract", archive, "--to", target, "-q"])
    expect(got.returncode == 0, f"{label}: extract exit {got.returncode} {got.stderr.decode()}")
    reference = source
    if reference is None:
        reference = archive + ".7zz"
        run(["7zz", "x", "-y", "-o" + reference, archive], stdout=subprocess.DEVNULL)
    files = [p for p, size, _, _ in ours if not p.endswith("/")]
    for name in files:
        a, b = os.path.join(target, name), os.path.join(reference, name)
        if os.path.isdir(b):
            continue
        if not expect(os.path.isfile(a) and filecmp.cmp(a, b, shallow=False), f"{label}: {name} differs"):
            break
    shutil.rmtree(target, ignore_errors=True)
    if source is None:
        shutil.rmtree(reference, ignore_errors=True)
    print(f"ok  {label}: {len(ours)} entries listed, tested and extracted ({time.monotonic() - started:.1f} s)")


def peers_verify(label, archive, entries):
    """unzip, 7-Zip and Python's zipfile read and test an archive tarvo-cli wrote."""
    started = time.monotonic()
    expect(run(["unzip", "-tqq", archive]).returncode == 0, f"{label}: unzip -t fails")
    expect(run(["7zz", "t", archive]).returncode == 0, f"{label}: 7zz t fails")
    with zipfile.ZipFile(archive) as z:
        expect(len(z.infolist()) == entries, f"{label}: zipfile sees {len(z.infolist())} entries")
        # Entry by entry zipfile takes seconds for many; unzip and 7zz have tested them.
        if entries < 1000:
            expect(z.testzip() is None, f"{label}: zipfile finds a bad entry")
    print(f"ok  {label}: verified by unzip, 7zz and zipfile ({time.monotonic() - started:.1f} s)")


def small_tree(root):
    os.makedirs(os.path.join(root, "docs", "deep"))
    with open(os.path.join(root, "readme.txt"), "w") as f:
        f.write("hello\n" * 200)
    with open(os.path.join(root, "docs", "notes.md"), "w") as f:
        f.write("".join(f"line {i}\n" for i in range(3000)))
    with open(os.path.join(root, "docs", "deep", "random.bin"), "wb") as f:
        f.write(os.urandom(5000))
    open(os.path.join(root, "empty.dat"), "wb").close()


def timed_add(label, archive, paths, cwd, *options):
    """tarvo-cli add, its time printed; True when it succeeded."""
    started = time.monotonic()
    got = run([CLI, "add", archive] + paths + list(options) + ["-q"], cwd=cwd)
    print(f"    {label}: tarvo-cli add {time.monotonic() - started:.1f} s")
    return expect(got.returncode == 0, f"{label}: add exit {got.returncode} {got.stderr.decode()}")


def make_with_peer(label, argv, archive, cwd):
    started = time.monotonic()
    run([a.replace("ARCHIVE", archive) for a in argv], cwd=cwd)
    print(f"    {label}: made in {time.monotonic() - started:.1f} s, {os.path.getsize(archive)} bytes")


def many_files(root, count, content=b""):
    os.makedirs(root)
    for i in range(count):
        with open(os.path.join(root, f"f{i:06d}"), "wb") as f:
            f.write(content)


def sparse_file(path, size):
    with open(path, "wb") as f:
        f.truncate(size)
        f.seek(size - 11)
        f.write(b"end of file")


def quick(work):
    src = os.path.join(work, "src")
    small_tree(src)
    forced = os.path.join(work, "forced.zip")
    run(["zip", "-q", "-r", "-fz", forced, "."], cwd=src)
    agrees_with_7zz("zip -fz", forced, source=src)

    # To a pipe, zip writes descriptors with 8-byte sizes (and marks the
    # directory offset without a Zip64 end record).
    piped = os.path.join(work, "piped.zip")
    with open(piped, "wb") as out:
        subprocess.run(["zip", "-q", "-r", "-fz", "-", "."], cwd=src, stdout=out, check=True)
    got = run([CLI, "test", piped])
    expect(got.returncode == 0, f"zip -fz to a pipe: test: {got.stdout.decode()} {got.stderr.decode()}")

    # Rewrites keep the records sound (and need no Zip64 once nothing is large).
    for argv in (["sort"], ["delete", "docs/notes.md"], ["rebuild"], ["recompress", "--level", "1"]):
        copy = os.path.join(work, "rewritten.zip")
        shutil.copy(forced, copy)
        got = run([CLI] + argv[:1] + [copy] + argv[1:])
        expect(got.returncode == 0, f"{argv[0]} of zip -fz: exit {got.returncode} {got.stderr.decode()}")
        expect(run(["unzip", "-tqq", copy]).returncode == 0, f"{argv[0]} of zip -fz: unzip -t fails")
    print("ok  rewrites of zip -fz verified by unzip")

    # Just over 65,535 entries: the Zip64 end record for the count.
    many = os.path.join(work, "many")
    many_files(many, 65540)
    ours = os.path.join(work, "ours-many.zip")
    if timed_add("65,540 files", ours, ["."], many, "--recurse"):
        peers_verify("tarvo-cli, 65,540 entries", ours, 65540)
        agrees_with_7zz("tarvo-cli, 65,540 entries", ours, extract=False)


def long(work):
    # 100,000 tiny files from Info-ZIP zip and 7-Zip, and the same from tarvo-cli.
    many = os.path.join(work, "many")
    many_files(many, 100000, b"x")
    for label, argv in (("zip, 100,000 files", ["zip", "-q", "-r", "ARCHIVE", "."]),
                        ("7zz, 100,000 files", ["7zz", "a", "-tzip", "-bd", "-bso0", "ARCHIVE", "."])):
        archive = os.path.join(work, label.split(",")[0] + "-many.zip")
        make_with_peer(label, argv, archive, many)
        agrees_with_7zz(label, archive, source=many)
        os.remove(archive)
    ours = os.path.join(work, "ours-many.zip")
    if timed_add("100,000 files", ours, ["."], many, "--recurse"):
        peers_verify("tarvo-cli, 100,000 entries", ours, 100000)
        os.remove(ours)
    shutil.rmtree(many)

    # A sparse file of 5 GiB, stored (an archive of 5 GiB) and deflated.
    big = os.path.join(work, "big")
    os.makedirs(big)
    sparse_file(os.path.join(big, "five.bin"), 5 << 30)
    for label, argv in (("zip -0, 5 GiB", ["zip", "-q", "-0", "ARCHIVE", "five.bin"]),
                        ("zip, 5 GiB", ["zip", "-q", "ARCHIVE", "five.bin"]),
                        ("7zz, 5 GiB", ["7zz", "a", "-tzip", "-bd", "-bso0", "ARCHIVE", "five.bin"])):
        archive = os.path.join(work, "big.zip")
        make_with_peer(label, argv, archive, big)
        agrees_with_7zz(label, archive, source=big)
        os.remove(archive)
    ours = os.path.join(work, "ours-big.zip")
    if timed_add("5 GiB", ours, ["five.bin"], big):
        peers_verify("tarvo-cli, 5 GiB deflated", ours, 1)
        os.remove(ours)
    os.remove(os.path.join(big, "five.bin"))

    # Incompressible data over 4 GiB is stored, behind a first entry.
    with open(os.path.join(big, "random.bin"), "wb") as f:
        block = os.urandom(1 << 20)
        for i in range((4 << 10) + 16):
            f.write(block[i % 1024:] + block[:i % 1024])
    with open(os.path.join(big, "after.txt"), "w") as f:
        f.write("the entry behind the large one\n")
    if timed_add("4 GiB of random bytes", ours, ["random.bin", "after.txt"], big, "--level", "1"):
        peers_verify("tarvo-cli, 4 GiB stored", ours, 2)
        agrees_with_7zz("tarvo-cli, 4 GiB stored", ours, source=big)


def main():
    for peer in ("zip", "unzip", "7zz"):
        if not shutil.which(peer):
            print(f"skip: {peer} is not installed")
            return 0
    work = tempfile.mkdtemp(prefix="tarvo_zip64_")
    try:
        (long if MODE == "long" else quick)(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


sys.exit(main())
