#!/usr/bin/env python3
"""The self-extracting programs of one system, run as users run them: listing,
testing and extracting archives made by Info-ZIP zip (a password, names in
folders) and by old tools (imploded, shrunk, reduced), the overwrite questions,
the junior form, hostile names, and damaged archives refused.

Usage: stub_behaviour.py TARVO_SFX LEGACY_DATA_DIR linux
       stub_behaviour.py TARVO_SFX LEGACY_DATA_DIR windows WINE64

The Windows programs run under wine in one temporary prefix for the whole run,
with no display. Answers to the programs' questions come on standard input.
Every program runs with an argument vector, never through a shell."""
import atexit
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile
import zlib

SFX, LEGACY, SYSTEM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
WINE = sys.argv[4] if SYSTEM == "windows" else None
BIN = os.path.dirname(os.path.abspath(SFX))
work = tempfile.mkdtemp(prefix=f"tarvo_sfx_{SYSTEM}_")
failures = []

PASSWORD = "s3cret pass"
FILES = {
    "readme.txt": b"Read me first.\n" * 40,
    "empty.txt": b"",
    "name with spaces.txt": b"spaces\n",
    "caf\u00e9.txt": b"accented name\n",
    "docs/guide.txt": b"a guide, in a folder\n" * 300,
    "docs/deep/nested/data.bin": random.Random(7).randbytes(150_000),
}


def expect(label, cond, detail=""):
    if not cond:
        failures.append(f"{label}: {detail}")


