#!/usr/bin/env python3
"""A Linux tree comes back as it went in (tree_fidelity.py says which tree and
how that is checked): added by `tarvo-cli add --symlinks --recurse` in one time
zone, it is extracted in others by tarvo-cli, Info-ZIP unzip and bsdtar as it
was; zipinfo shows the extended timestamp field of every entry; what zip -ry
makes of it comes back the same from tarvo-cli; an update and a freshen in
another zone add nothing, and one second more on a file freshens it.

Usage: fidelity_interop.py TARVO_CLI
Every program runs with an argument vector, never through a shell."""
import os
import shutil
import sys
import tempfile

from tree_fidelity import ZONES, check_extractions, check_timestamp_fields, differences, make_tree, snapshot
import tree_fidelity

CLI = os.path.abspath(sys.argv[1])
failures = []
work = tempfile.mkdtemp(prefix="tarvo_fidelity_")
os.umask(0o022)


def expect(label, cond, detail=""):
    if not cond:
        failures.append(f"{label}: {detail}")


def run(args, cwd=work, zone="UTC"):
    return tree_fidelity.run(args, cwd, work, zone)


proj = os.path.join(work, "proj")
os.makedirs(proj)
make_tree(proj)
archive = os.path.join(work, "tree.zip")
r = run([CLI, "add", archive, "tree", "--symlinks", "--recurse"], cwd=proj, zone="America/New_York")
expect("add", r.returncode == 0, r.stderr.decode(errors="replace"))

check_timestamp_fields(archive, work, expect)
check_extractions(archive, proj, CLI, work, expect)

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
