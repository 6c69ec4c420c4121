#!/usr/bin/env python3
"""tarvo-cli during long work: SIGINT and SIGTERM in the middle of a large file
end an add within a second, with the archive as it was and no temporary file
left; on a terminal (a pseudo-terminal here) one progress line is kept on
stderr, -q silences it and -v entry lines start on a clean line.

Usage: interrupt_and_progress.py TARVO_CLI"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unicodedata
import zipfile

CLI = os.path.abspath(sys.argv[1])
failures = []
WIPE = b"\r\x1b[K"


def fail(text):
    failures.append(text)


def spawn(args, cwd, env):
    return subprocess.Popen([CLI, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def wait_for_temp_file(tmp, beside, proc, seconds=20):
    """Until the add has its new file (beside the archive) or a temporary one, i.e. it is compressing."""
    until = time.monotonic() + seconds
    while time.monotonic() < until and proc.poll() is None:
        if any(n.startswith("FSY") for n in os.listdir(tmp)) or any(n.startswith(".FSY") for n in os.listdir(beside)):
            return True
        time.sleep(0.02)
    return False


def interrupted_add(work, signum, expected_code):
    label = signal.Signals(signum).name
    tmp = os.path.join(work, "tmp-" + label)
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp, TARVO_INI=os.path.join(work, "tarvo.ini"))
    archive = os.path.join(work, "keep.zip")
    before = open(archive, "rb").read()
    beside = sorted(os.listdir(work))
    proc = spawn(["add", archive, "big.bin", "--no-paths"], work, env)
    if not wait_for_temp_file(tmp, work, proc):
        proc.kill()
        proc.communicate()
        return fail(f"{label}: the add never started compressing")
    time.sleep(0.3)  # well inside the file: it takes seconds to compress
    if proc.poll() is not None:
        return fail(f"{label}: the add ended before the signal (exit {proc.returncode})")
    sent = time.monotonic()
    proc.send_signal(signum)
    try:
        out, err = proc.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return fail(f"{label}: still running 10 s after the signal")
    took = time.monotonic() - sent
    problems = []
    if proc.returncode != expected_code:
        problems.append(f"exit {proc.returncode}, expected {expected_code}")
    if took > 1.0:
        problems.append(f"ended {took:.2f} s after the signal")
    if b"tarvo-cli: interrupted" not in err or b"Disk" in err or b"Error" in err:
        problems.append(f"stderr {err!r}")
    if open(archive, "rb").read() != before:
        problems.append("the archive changed")
    if os.listdir(tmp):
        problems.append(f"left in the temporary directory: {os.listdir(tmp)}")
    if sorted(os.listdir(work)) != beside:
        problems.append(f"left beside the archive: {sorted(set(os.listdir(work)) - set(beside))}")
    if problems:
        fail(f"{label}: " + "; ".join(problems))
    else:
        print(f"ok  {label} ends the add {took:.3f} s after it arrives")


def stutter(pid, ended):
    """Stops the program every few milliseconds for longer than the redraw pace,
    until `ended`: whatever it does is spread over pauses, each followed by a draw,
    however fast it works and however late this process sees what it wrote."""
    while not ended.wait(0.005):
        os.kill(pid, signal.SIGSTOP)
        time.sleep(0.12)
        os.kill(pid, signal.SIGCONT)


def on_terminal(args, cwd, env, hold_after_draws=0, columns=80, stuttered=False):
    """Runs tarvo-cli with a pseudo-terminal as stdin, stdout and stderr; all it wrote.

    The line is redrawn at a pace of time, so how often it is drawn depends on the
    machine's speed. With `hold_after_draws`, the program is stopped for longer than
    that pace after each of its first draws: the next update after each pause is
    drawn, however fast the machine compresses. Work that may end within a pace
    of its first draws is `stuttered` instead."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(2, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        os.chdir(cwd)
        os.execve(CLI, [CLI, *args], env)
    ended = threading.Event()
    stutterer = threading.Thread(target=stutter, args=(pid, ended)) if stuttered else None
    if stutterer:
        stutterer.start()
    output = b""
    held = 0
    while True:
        ready, _, _ = select.select([fd], [], [], 30)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the child's side closed
            break
        if not chunk:
            break
        output += chunk
        if held < hold_after_draws and WIPE in chunk:
            held += 1
            os.kill(pid, signal.SIGSTOP)
            time.sleep(0.25)
            os.kill(pid, signal.SIGCONT)
    if stutterer:
        ended.set()
        stutterer.join()
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), output


