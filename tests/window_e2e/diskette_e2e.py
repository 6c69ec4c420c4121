"""A set spanned over three diskette images from the real desktop program,
under Xvfb with a window manager, driven as a user would: a new archive on
a:, an add with "Span disks" whose diskette prompts and formatter are
answered from the keyboard, then the set opened (Open dialog, command line,
a double click in the directory tree), tested and extracted again; the images
checked with the command line, mtools, 7-Zip, zip and unzip.

    TARVO=build/bin/tarvo TARVO_CLI=build/bin/tarvo-cli python3 -m unittest diskette_e2e
"""
import os
import re
import shutil
import subprocess
import time
import unittest
import zipfile

from tarvo_desktop import Desktop, read, wait_until, write

PROGRAM = os.environ.get("TARVO", "tarvo")
CLI = os.environ.get("TARVO_CLI", "tarvo-cli")
PROMPT = r"Dromik Ver 1\.2"


class DisketteSet(unittest.TestCase):
    def setUp(self):
        self.desk = Desktop(PROGRAM, {"DefAddDir": "{work}/data"}, drives={"A": "{work}/disk%03d.img"},
                            window_manager=True)
        self.addCleanup(self.desk.close)

    def cli(self, *args):
        return subprocess.run([CLI, *args], cwd=self.desk.work, env=self.desk.env, capture_output=True, text=True)

    def image(self, n):
        return self.desk.path("disk%03d.img" % n)

    def answer_prompts(self, count, format_each=False, shot=None):
        for n in range(1, count + 1):
            self.desk.wait_window(PROMPT, shot=shot and "%s-%d" % (shot, n))
            self.desk.keys("Return")
            if format_each:
                # A blank image has no format to keep: DOS format is chosen, Format is the default button.
                self.desk.wait_window("Format Diskette", shot=shot and "%s-format-%d" % (shot, n))
                self.desk.keys("Return")

    def restart(self, default_dir, *args):
        """Ends the program (which saves its settings), points the directory tree elsewhere and starts it again."""
        d = self.desk
        d.frame_keys("ctrl+q")
        d.app.wait(15)
        d.frame = None  # a new frame may get the old one's window id
        with open(d.ini) as f:
            text = f.read()
        text = re.sub(r"(?m)^DefAddDir=.*$", "DefAddDir=" + default_dir, text)
        with open(d.ini, "w") as f:
            f.write(text)
        d.start(*args)

    def test_a_set_of_three_diskettes_made_opened_tested_and_extracted_from_the_desktop(self):
        d = self.desk
        files = {"part%d.bin" % i: os.urandom(1000000) for i in range(3)}
        files["readme.txt"] = b"spanned from the desktop\n" * 40
        for name, data in files.items():
            write(d.path("data", name), data)
        os.makedirs(d.path("out"))
        stored = d.path("data").lstrip("/") + "/"

        # File > New archive on the diskette drive; Zip File > Add / Move with Span disks.
        d.start()
        d.frame_keys("ctrl+F2")
        d.answer("Create Zip File", shot="new-archive")
        d.type("a:SPAN.ZIP")
        d.keys("Return")
        self.assertTrue(wait_until(lambda: not d.xdotool("search", "--onlyvisible", "--name", "^Create Zip File$")))
        d.wait_archive_window()
        d.frame_keys("alt+a", "Right", "Right", "a")
        # Checks Format and selects Add; then Ok by its letter, which clicks after the box.
        d.answer("Add Directory", "alt+d", "alt+o", shot="add-span")
        self.answer_prompts(3, format_each=True, shot="span-prompt")
        self.assertTrue(wait_until(lambda: self.cli("test", "a:SPAN.ZIP", "--yes").returncode == 0, timeout=60))
        self.assertFalse(os.path.exists(d.path("disk004.img")))
        self.assertFalse([n for n in os.listdir(d.work) if ":" in n])  # no host file named after the diskette

        # The set as the command line and the peers see it.
        listed = self.cli("list", "-1", "a:SPAN.ZIP")
        # The folder walked has its entry too.
        self.assertEqual(sorted(listed.stdout.split()), sorted([stored] + [stored + name for name in files]),
                         listed.stderr)
        for n in (1, 2, 3):
            label = subprocess.run(["mlabel", "-i", self.image(n), "-s", "::"], capture_output=True, text=True).stdout
            self.assertIn("PKBACK# %03d" % n, label)
        pieces = d.path("pieces")
        os.makedirs(pieces)
        for n, name in ((1, "SPAN.z01"), (2, "SPAN.z02"), (3, "SPAN.zip")):
            subprocess.run(["mcopy", "-n", "-i", self.image(n), "::SPAN.ZIP", os.path.join(pieces, name)], check=True)
        seven = subprocess.run(["7zz", "t", "SPAN.zip"], cwd=pieces, capture_output=True, text=True)
        self.assertEqual(seven.returncode, 0, seven.stdout + seven.stderr)
        subprocess.run(["zip", "-q", "-s", "0", "SPAN.zip", "--out", "one.zip"], cwd=pieces, check=True)
        self.assertEqual(d.unzip_test(os.path.join(pieces, "one.zip")).returncode, 0)
        with zipfile.ZipFile(os.path.join(pieces, "one.zip")) as z:
            for name, data in files.items():
                self.assertEqual(z.read(stored + name), data, name)

        # File > Open of the diskette's archive, and its test, which asks for every diskette.
        d.frame_keys("ctrl+F4")
        time.sleep(0.5)
        d.frame_keys("F2")
        d.answer("Open Zip File")
        d.type("a:SPAN.ZIP")
        d.keys("Return")
        self.assertTrue(wait_until(lambda: not d.xdotool("search", "--onlyvisible", "--name", "^Open Zip File$")))
        time.sleep(1)
        d.frame_keys("ctrl+t")
        self.answer_prompts(3, shot="test-prompt")
        d.answer("Tarvo 1.8", "Return", shot="test-verdict")

        # Started with a host archive and the set (whose window comes last, on
        # top), the directory tree on an empty folder: Extract > All.
        write(d.path("note.txt"), b"a host archive\n")
        subprocess.run(["zip", "-q", "-j", d.path("note.zip"), d.path("note.txt")], check=True)
        self.restart(d.path("out"), d.path("note.zip"), "a:SPAN.ZIP")
        time.sleep(1.5)
        d.frame_keys("ctrl+F2")
        d.answer("Enter Information", "Return")
        d.answer("Tarvo 1.8", "Return")
        self.answer_prompts(3, shot="extract-prompt")
        for name, data in files.items():
            path = d.path("out", stored + name)
            self.assertTrue(wait_until(lambda: os.path.exists(path) and read(path) == data, timeout=30), name)

        # The set's archive double-clicked in the directory tree of the host
        # archive's window opens in a window of its own: collapse the home
        # folder, expand a:, double-click SPAN.ZIP. Its test asks for the
        # diskettes again, which the host archive's would not.
        d.frame_keys("ctrl+F4")
        time.sleep(0.5)
        d.xdotool("mousemove", "--sync", "303", "131")  # the tree's first row, "/"
        d.xdotool("click", "1")
        d.keys("Down", "Return", "Down", "Return")
        time.sleep(0.5)
        if d.shots:
            d.screenshot("tree-with-set")
        d.xdotool("mousemove", "--sync", "350", "185")  # the fourth row: SPAN.ZIP below a:
        d.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        time.sleep(1.5)
        d.frame_keys("ctrl+t")
        self.answer_prompts(3)
        d.answer("Tarvo 1.8", "Return")

if __name__ == "__main__":
    unittest.main()