env = dict(os.environ)
if WINE:
    # No display: the programs are console programs and must not need one.
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    # No Mono or Gecko: a console program needs neither, and their installers would ask.
    env.update(WINEPREFIX=os.path.join(work, "wineprefix"), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    # The server's socket folder too, which wine otherwise leaves in /tmp.
    env["TMPDIR"] = work
    # Debian's wineserver script passes -p0 (end with the last client) first.
    server = next((os.path.join(os.path.dirname(WINE), n) for n in ("wineserver64", "wineserver")
                   if os.path.exists(os.path.join(os.path.dirname(WINE), n))), "wineserver")


def clean_up():
    if WINE:
        subprocess.run([server, "-k"], env=env, capture_output=True)
    shutil.rmtree(work, ignore_errors=True)


atexit.register(clean_up)


def run(program, args=(), stdin=b"", cwd=None):
    argv = ([WINE] if WINE else []) + [program, *args]
    return subprocess.run(argv, input=stdin, capture_output=True, cwd=cwd or work, env=env, timeout=120)


def tool(*argv, cwd=None):
    return subprocess.run(list(argv), capture_output=True, cwd=cwd or work, timeout=120)


def make_sfx(archive, junior=False, name=None):
    """The self-extractor of `archive` for this system, renamed to `name`."""
    folder = tempfile.mkdtemp(dir=work)
    args = [SFX] + (["-j"] if junior else []) + (["--linux"] if SYSTEM == "linux" else []) + [archive, folder]
    r = tool(*args)
    expect(f"tarvo-sfx {' '.join(args[1:-1])}", r.returncode == 0, r.stderr.decode())
    stem = os.path.splitext(os.path.basename(archive))[0]
    made = os.path.join(folder, stem + (".exe" if SYSTEM == "windows" else ""))
    if name:
        os.rename(made, os.path.join(folder, name))
        made = os.path.join(folder, name)
    return made


def tree(folder):
    """Every file below `folder` as relative path -> bytes (folders as None)."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for d in dirs:
            found[os.path.relpath(os.path.join(root, d), folder).replace(os.sep, "/") + "/"] = None
        for f in files:
            with open(os.path.join(root, f), "rb") as fh:
                found[os.path.relpath(os.path.join(root, f), folder).replace(os.sep, "/")] = fh.read()
    return found


def expected_tree():
    t = dict(FILES)
    t.update({"docs/": None, "docs/deep/": None, "docs/deep/nested/": None})
    return t


def fresh(name):
    d = os.path.join(work, name)
    os.makedirs(d)
    return d


# Archives made by Info-ZIP zip: one encrypted, one plain.
src = fresh("src")
for name, data in FILES.items():
    os.makedirs(os.path.dirname(os.path.join(src, name)) or src, exist_ok=True)
    with open(os.path.join(src, name), "wb") as fh:
        fh.write(data)
secret_zip = os.path.join(work, "secret.zip")
plain_zip = os.path.join(work, "plain.zip")
r = tool("zip", "-q", "-r", "-P", PASSWORD, secret_zip, ".", cwd=src)
expect("zip -P", r.returncode == 0, r.stderr.decode())
r = tool("zip", "-q", "-r", plain_zip, ".", cwd=src)
expect("zip", r.returncode == 0, r.stderr.decode())
subprocess.run(["zip", "-q", "-z", plain_zip], input=b"Welcome to the archive.\n", cwd=work)

secret = make_sfx(secret_zip)
plain = make_sfx(plain_zip)
junior = make_sfx(secret_zip, junior=True)

if WINE:
    # One server for the whole run, kept alive between the programs: without it
    # every run starts wine's services afresh (seconds each). The first run
    # creates the prefix; its services must not hold on to the test's pipes.
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.makedirs(env["WINEPREFIX"])
    subprocess.run([server, "-p"], env=env, **quiet)
    subprocess.run([WINE, secret, "-h"], env=env, cwd=work, timeout=300, **quiet)

# A program with no archive behind it.
stub = os.path.join(BIN, "tarvo-sfx-full" + (".exe" if WINE else ".linux"))
bare = os.path.join(work, "bare" + (".exe" if WINE else ""))
shutil.copy(stub, bare)
r = run(bare, ["-t"])
expect("a program without archive exits 2", r.returncode == 2, r)
expect("and says so", b"no archive found in this program" in r.stderr, r.stderr)

# Listing shows every name, in its folder.
r = run(secret, ["-l"])
out = r.stdout.decode("utf-8", "replace")
expect("list exits 0", r.returncode == 0, r)
for name in FILES:
    expect(f"list shows {name}", name in out, out)
expect("list marks encrypted entries", "* encrypted" in out, out)
# A long name is listed whole (a line once stopped at 511 bytes).
long_zip = os.path.join(work, "long.zip")
long_name = "/".join(["a folder with a long name"] * 30) + "/end.txt"
with zipfile.ZipFile(long_zip, "w") as z:
    z.writestr(long_name, b"deep\n")
r = run(make_sfx(long_zip), ["-l"])
expect("list shows a long name whole", r.returncode == 0 and long_name.encode() + b"\n" in r.stdout, r.stdout)

# Testing: the right password, wrong ones, none.
cases = [
    ("test with the password", PASSWORD.encode() + b"\n", 0, b"No errors in 6 files."),
    ("test with wrong passwords", b"wrong\nwrong again\nstill wrong\n", 1, b"Wrong password"),
    ("test without an answer", b"", 1, b"no password"),
]
for label, answers, status, text in cases:
    r = run(secret, ["-t"], stdin=answers)
    expect(f"{label} exits {status}", r.returncode == status, r)
    expect(f"{label} says {text!r}", text in r.stdout + r.stderr, r.stdout + r.stderr)
    expect(f"{label} never shows the password", PASSWORD.encode() not in r.stdout + r.stderr)

# Written to a pipe, zip puts the sizes after the data (flag bit 3), and the
# password's check byte is then the time's, not the CRC's.
streamed_zip = os.path.join(work, "streamed.zip")
with open(streamed_zip, "wb") as fh:
    subprocess.run(["zip", "-q", "-r", "-P", PASSWORD, "-", "."], cwd=src, stdout=fh)
expect("zip to a pipe writes data descriptors",
       all(i.flag_bits & 8 for i in zipfile.ZipFile(streamed_zip).infolist() if not i.is_dir()))
r = run(make_sfx(streamed_zip), ["-t"], stdin=PASSWORD.encode() + b"\n")
expect("sizes after the data: the password opens it", r.returncode == 0 and b"No errors in 6 files." in r.stdout, r)

# Zip64 archives: zip forced to write the Zip64 records, and zip reading
# standard input, whose size it cannot know beforehand.
zip64_cases = []
forced_zip = os.path.join(work, "forced64.zip")
r = tool("zip", "-q", "-r", "-fz", forced_zip, ".", cwd=src)
expect("zip -fz", r.returncode == 0, r.stderr.decode())
zip64_cases.append(("zip -fz", forced_zip, expected_tree()))
piped_zip = os.path.join(work, "piped64.zip")
piped_data = b"read from a pipe\n" * 3000
with open(piped_zip, "wb") as fh:
    subprocess.run(["zip", "-q", "-", "-"], input=piped_data, stdout=fh, check=True)
zip64_cases.append(("zip - -", piped_zip, {"-": piped_data}))
for label, archive, want in zip64_cases:
    with open(archive, "rb") as fh:
        expect(f"{label}: zip wrote the Zip64 end record", b"PK\x06\x06" in fh.read())
    for junior_form in (False, True):
        program = make_sfx(archive, junior=junior_form)
        form = "junior" if junior_form else "full"
        if not junior_form:
            r = run(program, ["-t"])
            expect(f"{label} ({form}): tests sound", r.returncode == 0 and b"No errors" in r.stdout, r)
        target = fresh(f"zip64_{label.replace(' ', '_')}_{form}")
        r = run(program, [] if junior_form else ["-d", target], stdin=b"", cwd=target)
        expect(f"{label} ({form}): extracts", r.returncode == 0 and tree(target) == want, (r, sorted(tree(target))))

if not WINE:
    # On a terminal the typed password is not echoed.
    import pty
    import select
    master, slave = pty.openpty()
    child = subprocess.Popen([secret, "-t"], stdin=slave, stdout=slave, stderr=slave, cwd=work, env=env)
    os.close(slave)
    seen, typed = b"", False
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        seen += chunk
        if not typed and b"Password for" in seen:
            os.write(master, PASSWORD.encode() + b"\n")
            typed = True
    os.close(master)
    expect("on a terminal the test passes", child.wait(timeout=60) == 0 and b"No errors" in seen, seen)
    expect("on a terminal the password is not echoed", PASSWORD.encode() not in seen, seen)

# Extracting with the password: the same bytes, names and folders as the sources.
out_dir = fresh("out")
r = run(secret, ["-d", out_dir], stdin=PASSWORD.encode() + b"\n")
expect("extract -d exits 0", r.returncode == 0, r)
expect("extract -d gives the sources back", tree(out_dir) == expected_tree(), sorted(tree(out_dir)))

# Without -d the program asks for the folder; an empty answer is the current one.
here = fresh("here")
r = run(secret, [], stdin=b"chosen\n" + PASSWORD.encode() + b"\n", cwd=here)
expect("the folder asked for", r.returncode == 0 and tree(os.path.join(here, "chosen")) == expected_tree(), r)
expect("the archive comment is shown", b"Welcome to the archive." in run(plain, ["-d", fresh("c")]).stdout)
here2 = fresh("here2")
r = run(plain, [], stdin=b"\n", cwd=here2)
expect("an empty answer extracts here", r.returncode == 0 and tree(here2) == expected_tree(), r)

# Overwrite questions: which answer keeps the old readme.txt and empty.txt.
OLD = b"old contents\n"
overwrite_cases = [
    ("answer n", [], b"n\nn\n", True),
    ("answer y", [], b"y\ny\n", False),
    ("answer A", [], b"A\n", False),
    ("answer N", [], b"N\n", True),
    ("no answer", [], b"", True),
    ("-o", ["-o"], b"", False),
    ("-n", ["-n"], b"", True),
]
for label, args, answers, kept in overwrite_cases:
    target = fresh("over_" + label.replace(" ", "_").replace("-", ""))
    for name in ("readme.txt", "empty.txt"):
        with open(os.path.join(target, name), "wb") as fh:
            fh.write(OLD)
    r = run(plain, ["-d", target, *args], stdin=answers)
    got = tree(target)
    expect(f"overwrite {label} exits 0", r.returncode == 0, r)
    want = OLD if kept else FILES["readme.txt"]
    expect(f"overwrite {label}: readme.txt", got.get("readme.txt") == want, got.get("readme.txt"))
    expect(f"overwrite {label}: the other files", got.get("docs/guide.txt") == FILES["docs/guide.txt"])
    expect(f"overwrite {label}: no temporary file left", not any(".tarvo-sfx" in n or "~tarvo-sfx" in n for n in got),
           sorted(got))

# The junior form extracts into the current folder, asks only for the password,
# and keeps files that exist.
jdir = fresh("junior")
r = run(junior, [], stdin=PASSWORD.encode() + b"\n", cwd=jdir)
expect("junior extracts here", r.returncode == 0 and tree(jdir) == expected_tree(), r)
with open(os.path.join(jdir, "readme.txt"), "wb") as fh:
    fh.write(OLD)
r = run(junior, [], stdin=PASSWORD.encode() + b"\n", cwd=jdir)
expect("junior keeps an existing file", r.returncode == 0 and tree(jdir)["readme.txt"] == OLD, r)
expect("junior says so", b"skipped: readme.txt" in r.stdout, r.stdout)
# It takes no option but -h, and its help says so; listing and testing are the full program's.
for args in (["-d", jdir], ["-l"], ["-t"], ["-o"], ["-h", "-l"]):
    r = run(junior, args, cwd=jdir)
    expect(f"junior refuses {args}", r.returncode == 2 and b"unknown argument" in r.stderr, r)
r = run(junior, ["-h"])
expect("junior -h exits 0", r.returncode == 0, r)
expect("junior -h says what it takes", b"current folder" in r.stdout and b"no other option" in r.stdout, r.stdout)
r = run(secret, ["-h"])
expect("full -h names every option", all(o in r.stdout for o in (b"-l", b"-t", b"-d FOLDER", b"-o", b"-n")), r.stdout)
# An archive put behind the junior program by other means than tarvo-sfx: what
# it cannot expand (the old methods) fails by name, and the rest is extracted.
with open(os.path.join(BIN, "tarvo-sfx-junior" + (".exe" if WINE else ".linux")), "rb") as fh:
    junior_stub = fh.read()
mixed_zip = os.path.join(work, "mixed.zip")
shutil.copy(os.path.join(LEGACY, "sc_Zip.implode.zip"), mixed_zip)
with zipfile.ZipFile(mixed_zip, "a", zipfile.ZIP_DEFLATED) as z:
    z.writestr("added/deflated.txt", b"deflated, after the imploded ones\n" * 20)
mixed = os.path.join(fresh("mixed"), "mixed" + (".exe" if WINE else ""))
with open(mixed, "wb") as fh, open(mixed_zip, "rb") as zf:
    fh.write(junior_stub + zf.read())
os.chmod(mixed, 0o755)
mdir = fresh("mixed_out")
r = run(mixed, [], cwd=mdir)
imploded = [i.filename for i in zipfile.ZipFile(mixed_zip).infolist() if i.compress_type == 6 and not i.is_dir()]
expect("junior: old methods fail", r.returncode == 1 and b"compression method 6 is not supported" in r.stderr, r)
got = tree(mdir)
expect("junior: the deflated entry is extracted", got.get("added/deflated.txt") == b"deflated, after the imploded ones\n" * 20,
       sorted(got))
expect("junior: nothing of the imploded ones", imploded and not any(n in got for n in imploded), sorted(got))

# Hostile names stay below the target.
hostile_zip = os.path.join(work, "hostile.zip")
names = {
    "../escape1.txt": "escape1.txt",
    "/escape2.txt": "escape2.txt",
    "a/../../escape3.txt": "a/escape3.txt",
    "C:\\escape4.txt": "escape4.txt",
    "..\\escape5.txt": "escape5.txt",
    "sub\\inner.txt": "sub/inner.txt",
    "con.txt": "_con.txt" if WINE else "con.txt",
    "file:stream.txt": "file_stream.txt" if WINE else "file:stream.txt",
}
with zipfile.ZipFile(hostile_zip, "w") as z:
    for name in names:
        z.writestr(zipfile.ZipInfo(name), b"payload " + name.encode())
hostile = make_sfx(hostile_zip)
box = fresh("box")
target = os.path.join(box, "target")
r = run(hostile, ["-d", target])
got = tree(box)
expect("hostile names exit 0", r.returncode == 0, r)
for stored, landed in names.items():
    expect(f"{stored!r} lands at {landed}", got.get("target/" + landed) == b"payload " + stored.encode(), sorted(got))
expect("nothing outside the target", all(n.startswith("target/") for n in got), sorted(got))
if not WINE:
    # A link in the target to a folder outside it is not followed.
    outside = fresh("outside")
    trap = fresh("trap")
    os.symlink(outside, os.path.join(trap, "link"))
    trap_zip = os.path.join(work, "trap.zip")
    with zipfile.ZipFile(trap_zip, "w") as z:
        z.writestr("link/planted.txt", b"planted")
        z.writestr("fine.txt", b"fine")
    r = run(make_sfx(trap_zip), ["-d", trap])
    expect("writing through a link fails", r.returncode == 1 and b"link" in r.stderr, r)
    expect("nothing lands outside", os.listdir(outside) == [], os.listdir(outside))
    expect("the other file is extracted", os.path.exists(os.path.join(trap, "fine.txt")))

# Links and folders made on Unix: links come back as links (on Windows, which
# keeps none for its users, as files holding the target); a folder gets its
# mode and time once its contents are in; a link an entry planted leads no
# later entry outside the target.
def unix_info(name, mode, when=(2023, 11, 14, 22, 13, 20)):
    info = zipfile.ZipInfo(name, when)
    info.create_system = 3
    info.external_attr = mode << 16 | (0x10 if name.endswith("/") else 0)
    return info


# A name made on Unix in Latin-1: the file takes its bytes where names may be
# any bytes; on Windows it is shown and made with U+FFFD.
raw_zip = os.path.join(work, "raw.zip")
with zipfile.ZipFile(raw_zip, "w") as z:
    z.writestr(unix_info("latin1-#.txt", 0o100644), b"latin-1\n")
with open(raw_zip, "r+b") as fh:
    data = fh.read().replace(b"latin1-#.txt", b"latin1-\xe9.txt")
    fh.seek(0)
    fh.write(data)
target = fresh("raw_out")
r = run(make_sfx(raw_zip), ["-d", target])
expect("raw name: extracted", r.returncode == 0, r)
made = os.listdir(os.fsencode(target))
expect("raw name: its own bytes", made == ([("latin1-\ufffd.txt").encode()] if WINE else [b"latin1-\xe9.txt"]), made)

linked_zip = os.path.join(work, "linked.zip")
outside = fresh("outside_links")
with zipfile.ZipFile(linked_zip, "w") as z:
    z.writestr(unix_info("kept/", 0o40700), b"")
    z.writestr(unix_info("kept/data.txt", 0o100640), b"data\n")
    z.writestr(unix_info("kept/to-data", 0o120777), b"data.txt")
    z.writestr(unix_info("to-kept", 0o120777), b"kept")
    z.writestr(unix_info("planted", 0o120777), outside.encode())
    z.writestr(unix_info("planted/escaped.txt", 0o100644), b"escaped")
target = fresh("links_out")
r = run(make_sfx(linked_zip), ["-d", target])
expect("links: the entry below the planted link fails", r.returncode == 1 and b"planted" in r.stderr, r)
expect("links: nothing lands outside", os.listdir(outside) == [], os.listdir(outside))
if WINE:
    expect("links: files holding the target", tree(target).get("kept/to-data") == b"data.txt", sorted(tree(target)))
else:
    links = {n: os.readlink(os.path.join(target, n)) for n in ("kept/to-data", "to-kept", "planted")
             if os.path.islink(os.path.join(target, n))}
    expect("links: made as links", links == {"kept/to-data": "data.txt", "to-kept": "kept", "planted": outside}, links)
    st = os.stat(os.path.join(target, "kept"))
    expect("links: the folder's mode and time", (st.st_mode & 0o777, int(st.st_mtime) % 60) == (0o700, 20),
           (oct(st.st_mode), st.st_mtime))

# Damaged archives: a flipped byte in the data, a cut end, a broken directory.
with open(plain, "rb") as fh:
    good = fh.read()
z = zipfile.ZipFile(plain_zip)
info = z.getinfo("docs/deep/nested/data.bin")
stub_length = len(good) - os.path.getsize(plain_zip)
flip_at = stub_length + info.header_offset + 30 + len(info.filename) + len(info.extra) + info.compress_size // 2
damaged_cases = [
    ("data byte flipped", good[:flip_at] + bytes([good[flip_at] ^ 0x55]) + good[flip_at + 1:], 1, b"data.bin"),
    ("end cut off", good[:-60], 2, b"no archive found in this program"),
    ("directory broken", good.replace(b"PK\x01\x02", b"PK\x01\x09", 2), 2, b"damaged"),
]
for label, data, status, text in damaged_cases:
    bad = os.path.join(fresh("damaged_" + label.replace(" ", "_")), "bad" + (".exe" if WINE else ""))
    with open(bad, "wb") as fh:
        fh.write(data)
    os.chmod(bad, 0o755)
    r = run(bad, ["-t"])
    expect(f"{label}: test exits {status}", r.returncode == status, r)
    expect(f"{label}: says {text!r}", text in r.stdout + r.stderr, r.stdout + r.stderr)
    target = os.path.join(os.path.dirname(bad), "out")
    r = run(bad, ["-d", target])
    expect(f"{label}: extract exits {status}", r.returncode == status, r)
    if status == 1:
        got = tree(target)
        expect(f"{label}: the damaged file is not written", "docs/deep/nested/data.bin" not in got, sorted(got))
        expect(f"{label}: the sound files are", got.get("docs/guide.txt") == FILES["docs/guide.txt"], sorted(got))
        expect(f"{label}: no temporary file left", not any("tarvo-sfx" in n for n in got), sorted(got))

if not WINE:
    # Interrupted while a file is half written: SIGINT and SIGTERM remove the
    # partial file and end with 130 and 143. The entry is damaged, and the
    # program's report of it waits on a full stderr, with the file in hand.
    import fcntl
    import signal
    import time
    half_zip = os.path.join(work, "half.zip")
    with zipfile.ZipFile(half_zip, "w") as z:
        z.writestr("half.bin", b"h" * 100_000)
    with open(half_zip, "r+b") as fh:
        fh.seek(30 + len("half.bin") + 50_000)
        fh.write(b"X")
    half = make_sfx(half_zip)
    for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
        target = fresh(f"interrupted_{status}")
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETFL, os.O_NONBLOCK)
        try:
            while True:
                os.write(write_end, b"x" * 4096)
        except BlockingIOError:
            pass
        fcntl.fcntl(write_end, fcntl.F_SETFL, 0)
        child = subprocess.Popen([half, "-d", target], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=write_end, env=env)
        os.close(write_end)
        partial = []
        for _ in range(6000):  # until the program waits on stderr with the file in hand
            partial = [n for n in os.listdir(target) if n.startswith(".tarvo-sfx-")]
            if partial and child.poll() is None and os.path.getsize(os.path.join(target, partial[0])) >= 100_000:
                break
            time.sleep(0.01)
        expect(f"signal {status}: the partial file was there", partial, os.listdir(target))
        child.send_signal(sig)
        code = child.wait(timeout=60)
        os.close(read_end)
        expect(f"signal {status}: exit {status}", code == status, code)
        expect(f"signal {status}: no partial file left", os.listdir(target) == [], os.listdir(target))

    # What killed runs left goes with the next run in that folder; a running
    # program's partial file stays.
    ended = subprocess.Popen(["true"])
    ended.wait()
    target = fresh("leftovers")
    left, running = f".tarvo-sfx-{ended.pid}-0", ".tarvo-sfx-1-0"
    for name in (left, running):
        with open(os.path.join(target, name), "wb") as fh:
            fh.write(b"partial")
    r = run(plain, ["-d", target])
    expect("a run over leftovers exits 0", r.returncode == 0, r)
    expect("an ended run's partial file goes", not os.path.exists(os.path.join(target, left)), os.listdir(target))
    expect("a running program's partial file stays", os.path.exists(os.path.join(target, running)))

# A member whose data does not decode while its CRC, that of nothing, matches
# what came out: the fault is the decoder's to find, and no CRC hides it.
hostile_zip = os.path.join(fresh("undecodable"), "hostile.zip")
with zipfile.ZipFile(hostile_zip, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("fine.txt", b"fine\n")
    z.writestr("bad.bin", b"")
with zipfile.ZipFile(hostile_zip) as z:
    info = z.getinfo("bad.bin")
with open(hostile_zip, "r+b") as fh:
    fh.seek(info.header_offset + 30 + len(info.filename) + len(info.extra))
    expect("an empty deflate stream is a final fixed block", fh.read(1) == b"\x03")
    fh.seek(-1, os.SEEK_CUR)
    fh.write(b"\x07")  # block type 3, which no stream has
hostile = make_sfx(hostile_zip)
r = run(hostile, ["-t"])
expect("undecodable data: test exits 1", r.returncode == 1, r)
expect("undecodable data: named as damaged", b"bad.bin" in r.stdout + r.stderr and b"damaged data" in r.stdout + r.stderr,
       r.stdout + r.stderr)
target = os.path.join(os.path.dirname(hostile), "out")
r = run(hostile, ["-d", target])
expect("undecodable data: extract exits 1", r.returncode == 1, r)
expect("undecodable data: only the sound file is written", sorted(tree(target)) == ["fine.txt"], sorted(tree(target)))

# Members from old tools: imploded, shrunk, reduced. Every file written has
# the size and CRC the archive records.
for sample in sorted(os.listdir(LEGACY)):
    program = make_sfx(os.path.join(LEGACY, sample))
    r = run(program, ["-t"])
    expect(f"{sample}: test exits 0", r.returncode == 0, r.stdout + r.stderr)
    target = fresh("legacy_" + sample)
    r = run(program, ["-d", target])
    expect(f"{sample}: extract exits 0", r.returncode == 0, r.stdout + r.stderr)
    want = sorted((i.file_size, i.CRC) for i in zipfile.ZipFile(os.path.join(LEGACY, sample)).infolist()
                  if not i.is_dir())
    have = sorted((len(d), zlib.crc32(d)) for d in tree(target).values() if d is not None)
    expect(f"{sample}: every file as recorded", have == want, f"{have} != {want}")

for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