def progress_on_a_terminal(work):
    env = dict(os.environ, TMPDIR=work, TARVO_INI=os.path.join(work, "tarvo.ini"), COLUMNS="80")
    code, out = on_terminal(["add", "shown.zip", "medium.bin", "--no-paths"], work, env, hold_after_draws=3)
    lines = out.split(WIPE)
    drawn = [l for l in lines if b"Adding : " in l and b"%" in l]
    if code != 0:
        fail(f"progress: add exit {code}: {out[-300:]!r}")
    elif len(drawn) < 2:
        fail(f"progress: no progress line redrawn in place: {out[:300]!r}")
    elif any(b"\n" in l for l in drawn):
        fail("progress: a progress line took more than one line")
    elif lines[-1].strip():
        fail(f"progress: the line was not wiped at the end: {lines[-1]!r}")
    else:
        print(f"ok  one progress line on a terminal, redrawn {len(drawn)} times and wiped")

    code, out = on_terminal(["add", "quiet.zip", "medium.bin", "--no-paths", "-q"], work, env)
    if code != 0 or out:
        fail(f"progress: -q still wrote {out[:200]!r} (exit {code})")
    else:
        print("ok  -q writes nothing on the terminal")

    code, out = on_terminal(["test", "shown.zip", "-v"], work, env)
    text = out.replace(b"\r\n", b"\n")
    entry = [l for l in text.split(b"\n") if b"testing:" in l]
    if code != 0 or len(entry) != 1 or not entry[0].split(WIPE)[-1].startswith(b"    testing: medium.bin  OK"):
        fail(f"progress: -v line not on a clean line: {out!r}")
    else:
        print("ok  -v entry lines start on a clean line")

    r = subprocess.run([CLI, "add", "piped.zip", "medium.bin", "--no-paths"], cwd=work, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True)
    if r.returncode != 0 or r.stderr:
        fail(f"progress: without a terminal stderr got {r.stderr[:200]!r} (exit {r.returncode})")
    else:
        print("ok  no progress line without a terminal")


def standard_streams(work):
    """"-" is no terminal's: refused when standard input or output is one; a
    signal while standard input is spooled ends the command, leaving nothing."""
    env = dict(os.environ, TMPDIR=work, TARVO_INI=os.path.join(work, "tarvo.ini"))
    for args, stream in ((["list", "-"], b"input"), (["add", "-", "medium.bin"], b"output")):
        code, out = on_terminal(args, work, env)
        if code != 2 or b"standard " + stream + b" is a terminal" not in out:
            fail(f"{' '.join(args)} on a terminal: exit {code}: {out[-200:]!r}")
        else:
            print(f"ok  {' '.join(args)} refuses a terminal")
    tmp = os.path.join(work, "tmp-spool")
    os.makedirs(tmp)
    read_end, write_end = os.pipe()
    proc = subprocess.Popen([CLI, "extract", "-", "--to", "spooled"], cwd=work, stdin=read_end,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(env, TMPDIR=tmp))
    os.close(read_end)
    os.write(write_end, b"PK\x03\x04 an archive still on its way")
    time.sleep(0.3)
    proc.send_signal(signal.SIGINT)
    try:
        _, err = proc.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        err = b"(still running 5 s after the signal)"
    os.close(write_end)
    if proc.returncode != 130 or os.listdir(tmp):
        fail(f"SIGINT while standard input is spooled: exit {proc.returncode}, {err!r}, left {os.listdir(tmp)}")
    else:
        print("ok  SIGINT while standard input is spooled ends the extract, nothing left")


def columns_of(text):
    """Terminal columns, as wcwidth counts them: two for a wide character, none for a combining one."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def overall_and_width(work):
    """The overall figure moves with the bytes of a single large file, in add and in
    test, and a wide name is cut to fit a 40-column terminal."""
    env = dict(os.environ, TMPDIR=work, TARVO_INI=os.path.join(work, "tarvo.ini"))
    name = "日本語のとても長いファイル名の例です.bin"
    os.link(os.path.join(work, "medium.bin"), os.path.join(work, name))
    for args in (["add", "wide.zip", name], ["test", "wide.zip"]):
        # A test of the file ends within milliseconds: stuttered, the program draws
        # the steps that follow its pauses.
        code, out = on_terminal(args, work, env, columns=40, stuttered=True)
        drawn = [l.decode("utf-8", "replace") for l in out.split(WIPE) if b"%" in l and b"\n" not in l]
        # "OVERALL% NAME  STEP%": with one file the overall figure is its step.
        figures = [(int(m.group(1)), int(m.group(2))) for l in drawn if (m := re.match(r" *(\d+)% .*  (\d+)%$", l))]
        too_wide = [l for l in drawn if columns_of(l) > 39]
        if code != 0:
            fail(f"{args[0]} of a wide name: exit {code}: {out[-300:]!r}")
        elif not figures or any(overall != step for overall, step in figures):
            fail(f"{args[0]}: the overall figure does not follow the bytes: {figures} in {drawn}")
        elif too_wide:
            fail(f"{args[0]}: lines wider than the terminal: {too_wide}")
        else:
            print(f"ok  {args[0]}: overall figures {figures[:4]}... follow the file's bytes, lines within 39 columns")


with tempfile.TemporaryDirectory() as work:
    # A sparse gigabyte: seconds of compression, no disk space.
    with open(os.path.join(work, "big.bin"), "wb") as f:
        f.truncate(1 << 30)
    with open(os.path.join(work, "medium.bin"), "wb") as f:
        f.truncate(150 << 20)
    with zipfile.ZipFile(os.path.join(work, "keep.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("kept.txt", b"already in the archive\n" * 100)
    interrupted_add(work, signal.SIGINT, 130)
    interrupted_add(work, signal.SIGTERM, 143)
    progress_on_a_terminal(work)
    overall_and_width(work)
    standard_streams(work)

for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
