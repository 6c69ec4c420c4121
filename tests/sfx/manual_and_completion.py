#!/usr/bin/env python3
"""tarvo-sfx's manual page formats without a warning and names every option
that tarvo-sfx and its self-extracting programs take, as their help tells it;
the bash completion offers those options, archives, and folders for the output.

Usage: manual_and_completion.py TARVO_SFX MANUAL COMPLETION"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

SFX, MANUAL, COMPLETION = (os.path.abspath(a) for a in sys.argv[1:4])
BIN = os.path.dirname(SFX)
failures = []

r = subprocess.run(["groff", "-man", "-ww", "-z", MANUAL], capture_output=True, text=True)
if r.returncode != 0 or r.stderr:
    failures.append(f"groff says {r.stderr.strip()!r}")
manual = open(MANUAL).read().replace("\\-", "-")


def options_in(help_text):
    return set(re.findall(r"^\s+(-[a-z]|--[a-z-]+)\b", help_text, re.M))


def complete(*words):
    """COMPREPLY of the completion function for the words typed so far."""
    script = (f'source "{COMPLETION}"; COMP_WORDS=("$@"); COMP_CWORD=$(($#-1)); _tarvo_sfx; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    r = subprocess.run(["bash", "-c", script, "bash", *words], capture_output=True, text=True, cwd=work)
    if r.returncode != 0 or r.stderr:
        failures.append(f"completion of {words}: {r.stderr.strip()!r}")
    return sorted(w for w in r.stdout.split("\n") if w)


converter = options_in(subprocess.run([SFX, "--help"], capture_output=True, text=True).stdout)
if not {"-j", "-e", "--linux", "--help", "--version"} <= converter:
    failures.append(f"tarvo-sfx --help names only {sorted(converter)}")
for form in ("full", "junior"):
    stub_help = subprocess.run([os.path.join(BIN, f"tarvo-sfx-{form}.linux"), "-h"], capture_output=True, text=True)
    for option in options_in(stub_help.stdout) | {"-h"}:
        if not re.search(rf"(^|\s|\"){re.escape(option)}\b", manual.split(f"The {form} program")[-1]):
            failures.append(f"the manual page lacks {option} of the {form} program")
for option in converter:
    if option not in manual:
        failures.append(f"the manual page lacks {option}")

with tempfile.TemporaryDirectory() as work:
    os.makedirs(os.path.join(work, "out"))
    for name in ("photos.zip", "notes.txt", "photos.exe"):
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"")
    cases = [
        (("tarvo-sfx", "-"), sorted(converter | {"--"})),
        (("tarvo-sfx", "-e", "-"), ["--", "--help"]),
        (("tarvo-sfx", ""), ["out", "photos.zip"]),
        (("tarvo-sfx", "-j", "--linux", "p"), ["photos.zip"]),
        (("tarvo-sfx", "-e", "p"), ["photos.exe", "photos.zip"]),
        (("tarvo-sfx", "photos.zip", ""), ["out"]),
        (("tarvo-sfx", "photos.zip", "out", ""), []),
    ]
    for words, want in cases:
        got = complete(*words)
        if got != want:
            failures.append(f"completion of {words[1:]}: {got}, not {want}")

for f in failures:
    print("FAIL " + f)
if not failures:
    print("ok  manual page and completion agree with the programs' help")
sys.exit(1 if failures else 0)
