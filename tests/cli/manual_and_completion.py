#!/usr/bin/env python3
"""The manual pages format without a warning, and they and the bash
completion know every option each command takes, as its --help tells it;
the completion offers commands, options, values and the archive's entry names.

Usage: manual_and_completion.py TARVO_CLI CLI_MANUAL DESKTOP_MANUAL COMPLETION"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

CLI, CLI_MAN, DESKTOP_MAN, COMPLETION = (os.path.abspath(a) for a in sys.argv[1:5])
failures = []

for page in (CLI_MAN, DESKTOP_MAN):
    r = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
    if r.returncode != 0 or r.stderr:
        failures.append(f"{os.path.basename(page)}: groff says {r.stderr.strip()!r}")

overview = subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout
commands = re.findall(r"^  ([a-z-]+) ", overview, re.M)
if len(commands) < 12:
    failures.append(f"the overview lists only {commands}")


def complete(*words):
    """COMPREPLY of the completion function for the words typed so far."""
    script = (f'source "{COMPLETION}"; COMP_WORDS=("$@"); COMP_CWORD=$(($#-1)); _tarvo_cli; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    r = subprocess.run(["bash", "-c", script, "bash", *words], capture_output=True, text=True,
                       env=dict(os.environ, PATH=os.path.dirname(CLI) + os.pathsep + os.environ["PATH"]))
    if r.returncode != 0 or r.stderr:
        failures.append(f"completion of {words}: {r.stderr.strip()!r}")
    return [w for w in r.stdout.split("\n") if w]


manual = open(CLI_MAN).read().replace("\\-", "-")
for command in commands:
    usage = subprocess.run([CLI, "help", command], capture_output=True, text=True).stdout
    options = re.findall(r"^  (?:-\w, )?\s*(--[a-z0-9-]+)", usage, re.M)
    letters = set(re.findall(r"^  (-\w), --", usage, re.M))
    offered = set(complete("tarvo-cli", command, "-"))
    for option in options:
        if option not in manual:
            failures.append(f"the manual page lacks {option} ({command})")
        if option not in offered and option != "--version":
            failures.append(f"the completion of {command} lacks {option}")
    for option in offered - set(options) - letters:
        failures.append(f"the completion offers {option} to {command}, which does not take it")

if complete("tarvo-cli", "ext") != ["extract"]:
    failures.append(f"commands: {complete('tarvo-cli', 'ext')}")
if complete("tarvo-cli", "extract", "--overwrite", "n") != ["newer"]:
    failures.append("option values")
with tempfile.TemporaryDirectory() as work:
    archive = os.path.join(work, "a.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for name in ("docs/a.txt", "docs/b c.txt", "other.txt"):
            z.writestr(name, b"x")
    got = complete("tarvo-cli", "--yes", "extract", archive, "docs/")
    if got != ["docs/a.txt", "docs/b c.txt"]:
        failures.append(f"entry names: {got}")

for f in failures:
    print("FAIL " + f)
if not failures:
    print(f"ok  {len(commands)} commands: manual pages and completion agree with --help")
sys.exit(1 if failures else 0)
