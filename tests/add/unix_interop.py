#!/usr/bin/env python3
"""Archives written on Linux, against the peer tools: a tree with several
modes, an empty file, an empty folder and names in German, Greek and Japanese
(one with a space) and names of 300 to 600 bytes in folders of 100 characters
goes in with `tarvo-cli add` and comes out of `unzip`, `7zz x` and `tarvo-cli
extract` the same (names, contents, modes, times); `unzip -Z` shows Unix attributes and
Python's zipfile reads the same names. Archives that `zip -r` and `7zz a` make
of the tree are listed with their names, and rebuild, sort and recompression
keep every entry's name, host system and mode, for ours and theirs alike.

Usage: unix_interop.py TARVO_CLI
Every program runs with an argument vector, never through a shell."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import zipfile

CLI = sys.argv[1]
failures = []
work = tempfile.mkdtemp(prefix="tarvo_unix_")
os.umask(0o022)  # folders the extractors make for themselves get 0755, as the tree's own

# name -> (bytes, mode); None as bytes is a folder.
TREE = {
    "src": (None, 0o755),
    "src/run.sh": (b"#!/bin/sh\necho hello\n", 0o755),
    "src/notes.txt": (b"notes, notes and notes\n" * 200, 0o644),
    "src/secret": (b"only for me\n", 0o600),
    "src/grüße.txt": (b"Gr\xc3\xbc\xc3\x9fe\n", 0o644),
    "src/Ελληνικά": (None, 0o755),
    "src/Ελληνικά/αρχείο.txt": (b"greek\n", 0o640),
    "src/日本語.txt": (b"japanese\n", 0o644),
    "src/a b.txt": (b"with a space\n", 0o644),
    "src/empty": (b"", 0o644),
    "src/pkg": (None, 0o755),
    "src/pkg/__init__.py": (b"", 0o644),
    "src/leer": (None, 0o750),
}
# Names far past 255 bytes, which differ only at their ends.
LONG = "src/" + "/".join(c * 100 for c in "lmnlm")
TREE.update({LONG[:4 + 101 * n - 1]: (None, 0o755) for n in range(1, 6)})
TREE.update({LONG + "/x.txt": (b"x\n", 0o644), LONG + "/y.txt": (b"y\n", 0o644),
             LONG + "/" + "z" * 94: (b"z\n", 0o644)})
# What goes in: the files and every folder walked, each with its mode and time.
ENTRIES = sorted(n + ("/" if data is None else "") for n, (data, _) in TREE.items())
# Without paths a folder's title says nothing: only the folder that holds nothing goes in.
TITLED = sorted([n for n, (data, _) in TREE.items() if data is not None] + ["src/leer/"])
MODES = {"src/run.sh": "-rwxr-xr-x", "src/secret": "-rw-------", "src/leer/": "drwxr-x---", "src/": "drwxr-xr-x",
         "src/Ελληνικά/αρχείο.txt": "-rw-r-----", "src/notes.txt": "-rw-r--r--"}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def cli(*args, cwd=None):
    return run([CLI, *args], cwd=cwd)


def expect(label, cond, detail=""):
    if not cond:
        failures.append(f"{label}: {detail}")


STAMP = 1700000000  # an even second, which DOS times hold exactly


def make_tree(root):
    for name, (data, mode) in TREE.items():
        path = os.path.join(root, name)
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb") as f:
                f.write(data)
        os.chmod(path, mode)
    for name in sorted(TREE, reverse=True):  # a folder's time after its contents
        os.utime(os.path.join(root, name), (STAMP, STAMP))


def tree_of(root):
    """relative path -> (folder or bytes, permission bits, time) for everything
    below root, folders and files alike being entries."""
    found = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            folder = stat.S_ISDIR(st.st_mode)
            data = None if folder else open(path, "rb").read()
            when = int(st.st_mtime)
            found[os.path.relpath(path, root)] = (data, stat.S_IMODE(st.st_mode), when)
    return found


def zip_facts(path):
    """name -> (host system, Unix mode, UTF-8 flag) as Python's zipfile reads them."""
    with zipfile.ZipFile(path) as z:
        return {i.filename: (i.create_system, i.external_attr >> 16, i.flag_bits & 0x800) for i in z.infolist()}


def listed_names(path):
    r = cli("list", path)
    return sorted(line.split("\t")[1] for line in r.stdout.decode().splitlines()), r.returncode


def extracted_the_same(label, archive, prefix, want):
    """unzip, 7zz x and our extraction give back `want` below `prefix` of their output."""
    for tool in ("unzip", "7zz", "tarvo-cli"):
        out = os.path.join(work, "x-" + tool)
        shutil.rmtree(out, ignore_errors=True)
        args = {"unzip": ["unzip", "-q", "-d", out, archive],
                "7zz": ["7zz", "x", "-bd", "-y", "-o" + out, archive],
                "tarvo-cli": [CLI, "extract", archive, "--to", out, "-q"]}[tool]
        r = run(args)
        expect(f"{label} {tool}", r.returncode == 0, r.stdout.decode(errors="replace")[-400:])
        got = tree_of(os.path.join(out, prefix))
        expect(f"{label} {tool}", got == want,
               f"differs at {sorted(k for k in set(got) | set(want) if got.get(k) != want.get(k))}")


