#!/usr/bin/env python3
"""Rebuild, sort, recompress and comment edits on archives made by other ZIP
tools, each result checked by `unzip -t` and Python's zipfile (and `unzip -z`,
`unzip -P` where they apply).

Usage: tools_interop.py TARVO_CLI DATA_DIR
Every program runs with an argument vector, never through a shell."""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

CLI, DATA = sys.argv[1], sys.argv[2]
failures = []
work = tempfile.mkdtemp(prefix="tarvo_tools_")

FILES = {
    "notes.txt": b"a line of notes, repeated\n" * 400,
    "Banner.ans": bytes(range(256)) * 8,
    "sub/deep.txt": b"deep inside\n" * 50,
    "empty.txt": b"",
}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def cli(*args):
    return run([CLI, *args])


def expect(label, cond, detail=""):
    if not cond:
        failures.append(f"{label}: {detail}")


def contents(path, password=None):
    with zipfile.ZipFile(path) as z:
        if password:
            z.setpassword(password.encode())
        return {i.filename: z.read(i) for i in z.infolist() if not i.filename.endswith("/")}


def verified(label, path, password=None, want=None):
    """unzip -t and zipfile must both accept the archive (and hold `want`)."""
    args = ["unzip", "-t"] + (["-P", password] if password else []) + [path]
    t = run(args)
    expect(label, t.returncode == 0, "unzip -t: " + t.stdout.decode(errors="replace")[-400:])
    try:
        with zipfile.ZipFile(path) as z:
            if password:
                z.setpassword(password.encode())
            bad = z.testzip()
            expect(label, bad is None, f"zipfile: bad member {bad}")
        if want is not None:
            got = contents(path, password)
            expect(label, got == want, f"contents differ: {sorted(got)} vs {sorted(want)}")
    except Exception as e:  # a peer refusing the file is a failure, not a crash of the test
        failures.append(f"{label}: zipfile: {e}")


def source_tree():
    root = os.path.join(work, "src")
    for name, data in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    return root


def infozip(name):
    out = os.path.join(work, name)
    run(["zip", "-q", "-r", out, "."], cwd=source_tree(), check=True)
    return out


def streamed_by_zipfile(name):
    """zipfile writing to a stream it cannot seek: every entry has a descriptor."""
    class Unseekable(io.RawIOBase):
        def __init__(self):
            self.buf = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.buf += b
            return len(b)

    sink = Unseekable()
    with zipfile.ZipFile(sink, "w") as z:
        for n, (fname, data) in enumerate(FILES.items()):
            method = zipfile.ZIP_STORED if n % 2 else zipfile.ZIP_DEFLATED
            info = zipfile.ZipInfo(fname, (2020, 5, 17, 10, 20, 30))
            info.compress_type = method
            with z.open(info, "w") as w:
                w.write(data)
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(bytes(sink.buf))
    return path


