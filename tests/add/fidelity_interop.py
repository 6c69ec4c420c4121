#!/usr/bin/env python3
"""A Linux tree comes back as it went in: folders of modes 0700, 0755 and 0640
files, an executable, a link to a file and one to a folder, an empty folder,
a Latin-1 name and times of odd seconds, added by `tarvo-cli add --symlinks
--recurse` in one time zone, are extracted in others by tarvo-cli, Info-ZIP
unzip and bsdtar with the same names (as bytes), contents, modes, links and
times to the second (`diff -r`, and a walk with lstat); zipinfo shows the
extended timestamp field of every entry; an update and a freshen in another
zone add nothing, and one second more on a file freshens it.

Usage: fidelity_interop.py TARVO_CLI
Every program runs with an argument vector, never through a shell."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

CLI = os.path.abspath(sys.argv[1])
failures = []
work = tempfile.mkdtemp(prefix="tarvo_fidelity_")
os.umask(0o022)
ZONES = ("UTC", "Asia/Tokyo", "America/New_York")
LATIN1 = b"latin1-\xe9.txt"

# relative path (bytes) -> (kind, content or link target, mode); times follow.
TREE = {
    b"tree": ("dir", None, 0o755),
    b"tree/private": ("dir", None, 0o700),
    b"tree/private/secret.txt": ("file", b"only for the owner and the group\n", 0o640),
    b"tree/bin": ("dir", None, 0o755),
    b"tree/bin/run.sh": ("file", b"#!/bin/sh\necho run\n", 0o755),
    b"tree/empty": ("dir", None, 0o755),
    b"tree/data.txt": ("file", b"data, data and data\n" * 500, 0o640),
    b"tree/" + LATIN1: ("file", b"a name in Latin-1\n", 0o644),
    b"tree/link-to-file": ("link", b"data.txt", None),
    b"tree/link-to-dir": ("link", b"private", None),
}


def expect(label, cond, detail=""):
    if not cond:
        failures.append(f"{label}: {detail}")


def run(args, cwd=work, zone="UTC"):
    return subprocess.run(args, capture_output=True, cwd=cwd, env=dict(os.environ, TZ=zone, TMPDIR=work,
                                                                       TARVO_INI=os.path.join(work, "tarvo.ini")))


def make_tree(root):
    root = os.fsencode(root)
    for name, (kind, data, mode) in TREE.items():
        path = os.path.join(root, name)
        if kind == "dir":
            os.makedirs(path, exist_ok=True)
        elif kind == "file":
            with open(path, "wb") as f:
                f.write(data)
        else:
            os.symlink(data, path)
        if mode is not None:
            os.chmod(path, mode)
    # Odd seconds, a folder's after what it holds (writing there moves it).
    for n, name in enumerate(sorted(TREE, reverse=True)):
        when = 1700000001 + 2 * n
        os.utime(os.path.join(root, name), (when, when), follow_symlinks=False)


def snapshot(root, link_times=True):
    """relative path (bytes) -> (kind, content or target, permission bits, time) by lstat."""
    found = {}
    for base, dirs, files in os.walk(os.fsencode(root)):
        for name in dirs + files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            rel = os.path.relpath(path, os.fsencode(root))
            if stat.S_ISLNK(st.st_mode):
                found[rel] = ("link", os.readlink(path), None, int(st.st_mtime) if link_times else None)
            elif stat.S_ISDIR(st.st_mode):
                found[rel] = ("dir", None, stat.S_IMODE(st.st_mode), int(st.st_mtime))
            else:
                found[rel] = ("file", open(path, "rb").read(), stat.S_IMODE(st.st_mode), int(st.st_mtime))
    return found


def differences(got, want):
    return sorted((k, got.get(k), want.get(k)) for k in set(got) | set(want) if got.get(k) != want.get(k))[:4]


proj = os.path.join(work, "proj")
os.makedirs(proj)
make_tree(proj)
archive = os.path.join(work, "tree.zip")
r = run([CLI, "add", archive, "tree", "--symlinks", "--recurse"], cwd=proj, zone="America/New_York")
expect("add", r.returncode == 0, r.stderr.decode(errors="replace"))

# zipinfo names the extended timestamp field (0x5455) of every entry.
r = run(["zipinfo", "-v", archive])
shown = r.stdout.count(b"A subfield with ID 0x5455 (universal time)")
expect("zipinfo shows the extended timestamp", r.returncode == 0 and shown == len(TREE), f"{shown} of {len(TREE)}")

extractors = {
    "tarvo-cli": lambda out: [CLI, "extract", archive, "--to", out],
    "unzip": lambda out: ["unzip", "-q", archive, "-d", out],
    "bsdtar": lambda out: ["bsdtar", "-xf", archive, "-C", out],
}
for tool, argv in extractors.items():
    for zone in ZONES:
        out = os.path.join(work, f"out-{tool}-{zone.replace('/', '-')}")
        os.makedirs(out)
        r = run(argv(out), zone=zone)
        expect(f"{tool} in {zone}", r.returncode == 0, r.stderr.decode(errors="replace")[-300:])
        # Info-ZIP unzip leaves the times of the links it makes as they come.
        link_times = tool != "unzip"
        got, want = snapshot(out, link_times), snapshot(proj, link_times)
        expect(f"{tool} in {zone}: the same tree", got == want, differences(got, want))
        d = subprocess.run(["diff", "-r", "--no-dereference", os.path.join(proj, "tree"), os.path.join(out, "tree")],
                           capture_output=True)
        expect(f"{tool} in {zone}: diff -r", d.returncode == 0, d.stdout.decode(errors="replace")[-300:])

# What zip -ry makes of the tree (links as links) comes back the same from tarvo-cli.
peer = os.path.join(work, "zip-ry.zip")
r = run(["zip", "-q", "-r", "-y", peer, "tree"], cwd=proj)
expect("zip -ry", r.returncode == 0, r.stderr.decode(errors="replace"))
out = os.path.join(work, "out-zip-ry")
os.makedirs(out)
r = run([CLI, "extract", peer, "--to", out], zone="Asia/Tokyo")
expect("tarvo-cli extract of zip -ry", r.returncode == 0, r.stderr.decode(errors="replace")[-300:])
got, want = snapshot(out), snapshot(proj)
expect("tarvo-cli extract of zip -ry: the same tree", got == want, differences(got, want))

# In another zone nothing that did not change is added again; a file one
# (odd) second newer is.
before = open(archive, "rb").read()
for zone in ZONES:
    for mode in ("--update", "--freshen"):
        r = run([CLI, "add", archive, "tree", "--symlinks", "--recurse", mode], cwd=proj, zone=zone)
        expect(f"{mode} in {zone} adds nothing", b"Nothing to do !" in r.stderr and open(archive, "rb").read() == before,
               r.stderr.decode(errors="replace")[-300:])
touched = os.path.join(proj, "tree", "data.txt")
st = os.stat(touched)
os.utime(touched, (st.st_atime, st.st_mtime + 1))
r = run([CLI, "add", archive, "tree", "--symlinks", "--recurse", "--freshen", "-v"], cwd=proj, zone="Asia/Tokyo")
expect("freshen takes the file one second newer", r.returncode == 0 and r.stdout.count(b"adding:") == 1 and
       b"tree/data.txt" in r.stdout, (r.stdout + r.stderr).decode(errors="replace")[-300:])

shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
