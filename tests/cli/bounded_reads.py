#!/usr/bin/env python3
"""Texts the user names that turn out to never end: /dev/zero as a comment file
or as the settings file. tarvo-cli must find out within a bounded read: it runs
here under an address-space limit and a time limit, and its peak memory is
checked. (Not under the sanitizers, whose shadow memory the limit would hit.)

Usage: bounded_reads.py TARVO_CLI"""
import os
import resource
import subprocess
import sys
import tempfile
import zipfile

CLI = os.path.abspath(sys.argv[1])
LIMIT = 1 << 30          # address space of the child
PEAK_KB = 100 * 1024     # what a bounded read may cost at most
failures = []


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run(args, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    try:
        r = subprocess.run([CLI, *args], capture_output=True, stdin=subprocess.DEVNULL, env=env, timeout=20,
                           preexec_fn=limited)
    except subprocess.TimeoutExpired:
        return None, 0
    # ru_maxrss of the children is the largest any of them reached so far.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return r, peak if peak > before else 0


with tempfile.TemporaryDirectory() as work:
    archive = os.path.join(work, "a.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("a.txt", b"alpha")
    env = dict(os.environ, TMPDIR=work, TARVO_INI=os.path.join(work, "tarvo.ini"))
    cases = [
        ("comment --from /dev/zero", ["comment", archive, "--from", "/dev/zero"], {}, 2,
         b"a comment holds at most 65535 bytes"),
        ("TARVO_INI=/dev/zero", ["list", archive], {"TARVO_INI": "/dev/zero"}, 0, b""),
        ("--password-file /dev/zero", ["test", archive, "--password-file", "/dev/zero"], {}, 2, b"longer than"),
    ]
    for label, args, extra, code, err in cases:
        r, peak = run(args, dict(env, **extra))
        if r is None:
            failures.append(f"{label}: still reading after 20 s")
            continue
        if r.returncode != code or err not in r.stderr:
            failures.append(f"{label}: exit {r.returncode} (expected {code}), stderr {r.stderr[:300]!r}")
        elif peak > PEAK_KB:
            failures.append(f"{label}: peak memory {peak} KB")
        else:
            print(f"ok  {label} (peak {peak} KB)")

for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
