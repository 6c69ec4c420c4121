#!/usr/bin/env python3
"""tarvo-sfx against the peers: every self-extracting program it makes is an
archive that `unzip -t`, `7zz t` and `tarvo-cli test` accept, and `-e` gives
the original archive back byte for byte; inputs that already carry a program,
the engine rewriting a program, the installed layout, and every refusal.

Usage: converter_interop.py TARVO_SFX TARVO_CLI LEGACY_DATA_DIR BUILD_DIR [--no-windows]
(--no-windows: the build made no Windows programs, for want of the cross compiler.)
Every program runs with an argument vector, never through a shell."""
import atexit
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

SFX, CLI, LEGACY, BUILD = (os.path.abspath(a) for a in sys.argv[1:5])
WINDOWS = "--no-windows" not in sys.argv[5:]
BIN = os.path.dirname(SFX)
work = tempfile.mkdtemp(prefix="tarvo_sfx_convert_")
atexit.register(shutil.rmtree, work, ignore_errors=True)
failures = []
PASSWORD = "pass word"

# (options, output name of ARC.zip, a Linux program)
FORMS = [([], "ARC.exe", False), (["-j"], "ARC.exe", False), (["--linux"], "ARC", True),
         (["-j", "--linux"], "ARC", True)]
STUBS = ["tarvo-sfx-full.exe", "tarvo-sfx-junior.exe", "tarvo-sfx-full.linux", "tarvo-sfx-junior.linux"]
if not WINDOWS:
    FORMS = [f for f in FORMS if f[2]]
    STUBS = [s for s in STUBS if s.endswith(".linux")]
# The form used where any will do.
ANY_FORM, ANY_SUFFIX = ([], ".exe") if WINDOWS else (["--linux"], "")


def expect(label, cond, detail=""):
    if not cond:
        failures.append(f"{label}: {detail}")


def run(*argv, cwd=None, stdin=b""):
    return subprocess.run(list(argv), capture_output=True, input=stdin, cwd=cwd or work, timeout=120)


def read(path):
    with open(path, "rb") as fh:
        return fh.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data)


def fresh(name):
    d = os.path.join(work, name)
    os.makedirs(d)
    return d


def peers_verdicts(path, password=None):
    """Exit status of each peer's test of the archive at `path` (7zz: and whether
    it took the file for a ZIP archive rather than a program)."""
    pw_unzip = ["-P", password] if password else []
    seven = run("7zz", "t", "-p" + (password or ""), path)
    return {
        "unzip -t": run("unzip", "-t", *pw_unzip, path).returncode,
        "7zz t": (seven.returncode, b"Type = zip" in seven.stdout),
        "tarvo-cli test": run(CLI, "test", path, *(["--password", password] if password else [])).returncode,
    }


def sources():
    """ARC.zip-named archives of several kinds: (label, path, password, sound for every peer)."""
    src = fresh("src")
    files = {"readme.txt": b"read me\n" * 100, "docs/guide.txt": b"guide\n" * 500, "empty.txt": b"",
             "bin/random.dat": random.Random(3).randbytes(70_000)}
    for name, data in files.items():
        write(os.path.join(src, name), data)
    made = []

    def zip_of(label, *args, password=None, comment=None):
        path = os.path.join(fresh("in_" + label), "ARC.zip")
        r = run("zip", "-q", "-r", *args, path, ".", cwd=src)
        expect(f"zip {label}", r.returncode == 0, r.stderr)
        if comment:
            run("zip", "-q", "-z", path, stdin=comment)
        made.append((label, path, password, True))

    zip_of("deflated", "-9")
    zip_of("stored", "-0")
    zip_of("password", "-P", PASSWORD, password=PASSWORD)
    zip_of("comment", comment=b"An archive comment,\nover two lines.\n")
    # Zip64: forced, and written from standard input to standard output (the
    # size unknown beforehand, so zip writes the Zip64 records).
    zip_of("zip64", "-fz")
    streamed = os.path.join(fresh("in_zip64_streamed"), "ARC.zip")
    with open(streamed, "wb") as fh:
        subprocess.run(["zip", "-q", "-", "-"], input=b"from standard input\n" * 500, stdout=fh, check=True)
    made.append(("zip64 streamed", streamed, None, True))
    for label, path, _, _ in made[-2:]:
        expect(f"{label}: zip wrote the Zip64 end record", b"PK\x06\x06" in read(path))
    for sample in sorted(os.listdir(LEGACY)):
        path = os.path.join(fresh("in_" + sample), "ARC.zip")
        shutil.copy(os.path.join(LEGACY, sample), path)
        made.append((sample, path, None, False))  # old methods some peers do not expand
    return made


def junior_expands(archive):
    """Whether the junior programs take every entry: stored and deflated only."""
    return all(i.compress_type in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED) for i in zipfile.ZipFile(archive).infolist())