def streamed_by_zip(name):
    """zip writing to a pipe (`zip - files`) uses data descriptors."""
    root = source_tree()
    piped = subprocess.Popen(["zip", "-q", "-", "notes.txt", "Banner.ans", "sub/deep.txt"], cwd=root,
                             stdout=subprocess.PIPE)
    data = piped.stdout.read()
    piped.wait()
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def cut_directory(path):
    with open(path, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(path) as z:
        last = max(i.header_offset for i in z.infolist())
    first_central = data.find(b"PK\x01\x02", last)
    with open(path, "wb") as f:
        f.write(data[:first_central + 10])


def want_files(names=None):
    return {k: v for k, v in FILES.items() if names is None or k in names}


# Rebuild: descriptors from zipfile and from zip on a pipe, cut directories.
for label, make, names in (("zipfile stream", streamed_by_zipfile, None),
                           ("zip from a pipe", streamed_by_zip, ["notes.txt", "Banner.ans", "sub/deep.txt"]),
                           ("Info-ZIP", infozip, None)):
    for cut in (False, True):
        path = make(f"{label.replace(' ', '_')}_{cut}.zip")
        if label != "Info-ZIP":
            with zipfile.ZipFile(path) as z:
                expect(label, all(i.flag_bits & 8 for i in z.infolist()), "fixture has no descriptors")
        if cut:
            cut_directory(path)
        r = cli("rebuild", path)
        tag = f"rebuild {label}{' cut' if cut else ''}"
        expect(tag, r.returncode == 0, r.stderr.decode(errors="replace"))
        verified(tag, path, want=want_files(names))

# Two archives one after the other: the directory lists the second one's entry,
# the local headers give the first one's. Said and failed; without --yes the
# file stays, with it the recovered entry takes the archive's place.
first, second = io.BytesIO(), io.BytesIO()
with zipfile.ZipFile(first, "w") as z:
    z.writestr("first.txt", b"first\n")
with zipfile.ZipFile(second, "w") as z:
    z.writestr("second.txt", b"second\n")
joined = first.getvalue() + second.getvalue()
path = os.path.join(work, "joined.zip")
for answer in ([], ["--yes"]):
    with open(path, "wb") as f:
        f.write(joined)
    r = cli("rebuild", path, *answer)
    tag = "rebuild two archives" + (" --yes" if answer else "")
    said = r.stderr.decode(errors="replace")
    expect(tag, r.returncode == 1 and "not found : second.txt" in said and "not listed" in said
           and "first.txt" in said, f"exit {r.returncode}: {said}")
    if answer:
        verified(tag, path, want={"first.txt": b"first\n"})
    else:
        expect(tag, open(path, "rb").read() == joined, "the file changed")

# Sort.
path = infozip("sort.zip")
r = cli("sort", path)
expect("sort", r.returncode == 0, r.stderr.decode(errors="replace"))
verified("sort", path, want=want_files())
with zipfile.ZipFile(path) as z:
    names = [i.filename for i in z.infolist()]
    offsets = [i.header_offset for i in z.infolist()]
expect("sort order", names == sorted(names, key=lambda n: n.lower()), str(names))
expect("sort data order", offsets == sorted(offsets), str(offsets))

# Recompression at level 1, then with a new password, then a wrong old one.
path = infozip("recompress.zip")
r = cli("recompress", path, "--level", "1")
expect("recompress 1", r.returncode == 0, r.stderr.decode(errors="replace"))
verified("recompress 1", path, want=want_files())
with zipfile.ZipFile(path) as z:
    for i in z.infolist():
        if i.compress_type == zipfile.ZIP_DEFLATED:
            expect("recompress 1 flags", i.flag_bits & 0xFFF7 == 6, f"{i.filename}: {i.flag_bits:#x}")
r = cli("recompress", path, "--level", "9", "--new-password", "s3cret pw")
expect("recompress password", r.returncode == 0, r.stderr.decode(errors="replace"))
with zipfile.ZipFile(path) as z:
    for i in z.infolist():
        if not i.filename.endswith("/"):
            expect("recompress password", i.flag_bits & 1, f"{i.filename} not encrypted")
verified("recompress password", path, password="s3cret pw", want=want_files())
before = open(path, "rb").read()
r = cli("recompress", path, "--level", "6", "--old-password", "wrong")
expect("wrong old password", r.returncode == 1 and b"CRC error !" in r.stderr, r.stderr.decode(errors="replace"))
expect("wrong old password", open(path, "rb").read() == before, "archive changed")
r = cli("recompress", path, "--level", "6", "--old-password", "s3cret pw")
expect("password removed", r.returncode == 0, r.stderr.decode(errors="replace"))
verified("password removed", path, want=want_files())

# Comments.
path = infozip("comment.zip")
r = cli("comment", path, "--set", "An archive comment\nsecond line")
expect("comment set", r.returncode == 0, r.stderr.decode(errors="replace"))
z = run(["unzip", "-z", path])
expect("unzip -z", b"An archive comment\nsecond line" in z.stdout, z.stdout.decode(errors="replace"))
verified("comment set", path, want=want_files())
expect("comment shown", cli("comment", path).stdout == b"An archive comment\nsecond line\n")
from_file = os.path.join(work, "comment.txt")
with open(from_file, "wb") as f:
    f.write(b"from a file")
cli("comment", path, "--from", from_file)
with zipfile.ZipFile(path) as zf:
    expect("comment from file", zf.comment == b"from a file", repr(zf.comment))
r = cli("entry-comment", path, "sub/deep.txt", "--set", "deep comment")
expect("entry comment", r.returncode == 0, r.stderr.decode(errors="replace"))
cli("entry-comment", path, "notes.txt", "--set", "notes")
with zipfile.ZipFile(path) as zf:
    got = {i.filename: i.comment for i in zf.infolist()}
expect("entry comments", got.get("sub/deep.txt") == b"deep comment" and got.get("notes.txt") == b"notes", str(got))
expect("entry comment shown", cli("entry-comment", path, "notes.txt").stdout == b"notes\n")
verified("entry comment", path, want=want_files())
cli("comment", path, "--clear")
cli("entry-comment", path, "notes.txt", "--clear")
with zipfile.ZipFile(path) as zf:
    expect("cleared", zf.comment == b"" and zf.getinfo("notes.txt").comment == b"", "")
with open(path, "rb") as f:
    expect("nothing behind the end record", f.read()[-22:-18] == b"PK\x05\x06", "")
verified("cleared", path, want=want_files())
r = cli("entry-comment", path, "no/such.txt")
expect("unknown entry", r.returncode == 1, str(r.returncode))

# A self-extracting archive keeps its stub through rebuild and recompression.
stub = b"MZ" + b"\x90" * 510
plain = infozip("plain.zip")
sfx = os.path.join(work, "SETUP.EXE")
with open(sfx, "wb") as f:
    f.write(stub + open(plain, "rb").read())
run(["zip", "-q", "-A", sfx])  # offsets counted from the executable's start
for args in (("rebuild", sfx), ("recompress", sfx, "--level", "3")):
    r = cli(*args)
    expect(f"sfx {args[0]}", r.returncode == 0, r.stderr.decode(errors="replace"))
    expect(f"sfx {args[0]} stub", open(sfx, "rb").read()[:len(stub)] == stub, "stub lost")
    verified(f"sfx {args[0]}", sfx, want=want_files())

# Old archives with shrunk, imploded and encrypted members become deflated ones.
for sample, old in (("cc_SHRUNK.ZIP", None), ("sc_Zip.implode.zip", None), ("sc_zipcrypto.zip", "test")):
    path = os.path.join(work, sample)
    shutil.copyfile(os.path.join(DATA, sample), path)
    with zipfile.ZipFile(path) as z:
        before = {i.filename: (i.CRC, i.file_size) for i in z.infolist()}
    args = ["recompress", path, "--level", "6"] + (["--old-password", old] if old else [])
    r = cli(*args)
    expect(f"recompress {sample}", r.returncode == 0, r.stderr.decode(errors="replace"))
    verified(f"recompress {sample}", path)
    with zipfile.ZipFile(path) as z:
        after = {i.filename: (i.CRC, i.file_size) for i in z.infolist()}
        methods = {i.compress_type for i in z.infolist()}
    expect(f"recompress {sample}", after == before, f"{after} vs {before}")
    expect(f"recompress {sample} methods", methods <= {0, 8}, str(methods))

# Usage errors.
for args in (("recompress", plain), ("recompress", plain, "--level", "4"), ("comment", plain, "--set", "a", "--clear"),
             ("rebuild",), ("entry-comment", plain)):
    r = cli(*args)
    expect(f"usage {args}", r.returncode == 2, str(r.returncode))

shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
