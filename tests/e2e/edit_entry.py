#!/usr/bin/env python3
"""The desktop program under Xvfb, driven with xdotool as a user would: F4 on a
text entry opens it in the editor, a line typed and the editor closed, Yes to
the update question, and the archive holds the new text (checked with unzip)."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window_e2e"))
from tarvo_desktop import Desktop, wait_until  # noqa: E402


def unzip(*args):
    return subprocess.run(["unzip", *args], capture_output=True)


def main(tarvo):
    desk = Desktop(tarvo, {"ShowComment": "0"})
    try:
        src = desk.path("src")
        os.mkdir(src)
        with open(os.path.join(src, "note.txt"), "wb") as f:
            f.write(b"first line\n")
        archive = desk.path("notes.zip")
        subprocess.run(["zip", "-q", "-X", archive, "note.txt"], cwd=src, check=True)
        desk.start(archive)
        desk.type("note")  # the speed search selects note.txt
        editor = desk.press_until(["F4"], "Viewer [note.txt]")
        desk.keys("ctrl+End")
        desk.type("added under Xvfb")
        desk.keys("Escape")
        desk.wait_gone(editor)
        desk.answer("Tarvo 1.8", "Return")  # File has changed, update Zip file ?

        wanted = b"first line\nadded under Xvfb"
        if not wait_until(lambda: unzip("-p", archive, "note.txt").stdout == wanted):
            raise SystemExit("the archive holds %r, not %r" % (unzip("-p", archive, "note.txt").stdout, wanted))
        test = unzip("-tq", archive)
        if test.returncode != 0:
            raise SystemExit("unzip -t: " + test.stdout.decode() + test.stderr.decode())
        # The working copy goes once the command has returned.
        temp = desk.env["TMPDIR"]
        if not wait_until(lambda: not os.listdir(temp)):
            raise SystemExit("temporary files left behind: %s" % os.listdir(temp))
    finally:
        desk.close()
    print("edited entry written back")


if __name__ == "__main__":
    main(sys.argv[1])