# Every kind of archive in every form: accepted where the original is, and back byte for byte.
for label, archive, password, sound in sources():
    original_verdicts = peers_verdicts(archive, password)
    if sound:
        expect(f"{label}: the peers accept the original",
               original_verdicts == {"unzip -t": 0, "7zz t": (0, True), "tarvo-cli test": 0}, original_verdicts)
    for options, name, linux in FORMS:
        out = fresh(f"out_{label}_{'_'.join(o.strip('-') for o in options) or 'full'}")
        r = run(SFX, *options, archive, out)
        tag = f"{label} {' '.join(options) or '(full)'}"
        if "-j" in options and not junior_expands(archive):
            # The junior programs expand stored and deflated entries only: refused, and the full one named.
            expect(f"{tag}: refused", r.returncode == 1 and b"cannot expand" in r.stderr and
                   b"the full one takes this" in r.stderr, r)
            expect(f"{tag}: writes nothing", os.listdir(out) == [], os.listdir(out))
            continue
        expect(f"{tag}: exits 0", r.returncode == 0, r.stderr)
        program = os.path.join(out, name)
        expect(f"{tag}: writes {name}", os.listdir(out) == [name], os.listdir(out))
        if not os.path.exists(program):
            continue
        expect(f"{tag}: a Linux program can be run", os.access(program, os.X_OK) == linux)
        expect(f"{tag}: as the peers take the original", peers_verdicts(program, password) == original_verdicts,
               f"{peers_verdicts(program, password)} vs {original_verdicts}")
        back = fresh(f"back_{label}_{len(options)}_{linux}")
        r = run(SFX, "-e", program, back)
        expect(f"{tag}: -e exits 0", r.returncode == 0, r.stderr)
        restored = os.path.join(back, "ARC.zip")
        expect(f"{tag}: -e restores the archive byte for byte",
               os.path.exists(restored) and read(restored) == read(archive))

# An input that already carries a program: ours, one put in front by plain
# concatenation (offsets not adjusted), and one that zip -A adjusted. The new
# program takes the old one's place; -e still gives the archive itself.
base = os.path.join(fresh("prefixed"), "base.zip")
run("zip", "-q", "-r", base, ".", cwd=os.path.join(work, "src"))
ours = fresh("prefixed_ours")
run(SFX, *ANY_FORM, base, ours)
concatenated = os.path.join(work, "prefixed", "cat.zip")
write(concatenated, b"#!/bin/sh\necho an old program\nexit 0\n" + b"\0" * 500 + read(base))
adjusted = os.path.join(work, "prefixed", "adjusted.zip")
shutil.copy(concatenated, adjusted)
run("zip", "-q", "-A", adjusted)
for label, path in [("our program", os.path.join(ours, "base" + ANY_SUFFIX)), ("concatenated", concatenated),
                    ("zip -A", adjusted)]:
    out = fresh("reprefixed_" + label.replace(" ", "_"))
    r = run(SFX, "--linux", path, out)
    expect(f"{label}: replaced program exits 0", r.returncode == 0, r.stderr)
    expect(f"{label}: says it replaced a program", b"were replaced by the new program" in r.stderr, r.stderr)
    program = os.path.join(out, os.path.splitext(os.path.basename(path))[0])
    r = run("unzip", "-t", program)
    expect(f"{label}: unzip -t accepts it without warnings", r.returncode == 0, r.stdout + r.stderr)
    r = run(program, "-t")
    expect(f"{label}: the new program tests it", r.returncode == 0, r.stdout + r.stderr)
    r = run(SFX, "-e", path, out)
    expect(f"{label}: -e gives the archive without the program",
           r.returncode == 0 and read(os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".zip")) ==
           read(base), r.stderr)

# The engine rewrites a program (adding and deleting entries keep what lies in
# front of the first local header): the program still extracts the result.
rewritten = os.path.join(fresh("rewritten"), "tool.exe")
linux_program = fresh("rewritten_src")
run(SFX, "--linux", base, linux_program)
shutil.copy(os.path.join(linux_program, "base"), rewritten)  # named .exe: the engine keeps the program
write(os.path.join(work, "rewritten", "added.txt"), b"added later\n")
r = run(CLI, "add", rewritten, "added.txt", cwd=os.path.join(work, "rewritten"))
expect("tarvo-cli add to a program exits 0", r.returncode == 0, r.stderr)
r = run(CLI, "delete", rewritten, "readme.txt")
expect("tarvo-cli delete in a program exits 0", r.returncode == 0, r.stderr)
r = run(rewritten, "-t")
expect("the rewritten program tests its archive", r.returncode == 0 and b"added.txt  OK" in r.stdout, r.stdout + r.stderr)
expect("and the deleted entry is gone", b"readme.txt" not in r.stdout, r.stdout)

# Installed: the program finds its stubs in its library folder.
prefix = fresh("installed")
r = run("cmake", "--install", BUILD, "--prefix", prefix, "--component", "cli")
expect("cmake --install of the cli component", r.returncode == 0, r.stdout + r.stderr)
installed = os.path.join(prefix, "bin", "tarvo-sfx")
stubs = [os.path.join(root, f) for root, _, files in os.walk(prefix) for f in files if f.startswith("tarvo-sfx-")]
expect("the stubs are installed in a tarvo library folder",
       stubs and all(os.path.basename(os.path.dirname(s)) == "tarvo" for s in stubs), stubs)
