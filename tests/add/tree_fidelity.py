"""A Linux tree that must come back as it went in, and the checks that it
does: folders of modes 0700 and 0755, files of 0640, 0644 and an executable, a
link to a file and one to a folder, an empty folder, a Latin-1 name and times
of odd seconds. Extracted in several time zones by tarvo-cli, Info-ZIP unzip
and bsdtar, it must have the same names (as bytes), contents, modes, links and
times to the second (`diff -r`, and a walk with lstat); zipinfo must show the
extended timestamp field of every entry. Used by the command line's test
(fidelity_interop.py) and the desktop program's (window_e2e).

Every program runs with an argument vector, never through a shell."""
import os
import stat
import subprocess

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


def run(args, cwd, work, zone="UTC"):
    """Runs a program in `zone`, its temporary files and settings in `work`."""
    return subprocess.run(args, capture_output=True, cwd=cwd, env=dict(os.environ, TZ=zone, TMPDIR=work,
                                                                       TARVO_INI=os.path.join(work, "tarvo.ini")))


def make_tree(root):
    """The tree below `root` (as root/tree)."""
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
                with open(path, "rb") as f:
                    found[rel] = ("file", f.read(), stat.S_IMODE(st.st_mode), int(st.st_mtime))
    return found


def differences(got, want):
    return sorted((k, got.get(k), want.get(k)) for k in set(got) | set(want) if got.get(k) != want.get(k))[:4]


def check_timestamp_fields(archive, work, expect):
    """zipinfo names the extended timestamp field (0x5455) of every entry."""
    r = run(["zipinfo", "-v", archive], work, work)
    shown = r.stdout.count(b"A subfield with ID 0x5455 (universal time)")
    expect("zipinfo shows the extended timestamp", r.returncode == 0 and shown == len(TREE), f"{shown} of {len(TREE)}")


def check_extractions(archive, proj, cli, work, expect, label=""):
    """The archive of the tree below `proj`, extracted in every zone by each
    extractor into a folder of its own below `work`, is the tree again."""
    extractors = {
        "tarvo-cli": lambda out: [cli, "extract", archive, "--to", out],
        "unzip": lambda out: ["unzip", "-q", archive, "-d", out],
        "bsdtar": lambda out: ["bsdtar", "-xf", archive, "-C", out],
    }
    for tool, argv in extractors.items():
        for zone in ZONES:
            name = f"{tool} in {zone}{label}"
            out = os.path.join(work, f"out-{tool}-{zone.replace('/', '-')}{label.replace(' ', '-')}")
            os.makedirs(out)
            r = run(argv(out), work, work, zone=zone)
            expect(name, r.returncode == 0, r.stderr.decode(errors="replace")[-300:])
            # Info-ZIP unzip leaves the times of the links it makes as they come.
            link_times = tool != "unzip"
            got, want = snapshot(out, link_times), snapshot(proj, link_times)
            expect(f"{name}: the same tree", got == want, differences(got, want))
            d = subprocess.run(["diff", "-r", "--no-dereference", os.path.join(proj, "tree"), os.path.join(out, "tree")],
                               capture_output=True)
            expect(f"{name}: diff -r", d.returncode == 0, d.stdout.decode(errors="replace")[-300:])
