#!/usr/bin/env python3
"""The desktop program under Xvfb, driven with xdotool as a user would: F4 on a
text entry opens it in the editor, a line typed and the editor closed, Yes to
the update question, and the archive holds the new text (checked with unzip)."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window_e2e"))
from tarvo_desktop import start_xvfb  # noqa: E402


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.split()


def wait_for_window(env, name, exclude=(), timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = [w for w in xdotool(env, "search", "--onlyvisible", "--name", name) if w not in exclude]
        if found:
            return found[0]
        time.sleep(0.1)
    raise SystemExit(f"no window named {name!r} appeared")


def main(tarvo):
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        os.mkdir(src)
        with open(os.path.join(src, "note.txt"), "wb") as f:
            f.write(b"first line\n")
        archive = os.path.join(work, "notes.zip")
        subprocess.run(["zip", "-q", "-X", archive, "note.txt"], cwd=src, check=True)
        for folder in ("home", "runtime", "tmp"):
            os.mkdir(os.path.join(work, folder), 0o700)
        ini = os.path.join(work, "tarvo.ini")
        with open(ini, "w") as f:
            f.write("[Tarvo10]\nShowComment=0\n")

        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=os.path.join(work, "home"),
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"), XDG_CONFIG_HOME=os.path.join(work, "home"),
                   TARVO_INI=ini, TMPDIR=os.path.join(work, "tmp"))
        program = subprocess.Popen([tarvo, archive], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            frame = wait_for_window(env, "^Tarvo 1.8$")
            # The archive window opens once the frame is first active: until then the keys do nothing.
            editor = None
            for _ in range(5):
                xdotool(env, "windowfocus", "--sync", frame)
                xdotool(env, "key", "ctrl+a")
                xdotool(env, "type", "--delay", "20", "note")  # the speed search selects note.txt
                xdotool(env, "key", "F4")
                try:
                    editor = wait_for_window(env, r"^Viewer \[note\.txt\]$", timeout=3)
                    break
                except SystemExit:
                    pass
            if editor is None:
                raise SystemExit("F4 opened no editor")
            xdotool(env, "windowfocus", "--sync", editor)
            xdotool(env, "key", "ctrl+End")
            xdotool(env, "type", "--delay", "20", "added under Xvfb")
            xdotool(env, "key", "Escape")
            question = wait_for_window(env, "^Tarvo 1.8$", exclude=(frame,))
            xdotool(env, "windowfocus", "--sync", question)
            xdotool(env, "key", "Return")

            wanted = b"first line\nadded under Xvfb"
            deadline = time.monotonic() + 15
            stored = b""
            while time.monotonic() < deadline:
                stored = subprocess.run(["unzip", "-p", archive, "note.txt"], capture_output=True).stdout
                if stored == wanted:
                    break
                time.sleep(0.2)
            if stored != wanted:
                raise SystemExit(f"the archive holds {stored!r}, not {wanted!r}")
            test = subprocess.run(["unzip", "-tq", archive], capture_output=True, text=True)
            if test.returncode != 0:
                raise SystemExit("unzip -t: " + test.stdout + test.stderr)
            # The working copy goes once the command has returned.
            deadline = time.monotonic() + 10
            while os.listdir(os.path.join(work, "tmp")) and time.monotonic() < deadline:
                time.sleep(0.1)
            left = os.listdir(os.path.join(work, "tmp"))
            if left:
                raise SystemExit(f"temporary files left behind: {left}")
        finally:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
            xvfb.terminate()
            xvfb.wait(10)
    print("edited entry written back")


if __name__ == "__main__":
    main(sys.argv[1])