out = fresh("installed_out")
r = run(installed, "--linux", base, out)
expect("the installed converter finds its stubs", r.returncode == 0 and run(os.path.join(out, "base"), "-t").returncode == 0,
       r.stderr)

# A converter without stubs, and a stub that holds a ZIP signature.
lonely = fresh("lonely")
shutil.copy(SFX, lonely)
r = run(os.path.join(lonely, "tarvo-sfx"), base, lonely)
expect("no stub: exits 1", r.returncode == 1, r)
expect("no stub: says which", b"tarvo-sfx-full.exe" in r.stderr and b"not installed" in r.stderr, r.stderr)
write(os.path.join(lonely, "tarvo-sfx-full.linux"), b"\x7fELF" + b"x" * 100 + b"PK\x03\x04" + b"y" * 100)
r = run(os.path.join(lonely, "tarvo-sfx"), "--linux", base, lonely)
expect("a stub with a signature is refused", r.returncode == 1 and b"ZIP signature" in r.stderr, r.stderr)
for stub in STUBS:
    data = read(os.path.join(BIN, stub))
    expect(f"{stub} holds no local header or end record signature",
           b"PK\x03\x04" not in data and b"PK\x05\x06" not in data)

# Refusals: each with its exit status and the reason on stderr, and nothing written.
errors = fresh("errors")
not_zip = os.path.join(errors, "notes.zip")
write(not_zip, b"just some text, no archive\n" * 10)
good = read(base)
end = good.rfind(b"PK\x05\x06")
spanned = os.path.join(errors, "spanned.zip")
write(spanned, good[:end + 4] + b"\x01\x00" + good[end + 6:])
damaged = os.path.join(errors, "damaged.zip")
write(damaged, good.replace(b"PK\x01\x02", b"PK\x01\x00", 1))
bzip2 = os.path.join(errors, "bzip2.zip")
with zipfile.ZipFile(bzip2, "w", compression=zipfile.ZIP_BZIP2) as z:
    z.writestr("packed.txt", b"bzip2 is no method the programs expand\n" * 20)
empty = os.path.join(errors, "empty.zip")
zipfile.ZipFile(empty, "w").close()
no_extension = os.path.join(errors, "plain")
shutil.copy(base, no_extension)
os.makedirs(os.path.join(errors, "taken", "base" + ANY_SUFFIX))
cases = [
    ("no arguments", [], 2, b"Usage:"),
    ("unknown option", ["--bogus", base], 2, b"unknown option --bogus"),
    ("-e with -j", ["-e", "-j", base], 2, b"-e takes neither"),
    ("three operands", [base, errors, errors], 2, b"at most one output folder"),
    ("missing input", [os.path.join(errors, "missing.zip"), errors], 1, b"No such file"),
    ("not an archive", [not_zip, errors], 1, b"no ZIP archive found"),
    ("spanned", [spanned, errors], 1, b"multi-disk set"),
    ("damaged", [damaged, errors], 1, b"damaged"),
    ("a method the programs lack", [bzip2, errors], 1, b"compression method 12"),
    ("an empty archive", [empty, errors], 1, b"the archive is empty"),
    ("output folder missing", [base, os.path.join(errors, "nowhere")], 1, b"no such folder"),
    ("output name taken by a folder", [*ANY_FORM, base, os.path.join(errors, "taken")], 1, b"Is a directory"),
    ("output would be the input", ["--linux", no_extension, errors], 1, b"replace the archive itself"),
    ("-e of a plain archive", ["-e", base, errors], 1, b"not a self-extracting archive"),
]
for label, args, status, text in cases:
    before = sorted(os.listdir(errors))
    r = run(SFX, *args)
    expect(f"{label}: exits {status}", r.returncode == status, r)
    expect(f"{label}: says {text!r}", text in r.stderr, r.stderr)
    expect(f"{label}: writes nothing", sorted(os.listdir(errors)) == before, sorted(os.listdir(errors)))
expect("the folder in the way is left alone", os.listdir(os.path.join(errors, "taken", "base" + ANY_SUFFIX)) == [])

# An existing output is replaced in one step.
replace = fresh("replace")
write(os.path.join(replace, "base" + ANY_SUFFIX), b"an older program")
r = run(SFX, *ANY_FORM, base, replace)
expect("an existing output is replaced",
       r.returncode == 0 and read(os.path.join(replace, "base" + ANY_SUFFIX)) != b"an older program" and
       os.listdir(replace) == ["base" + ANY_SUFFIX], os.listdir(replace))

r = run(SFX, "--help")
expect("--help exits 0 and documents -e, -j and --linux",
       r.returncode == 0 and all(o in r.stdout for o in (b"-e", b"-j", b"--linux")), r)
r = run(SFX, "--version")
expect("--version", r.returncode == 0 and r.stdout.startswith(b"tarvo-sfx "), r)

for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