proj = os.path.join(work, "proj")
make_tree(proj)
src_tree = tree_of(os.path.join(proj, "src"))

# tarvo-cli add, run beside src (relative), from elsewhere (absolute) and with titles only.
rel, absolute, titles = (os.path.join(work, n) for n in ("rel.zip", "abs.zip", "titles.zip"))
r = cli("add", rel, "src", "--recurse", cwd=proj)
expect("add relative", r.returncode == 0, r.stderr.decode(errors="replace"))
r = cli("add", absolute, os.path.join(proj, "src"), "--recurse", cwd=work)
expect("add absolute", r.returncode == 0, r.stderr.decode(errors="replace"))
r = cli("add", titles, "src", "--recurse", "--no-paths", cwd=proj)
expect("add titles", r.returncode == 0, r.stderr.decode(errors="replace"))
abs_prefix = proj.lstrip("/")
for label, archive, names, prefix in (
        ("relative", rel, ENTRIES, "src"),
        ("absolute", absolute, sorted(abs_prefix + "/" + n for n in ENTRIES), abs_prefix + "/src")):
    facts = zip_facts(archive)
    expect(f"{label} names (zipfile)", sorted(facts) == names, str(sorted(facts)))
    expect(f"{label} made on Unix", all(host == 3 for host, _, _ in facts.values()), str(facts))
    expect(f"{label} UTF-8 marks", all(bool(flag) == any(ord(c) > 127 for c in name)
                                        for name, (_, _, flag) in facts.items()), str(facts))
    zi = run(["unzip", "-Z", archive]).stdout.decode(errors="replace")
    lines = {line.split(None, 8)[-1]: line.split()[0] for line in zi.splitlines() if " unx " in line}
    expect(f"{label} unzip -Z", len(lines) == len(names), zi)
    for name, mode in MODES.items():
        shown = lines.get(name if label == "relative" else abs_prefix + "/" + name)
        expect(f"{label} unzip -Z {name}", shown == mode, f"{shown} for {mode}")
    extracted_the_same(label, archive, prefix, src_tree)
expect("titles", sorted(zip_facts(titles)) == sorted(os.path.basename(n.rstrip("/")) + ("/" if n.endswith("/") else "")
                                                     for n in TITLED), str(sorted(zip_facts(titles))))

# Operands are normalised: no "./", no empty parts, ".." parts dropped.
norm = os.path.join(work, "norm.zip")
r = cli("add", norm, "./src/../src//run.sh", "../proj/src/secret", "src/leer/", cwd=proj)
expect("add normalised", r.returncode == 0, r.stderr.decode(errors="replace"))
expect("normalised names", sorted(zip_facts(norm)) == ["proj/src/secret", "src/leer/", "src/run.sh"],
       str(sorted(zip_facts(norm))))

# The peers' own archives of the tree: every name as they made it.
infozip, sevenzip = os.path.join(work, "infozip.zip"), os.path.join(work, "7zip.zip")
run(["zip", "-q", "-r", infozip, "src"], cwd=proj, check=True)
run(["7zz", "a", "-bd", "-bso0", sevenzip, "src"], cwd=proj, check=True)
with_folders = sorted(n + ("/" if data is None else "") for n, (data, _) in TREE.items())
for label, archive in (("zip -r", infozip), ("7zz a", sevenzip)):
    names, status = listed_names(archive)
    expect(f"list {label}", status == 0 and names == with_folders, str(names))
    # A long name is an operand like any other.
    r = cli("extract", "-p", archive, LONG + "/y.txt")
    expect(f"extract -p {label} long name", r.returncode == 0 and r.stdout == b"y\n",
           r.stderr.decode(errors="replace")[-300:])

# Rebuild, sort and recompression keep names, host systems and modes.
for label, made in (("ours", rel), ("zip -r", infozip), ("7zz a", sevenzip)):
    before = zip_facts(made)
    for op in (["rebuild"], ["sort"], ["recompress", "--level", "6"]):
        copy = os.path.join(work, "round.zip")
        shutil.copyfile(made, copy)
        r = cli(op[0], copy, *op[1:])
        expect(f"{op[0]} {label}", r.returncode == 0, r.stderr.decode(errors="replace"))
        after = zip_facts(copy)
        expect(f"{op[0]} {label} entries", after == before,
               str({k: (before.get(k), after.get(k)) for k in set(before) | set(after) if before.get(k) != after.get(k)}))
        extracted_the_same(f"{op[0]} {label}", copy, "src", src_tree)

# A zip -r archive whose directory is cut off: names and contents come back
# (the modes are lost with the directory).
cut = os.path.join(work, "cut.zip")
data = open(infozip, "rb").read()
with open(cut, "wb") as f:
    f.write(data[:data.find(b"PK\x01\x02")])
r = cli("rebuild", cut)
expect("rebuild cut", r.returncode == 0, r.stderr.decode(errors="replace"))
names, _ = listed_names(cut)
expect("rebuild cut names", names == with_folders, str(names))
out = os.path.join(work, "x-cut")
expect("rebuild cut unzip", run(["unzip", "-q", "-d", out, cut]).returncode == 0)
got = {k: v[0] for k, v in tree_of(os.path.join(out, "src")).items()}
expect("rebuild cut contents", got == {k: v[0] for k, v in src_tree.items()}, str(sorted(got)))

shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
