#!/usr/bin/env python3
"""The command-line contract: help, usage errors, unbuilt commands, exit codes."""
import os
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
failures = []


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, stdin=subprocess.DEVNULL)


def expect(label, cond):
    if not cond: failures.append(label)


r = cli("--help")
expect("--help exits 0", r.returncode == 0)
for command in ["list", "test", "extract", "add", "delete", "rebuild", "sort", "recompress", "comment",
                "entry-comment", "span", "format"]:
    expect(f"--help documents {command}", f"  {command} " in r.stdout.decode())
expect("no arguments is bad usage", cli().returncode == 2)
expect("unknown command is bad usage", cli("frobnicate").returncode == 2)
expect("unknown option is bad usage", cli("list", "--bogus", "x.zip").returncode == 2)
expect("missing option value is bad usage", cli("test", "x.zip", "--password").returncode == 2)
expect("a command without its operands is bad usage", cli("span").returncode == 2)

with tempfile.TemporaryDirectory() as d:
    bad = os.path.join(d, "bad.zip")
    open(bad, "wb").write(b"not an archive at all")
    r = cli("list", bad)
    expect("a file without end record exits 2", r.returncode == 2)
    expect("with the engine's own message", b'Invalid zip, "EndOfZip Marker" not found !' in r.stderr)
    empty = os.path.join(d, "empty.zip")
    open(empty, "wb").write(b"PK\x05\x06" + bytes(18))
    r = cli("--yes", "list", empty)
    expect("options before the command; an empty archive lists nothing", r.returncode == 0 and r.stdout == b"")
    r = cli("list", "--", empty)
    expect("-- ends the options", r.returncode == 0)
    spaced = os.path.join(d, "a name; with $(spaces).zip")
    open(spaced, "wb").write(b"PK\x05\x06" + bytes(18))
    expect("a path is one argument, whatever it holds", cli("list", spaced).returncode == 0)

for f in failures: print("FAIL " + f)
sys.exit(1 if failures else 0)
