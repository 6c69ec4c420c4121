#!/usr/bin/env python3
"""tarvo-cli as a Unix command: a table of command lines against the exit
status, standard output and standard error they must give, on archives made
here by Python's zipfile and Info-ZIP zip (run from argument vectors only).

Usage: command_lines.py TARVO_CLI"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

CLI = os.path.abspath(sys.argv[1])
failures = []
work = tempfile.mkdtemp(prefix="tarvo_cli_lines_")
os.environ["TMPDIR"] = os.path.join(work, "tmp")
os.makedirs(os.environ["TMPDIR"])
# No settings of the machine's user reach the program.
os.environ["TARVO_INI"] = os.path.join(work, "tarvo.ini")
os.environ.pop("TARVO_PASSWORD", None)

README = b"read me first\n" * 200
FILES = {
    "README": README,
    "docs/a.txt": b"alpha\n" * 50,
    "docs/b.txt": b"beta\n" * 50,
    "docs/sub/c.txt": b"gamma\n" * 50,
    "docs/notes.md": b"# notes\n" * 50,
    "bin/tool.bin": os.urandom(5000),
    "odd [1].txt": b"brackets in the name\n",
}
ESC_NAME = "n\x1b]0;pwned\x07.txt"


def path(*parts):
    return os.path.join(work, *parts)


def make_archives():
    with zipfile.ZipFile(path("a.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in FILES.items():
            z.writestr(name, data)
    with zipfile.ZipFile(path("evil.zip"), "w") as z:
        z.comment = b"before \x1b]0;pwned\x07 middle \x1b[2J after"
        info = zipfile.ZipInfo("plain.txt")
        info.comment = b"entry \x1b[31mred"
        z.writestr(info, b"x")
        z.writestr(zipfile.ZipInfo(ESC_NAME), b"y" * 100)
    # A damaged byte in that entry: the CRC message names it.
    with open(path("evil.zip"), "r+b") as f:
        blob = f.read()
        f.seek(blob.index(b"y" * 100))
        f.write(b"z")
    # No entries: the end record alone, and with the longest comment.
    with zipfile.ZipFile(path("empty.zip"), "w"):
        pass
    with zipfile.ZipFile(path("empty-comment.zip"), "w") as z:
        z.comment = b"c" * 65535
    with zipfile.ZipFile(path("big.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("big.bin", bytes(4 << 20))
    src = path("encsrc")
    os.makedirs(src)
    with open(os.path.join(src, "secret.txt"), "wb") as f:
        f.write(b"the secret text\n" * 20)
    subprocess.run(["zip", "-q", "-P", "s3cret", path("enc.zip"), "secret.txt"], cwd=src, check=True)
    with open(path("pw.txt"), "w") as f:
        f.write("s3cret\n")
    with open(path("plain.dat"), "wb") as f:
        f.write(b"compressible line of text\n" * 4000)


def fresh_copy(name="copy.zip"):
    shutil.copyfile(path("a.zip"), path(name))
    return path(name)


def files_below(root):
    found = []
    for base, _, names in os.walk(root):
        for n in names:
            found.append(os.path.relpath(os.path.join(base, n), root))
    return sorted(found)


def names_in(archive):
    with zipfile.ZipFile(archive) as z:
        return [i.filename for i in z.infolist()]


def run(args, stdin=None, pass_fds=(), env=None):
    full = dict(os.environ)
    full.update(env or {})
    return subprocess.run([CLI, *args], capture_output=True, stdin=stdin if stdin is not None else subprocess.DEVNULL,
                          pass_fds=pass_fds, env=full, cwd=work, timeout=120)


def check(label, result, code, out=None, err_has=(), err_lacks=(), out_has=(), out_lacks=()):
    problems = []
    if result.returncode != code:
        problems.append(f"exit {result.returncode}, expected {code}")
    if out is not None and result.stdout != out:
        problems.append(f"stdout {result.stdout[:200]!r}, expected {out[:200]!r}")
    for stream, name, has, lacks in ((result.stderr, "stderr", err_has, err_lacks),
                                     (result.stdout, "stdout", out_has, out_lacks)):
        problems += [f"{name} lacks {t!r}" for t in has if t.encode() not in stream]
        problems += [f"{name} has {t!r}" for t in lacks if t.encode() in stream]
    if problems:
        failures.append(f"{label}: " + "; ".join(problems) + f"\n    stderr: {result.stderr[:400]!r}")
    else:
        print(f"ok  {label}")


make_archives()

# --- Entry names and patterns -------------------------------------------------
cases = [
    # label, args, expected files below the target (None: no check)
    ("a pattern names the entries below a directory, \"*\" crossing \"/\"",
     ["extract", "a.zip", "docs/*.txt", "--to", "t1"], ["docs/a.txt", "docs/b.txt", "docs/sub/c.txt"]),
    ("a full stored path names one entry", ["extract", "a.zip", "docs/sub/c.txt", "--to", "t2"], ["docs/sub/c.txt"]),
    ("brackets in a real name match it exactly", ["extract", "a.zip", "odd [1].txt", "--to", "t3"], ["odd [1].txt"]),
    ("a set and a one-character wildcard", ["extract", "a.zip", "docs/[ab].tx?", "--to", "t4"],
     ["docs/a.txt", "docs/b.txt"]),
    ("--masks matches titles, case-blind", ["extract", "a.zip", "--masks", "*.TXT", "--to", "t5"],
     ["docs/a.txt", "docs/b.txt", "docs/sub/c.txt", "odd [1].txt"]),
    ("operands and --masks together", ["extract", "a.zip", "docs/*", "--masks", "*.md", "--to", "t6"],
     ["docs/notes.md"]),
]
for label, args, expected in cases:
    r = run(args)
    check(label, r, 0, out=b"", err_lacks=["No files found"])
    got = files_below(path(args[args.index("--to") + 1]))
    if got != expected:
        failures.append(f"{label}: extracted {got}, expected {expected}")

check("nothing matched exits 1 and says so", run(["extract", "a.zip", "nothing-here", "--to", "t7"]), 1,
      err_has=["No files found !", "tarvo-cli: nothing-here: no such entry in the archive"])
if os.path.exists(path("t7")) and files_below(path("t7")):
    failures.append("nothing matched, yet files were extracted")
r = run(["extract", "a.zip", "README", "nothing-here", "--to", "t8"])
check("one operand of two matched: the other is named, exit 1", r, 1,
      err_has=["nothing-here: no such entry"], err_lacks=["No files found !"])
if files_below(path("t8")) != ["README"]:
    failures.append(f"partial match extracted {files_below(path('t8'))}")

# --- Standard output ----------------------------------------------------------
check("-p writes the entry's bytes and nothing else", run(["extract", "-p", "a.zip", "README"]), 0, out=README)
check("--stdout concatenates in catalogue order", run(["extract", "a.zip", "docs/?.txt", "--stdout"]), 0,
      out=FILES["docs/a.txt"] + FILES["docs/b.txt"])
check("-p with -v keeps the entry lines off standard output", run(["extract", "-pv", "a.zip", "README"]), 0,
      out=README, err_has=["inflating: README"])
reader = subprocess.Popen([CLI, "extract", "-p", "big.zip", "big.bin"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
reader.stdout.read(10)
reader.stdout.close()  # as "| head -c 10" does
_, err = reader.communicate(timeout=60)
if reader.returncode != -13 or err:
    failures.append(f"-p into a pipe closed early: exit {reader.returncode}, stderr {err[:200]!r}")
else:
    print("ok  -p into a pipe that closes early ends quietly, as cat does")
check("--stdout and --to exclude each other", run(["extract", "-p", "a.zip", "README", "--to", "x"]), 2)

# --- Test ---------------------------------------------------------------------
check("test verifies", run(["test", "a.zip"]), 0, out=b"Zip file verified !\n", err_lacks=["\x1b"])
r = run(["test", "a.zip", "docs/*", "-v"])
check("test -v prints a line per entry, as unzip does", r, 0,
      out_has=["    testing: docs/a.txt  OK\n", "    testing: docs/sub/c.txt  OK\n", "Zip file verified !"],
      out_lacks=["README"])
check("test of a name not there", run(["test", "a.zip", "nope"]), 1, err_has=["No files found !"])
# An archive without entries has nothing that could fail; names and masks still match nothing.
for empty in ("empty.zip", "empty-comment.zip"):
    check(f"test of {empty}", run(["test", empty]), 0, out=b"Zip file verified !\n", err_lacks=["No files found"])
    check(f"extract of {empty}", run(["extract", empty, "--to", "t-" + empty]), 0, out=b"",
          err_lacks=["No files found"])
    if files_below(path("t-" + empty)):
        failures.append(f"extract of {empty} made {files_below(path('t-' + empty))}")
    check(f"test of a name in {empty}", run(["test", empty, "nope"]), 1, err_has=["No files found !"])
    check(f"extract of masks in {empty}", run(["extract", empty, "--masks", "*.txt", "--to", "t-none"]), 1,
          err_has=["No files found !"])

# --- Delete -------------------------------------------------------------------
copy = fresh_copy()
check("delete takes a full path", run(["delete", "copy.zip", "bin/tool.bin", "-v"]), 0, out=b"deleting: bin/tool.bin\n")
check("delete takes a pattern", run(["delete", "copy.zip", "docs/sub/*"]), 0)
if sorted(names_in(copy)) != sorted(set(FILES) - {"bin/tool.bin", "docs/sub/c.txt"}):
    failures.append(f"delete left {names_in(copy)}")
before = open(copy, "rb").read()
check("delete with no match exits 1 as extract does", run(["delete", "copy.zip", "nope/*"]), 1,
      err_has=["No files found !"])
if open(copy, "rb").read() != before:
    failures.append("a delete that matched nothing changed the archive")
check("delete --masks alone", run(["delete", "copy.zip", "--masks", "*.md"]), 0)
check("delete without names or masks is bad usage", run(["delete", "copy.zip"]), 2)

# --- Add: what is not stored is named ------------------------------------------
os.makedirs(path("addsrc", "d0"))
os.makedirs(path("addsrc", "d1"))
for name in ("a.txt", "d0/f", "d1/f"):
    with open(path("addsrc", name), "w") as f:
        f.write(name + "\n")
os.symlink("nowhere", path("addsrc", "dangling"))
os.mkfifo(path("addsrc", "fifo"))
src = lambda *names: [os.path.join("addsrc", n) for n in names]
check("a file not stored fails the add, naming it, the rest stored",
      run(["add", "na.zip", *src("dangling", "fifo", "a.txt", "missing")]), 1,
      err_has=["Cannot read file, not added : addsrc/dangling", "Not a regular file, not added : addsrc/fifo",
               "tarvo-cli: addsrc/missing: no such file or directory"], err_lacks=["Error packing"])
if names_in(path("na.zip")) != ["addsrc/a.txt"]:
    failures.append(f"the add stored {names_in(path('na.zip'))}")
# (the link and the FIFO are no files a listing takes without --hidden)
check("a file given twice goes in once", run(["add", "twice.zip", *src("a.txt", "a.txt"), "addsrc", "--recurse"]), 0)
if sorted(names_in(path("twice.zip"))) != ["addsrc/", "addsrc/a.txt", "addsrc/d0/", "addsrc/d0/f", "addsrc/d1/",
                                            "addsrc/d1/f"]:
    failures.append(f"the add of a file twice stored {names_in(path('twice.zip'))}")
check("two files under one name are refused, both named, nothing written",
      run(["add", "clash.zip", "--no-paths", *src("d0/f", "d1/f")]), 1,
      err_has=["Two files would be stored under one name, nothing added : \naddsrc/d0/f\naddsrc/d1/f"])
if os.path.exists(path("clash.zip")):
    failures.append("a refused add left a new archive behind")
check("a new archive that gets nothing is not left behind", run(["add", "none.zip", *src("fifo")]), 1,
      err_has=["Not a regular file, not added : addsrc/fifo"])
if os.path.exists(path("none.zip")):
    failures.append("an add that stored nothing left a new archive behind")
check("nothing to do is said, and is no packing error", run(["add", "na.zip", *src("a.txt"), "--freshen"]), 1,
      err_has=["Nothing to do !"], err_lacks=["Error packing files !"])

# --- Options each command takes -----------------------------------------------
check("an unknown option is bad usage and creates nothing", run(["add", "x.zip", "plain.dat", "--bogus"]), 2,
      err_has=["tarvo-cli: unknown option --bogus", "usage: tarvo-cli add"])
if os.path.exists(path("x.zip")):
    failures.append("add with a bad option created the archive")
check("another command's option is refused", run(["list", "--recurse", "a.zip"]), 2,
      err_has=["tarvo-cli: list does not take --recurse"])
check("-p is extract's, not add's", run(["add", "x.zip", "plain.dat", "-p"]), 2,
      err_has=["add does not take -p"])
check("-9 is the level, as zip takes it", run(["add", "x.zip", "plain.dat", "-9", "--no-paths"]), 0)
listed = run(["list", "x.zip"]).stdout.decode()
if "\tplain.dat\t" not in listed or "Deflated(X)" not in listed:
    failures.append(f"add -9 gave {listed!r}")
r = run(["add", "y.zip", "plain.dat", "-v", "-1", "--no-paths"])
check("add -v says how each file went in", r, 0, out_has=["  adding: plain.dat (deflated "])
check("a level zip knows but this program does not", run(["add", "x.zip", "plain.dat", "-5"]), 2)

# --- Help and version ---------------------------------------------------------
check("--version", run(["--version"]), 0, out=b"tarvo-cli 1.8\n")
helped = run(["help", "extract"])
check("help COMMAND", helped, 0, out_has=["usage: tarvo-cli extract ARCHIVE [NAME|PATTERN...]", "--stdout"])
check("COMMAND --help is the same help", run(["extract", "--help"]), 0, out=helped.stdout)
check("help of a command that does not exist", run(["help", "frobnicate"]), 2)
check("no command at all", run([]), 2)

# --- Passwords ----------------------------------------------------------------
check("--password-file", run(["test", "enc.zip", "--password-file", "pw.txt"]), 0, out=b"Zip file verified !\n")
read_end, write_end = os.pipe()
os.write(write_end, b"s3cret\nnot for us\n")
os.close(write_end)
check("--password-fd", run(["test", "enc.zip", "--password-fd", str(read_end)], pass_fds=(read_end,)), 0,
      out=b"Zip file verified !\n")
os.close(read_end)
r = run(["test", "enc.zip", "--password", "a-guess"])
check("a wrong password says so and names the entry", r, 1, out=b"Zip file has errors !\n",
      err_has=["Wrong password for : secret.txt"], err_lacks=["a-guess", "Crc mismatch"])
check("an unreadable password file is bad usage", run(["test", "enc.zip", "--password-file", "missing.txt"]), 2,
      err_has=["cannot read the password"])
check("two password sources", run(["test", "enc.zip", "--password", "x", "--password-file", "pw.txt"]), 2)

# --- Text from the archive on the terminal -------------------------------------
r = run(["comment", "evil.zip"])
check("an archive comment is shown escaped", r, 0,
      out=b"before \\x1b]0;pwned\\x07 middle \\x1b[2J after\n")
check("an entry comment is shown escaped", run(["entry-comment", "evil.zip", "plain.txt"]), 0,
      out=b"entry \\x1b[31mred\n")
r = run(["test", "evil.zip"])
check("names in messages are escaped", r, 1, err_has=["n\\x1b]0;pwned\\x07.txt"], err_lacks=["\x1b", "\x07"])

# --- Bounded reads ------------------------------------------------------------
fresh_copy("c.zip")
with open(path("max.txt"), "wb") as f:
    f.write(b"c" * 65535)
check("a comment of 65,535 bytes", run(["comment", "c.zip", "--from", "max.txt"]), 0)
with open(path("over.txt"), "wb") as f:
    f.write(b"c" * 65536)
check("one byte more is refused", run(["comment", "c.zip", "--from", "over.txt"]), 2,
      err_has=["a comment holds at most 65535 bytes"])

# --- What add takes from a tree -----------------------------------------------
os.makedirs(path("links/dir"))
with open(path("links/file.txt"), "wb") as f:
    f.write(b"linked to\n")
with open(path("links/dir/in.txt"), "wb") as f:
    f.write(b"inside\n")
os.symlink("file.txt", path("links/to-file"))
os.symlink("dir", path("links/to-dir"))
os.symlink("nowhere", path("links/to-nothing"))
r = run(["add", "followed.zip", "links", "--recurse"])
check("without --symlinks a followed or skipped link is named", r, 0,
      err_has=["links/to-file: a link, its file added", "links/to-dir: a link to a folder, not added",
               "links/to-nothing: a link to nothing, not added"])
followed = [n for n in names_in(path("followed.zip")) if not n.endswith("/")]
if sorted(followed) != ["links/dir/in.txt", "links/file.txt", "links/to-file"]:
    failures.append(f"links followed: {followed}")
r = run(["add", "stored.zip", "links", "--recurse", "-y"])
check("--symlinks stores links as links, without a word", r, 0, err_lacks=["a link"])
r = run(["extract", "stored.zip", "--to", "links-out"])
check("extract restores the links", r, 0)
got = {n: os.readlink(path("links-out/links", n)) for n in ("to-file", "to-dir", "to-nothing")
       if os.path.islink(path("links-out/links", n))}
if got != {"to-file": "file.txt", "to-dir": "dir", "to-nothing": "nowhere"}:
    failures.append(f"links extracted: {got}")

# --exclude against the stored path, as zip -x; list -1 as zipinfo -1.
for name in ("exsrc/a.c", "exsrc/a.o", "exsrc/build/obj/x.o", "exsrc/build/out.bin", "exsrc/keep.txt",
             "exsrc/latin1-\udce9.txt"):
    os.makedirs(os.path.dirname(path(name)), exist_ok=True)
    with open(path(name), "wb") as f:
        f.write(name.encode(errors="surrogateescape"))
excludes = ["*.o", "exsrc/build/*"]
r = run(["add", "ex.zip", "exsrc", "--recurse", "-x", excludes[0], "--exclude", excludes[1]])
check("--exclude leaves out what its patterns match", r, 0)
subprocess.run(["zip", "-q", "-r", path("zx.zip"), "exsrc", "-x", *excludes], cwd=work, check=True)
if sorted(names_in(path("ex.zip"))) != sorted(names_in(path("zx.zip"))):
    failures.append(f"--exclude stored {sorted(names_in(path('ex.zip')))}, zip -x {sorted(names_in(path('zx.zip')))}")
r = run(["list", "-1", "ex.zip"])
zipinfo = subprocess.run(["zipinfo", "-1", path("ex.zip")], capture_output=True).stdout
check("list -1 gives the names as zipinfo -1 does, in their own bytes", r, 0, out=zipinfo)

# Hidden files left out without --hidden are counted, with the way to add them.
for name in ("hid/.profile", "hid/.config/app.conf", "hid/shown.txt"):
    os.makedirs(os.path.dirname(path(name)), exist_ok=True)
    with open(path(name), "wb") as f:
        f.write(b"x")
check("add says how many hidden files it left out", run(["add", "hid.zip", "hid", "--recurse"]), 0,
      err_has=['tarvo-cli: 2 hidden files or folders left out, names starting with "." (--hidden adds them)'])
if names_in(path("hid.zip")) != ["hid/", "hid/shown.txt"]:
    failures.append(f"hidden files: {names_in(path('hid.zip'))}")
check("with --hidden nothing is left out", run(["add", "hid2.zip", "hid", "--recurse", "--hidden"]), 0,
      err_lacks=["left out"])
if len(names_in(path("hid2.zip"))) != 5:
    failures.append(f"--hidden: {names_in(path('hid2.zip'))}")

# "-" as the archive: add writes it to standard output (the entry lines go to
# standard error), list, test and extract read it from standard input; no
# temporary file stays behind.
r = run(["add", "-", "exsrc", "--recurse", "-x", "*.o", "-v"])
check("add - writes the archive to standard output", r, 0, err_has=["  adding: exsrc/a.c"], out_lacks=["adding:"])
with open(path("streamed.zip"), "wb") as f:
    f.write(r.stdout)
# The names in their own bytes, as the files below will have them.
expected_names = sorted(n.decode(errors="surrogateescape") for n in run(["list", "-1", "streamed.zip"]).stdout.split())
if [n for n in expected_names if n.startswith("exsrc/build/")] != ["exsrc/build/", "exsrc/build/obj/",
                                                                  "exsrc/build/out.bin"]:
    failures.append(f"add - wrote {expected_names}")
for label, args, out in (("list - reads standard input", ["list", "-1", "-"],
                          subprocess.run(["zipinfo", "-1", path("streamed.zip")], capture_output=True).stdout),
                         ("test - reads standard input", ["test", "-"], b"Zip file verified !\n"),
                         ("extract - reads standard input", ["extract", "-", "--to", "streamed-out"], b"")):
    with open(path("streamed.zip"), "rb") as f:
        check(label, run(args, stdin=f), 0, out=out)
if sorted(files_below(path("streamed-out"))) != sorted(n for n in expected_names if not n.endswith("/")):
    failures.append(f"extract - wrote {files_below(path('streamed-out'))}")
with open(path("plain.dat"), "rb") as f:
    check("no archive on standard input", run(["list", "-"], stdin=f), 2)
left = [n for n in os.listdir(os.environ["TMPDIR"]) if "FSY" in n]
if left:
    failures.append(f"left in the temporary folder: {left}")

# --- --threads ----------------------------------------------------------------
for value in ("0", "1025", "x", "-1", "2.5", ""):
    check(f"--threads {value!r} is bad usage", run(["test", "a.zip", "--threads", value]), 2,
          err_has=["--threads takes a whole number from 1 to 1024"])


def members(archive):
    """Each entry's fields and stored bytes: what an add or a recompression made,
    leaving out the access time the local headers carry."""
    found = []
    with zipfile.ZipFile(archive) as z, open(archive, "rb") as f:
        for i in z.infolist():
            f.seek(i.header_offset + 26)
            head = f.read(4)
            skip = int.from_bytes(head[:2], "little") + int.from_bytes(head[2:], "little")
            f.seek(i.header_offset + 30 + skip)
            found.append((i.filename, i.CRC, i.compress_type, i.compress_size, i.file_size, i.date_time,
                          i.external_attr, i.extra, f.read(i.compress_size)))
    return found


# The same work on one thread and on several gives the same archive, files and words.
os.makedirs(path("thr/sub"))
for k in range(24):
    with open(path(f"thr/{'sub/' if k % 2 else ''}f{k}.txt"), "wb") as f:
        f.write((b"line %d of a text that deflates\n" % k) * (40 * k + 1))
with open(path("thr/noise.bin"), "wb") as f:
    f.write(os.urandom(300000))
results = {}
for n in ("1", "3"):
    add = run(["add", f"thr{n}.zip", "thr", "--recurse", "--level", "6", "--threads", n])
    shutil.copyfile(path(f"thr{n}.zip"), path(f"thr{n}-re.zip"))
    recompress = run(["recompress", f"thr{n}-re.zip", "--level", "1", "--threads", n])
    tested = run(["test", "evil.zip", "--threads", n])
    extract = run(["extract", "a.zip", "--to", f"thr-out{n}", "--threads", n])
    results[n] = {"add": (add.returncode, add.stdout, add.stderr.replace(f"thr{n}".encode(), b"thrN")),
                  "archive": members(path(f"thr{n}.zip")),
                  "recompress": (recompress.returncode, recompress.stdout, recompress.stderr),
                  "recompressed": members(path(f"thr{n}-re.zip")),
                  "test": (tested.returncode, tested.stdout, tested.stderr),
                  "extract": (extract.returncode, extract.stdout, extract.stderr.replace(f"thr-out{n}".encode(), b"N")),
                  "files": {name: open(path(f"thr-out{n}", name), "rb").read()
                            for name in files_below(path(f"thr-out{n}"))}}
for what in results["1"]:
    if results["1"][what] != results["3"][what]:
        failures.append(f"--threads 3 differs from --threads 1 in {what}")
    else:
        print(f"ok  --threads 3 as --threads 1: {what}")
if results["1"]["test"][0] != 1 or len(results["1"]["files"]) != len(FILES):
    failures.append(f"the runs compared are not the ones meant: {results['1']['test']}")

shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
