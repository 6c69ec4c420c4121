"""The archive window's extract, add, remove and directory commands in the
real program under Xvfb, driven from the keyboard (and, for a drop from
another program, the mouse); results checked on disk, with Python's zipfile
and with unzip -t.

    TARVO=build/bin/tarvo DRAG_SOURCE=build/bin/drag_source python3 -m unittest archive_commands_e2e
"""
import os
import subprocess
import unittest
import zipfile

from tarvo_desktop import Desktop, read, wait_until, write

PROGRAM = os.environ.get("TARVO", "tarvo")
DRAG_SOURCE = os.environ.get("DRAG_SOURCE", "drag_source")


def stop(process):
    process.kill()
    process.wait()


class Session(unittest.TestCase):
    # Where the directory tree starts, below the session's work folder.
    target = "out"

    def setUp(self):
        self.desk = Desktop(PROGRAM, {"DefAddDir": "{work}/" + self.target})
        self.addCleanup(self.desk.close)
        os.makedirs(self.desk.path(self.target), exist_ok=True)

    def zip_r(self, archive, *paths):
        subprocess.run(["zip", "-q", "-r", archive, *paths], cwd=self.desk.work, check=True)
        return self.desk.path(archive)

    def open_menu(self, *keys):
        """Alt+A opens the Archive menu; Right twice (past the Special submenu) moves on to Zip File."""
        self.desk.menu("alt+a", *keys)


class Extract(Session):
    def test_f2_extracts_the_file_and_ctrl_f2_everything(self):
        guide = os.urandom(3000) + b"guide\n" * 500
        write(self.desk.path("src", "docs", "guide.txt"), guide)
        write(self.desk.path("src", "readme.txt"), b"read me\n" * 40)
        write(self.desk.path("src", "bin", "data.bin"), bytes(range(256)) * 20)
        archive = self.zip_r("a.zip", "src")
        self.desk.start(archive)
        self.desk.type("guide")  # speed search selects the entry
        self.desk.frame_keys("F2")
        self.desk.answer("Tarvo 1.8", "Return", shot="extract-question")
        out = self.desk.path("out")
        self.assertTrue(wait_until(lambda: os.path.exists(os.path.join(out, "guide.txt"))))
        self.assertTrue(wait_until(lambda: read(os.path.join(out, "guide.txt")) == guide))

        # The window may still be ending the first extraction: Ctrl+F2 until the mask dialog comes.
        self.desk.press_until(["ctrl+F2"], "Enter Information")
        self.desk.keys("Return")
        self.desk.answer("Tarvo 1.8", "Return", shot="extract-all-question")
        # Files appear whole (they are written beside and renamed into place).
        for name in ("src/docs/guide.txt", "src/readme.txt", "src/bin/data.bin"):
            self.assertTrue(wait_until(lambda: read(os.path.join(out, name)) == read(self.desk.path(name))), name)


    def test_an_entry_dragged_onto_another_program_lands_there_as_a_file(self):
        data = os.urandom(2000) + b"dragged out\n" * 100
        write(self.desk.path("top", "dragme.txt"), data)
        subprocess.run(["zip", "-q", "-j", self.desk.path("d.zip"), self.desk.path("top", "dragme.txt")], check=True)
        self.desk.start(self.desk.path("d.zip"))
        received = self.desk.path("received.txt")
        target = subprocess.Popen([DRAG_SOURCE, "--receive", received], env=self.desk.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, target)
        x, y, w, h = self.desk.geometry(self.desk.wait_window("drop target"))
        # From the archive tree's first item to the other program's window.
        start = self.desk.at(70, 112)
        self.desk.drag([start, (start[0] + 20, start[1] + 18), (300, 300), (x - 40, y - 40), (x + w // 3, y + h // 3),
                        (x + w // 2, y + h // 2)])
        self.assertTrue(wait_until(lambda: os.path.exists(received)))
        paths = read(received).decode().split()
        self.assertEqual(len(paths), 1, paths)
        self.assertEqual(os.path.basename(paths[0]), "dragme.txt")
        self.assertFalse(paths[0].startswith(self.desk.work))  # a private folder, not the user's
        self.assertEqual(read(paths[0]), data)
        self.assertEqual(os.stat(os.path.dirname(paths[0])).st_mode & 0o077, 0)


class Add(Session):
    target = "data"

    def test_a_directory_goes_in_recursively_with_full_paths_and_moves(self):
        write(self.desk.path("src", "readme.txt"), b"read me\n")
        archive = self.zip_r("a.zip", "src")
        files = {"data/a.txt": b"alpha\n" * 100, "data/sub/b.txt": b"beta\n", "data/sub/deeper/c.bin": os.urandom(4096)}
        for name, data in files.items():
            write(self.desk.path(name), data)
        self.desk.start(archive)
        self.open_menu("Right", "Right", "a")  # Zip File > Add / Move, on the directory tree's directory
        # Recurse (which checks and locks full paths), Move, Ok. A letter clicks its button a moment
        # later, in the order pressed: Ok by its letter comes after the other two, Return might not.
        self.desk.answer("Add Directory", "alt+r", "alt+m", "alt+o", shot="add-directory")
        stored = "data"  # a folder with its subfolders is stored from its own name on
        # Every folder walked has its entry, with its mode and time.
        folders = [stored + "/", stored + "/sub/", stored + "/sub/deeper/"]
        expected = sorted(["src/", "src/readme.txt"] + folders + [stored + name[len("data"):] for name in files])
        self.assertTrue(wait_until(lambda: self.desk.names(archive) == expected), self.desk.names(archive))
        self.assertEqual(self.desk.unzip_test(archive).returncode, 0)
        with zipfile.ZipFile(archive) as z:
            for name, data in files.items():
                self.assertEqual(z.read(stored + name[len("data"):]), data)
        self.assertTrue(wait_until(lambda: not os.path.exists(self.desk.path("data", "a.txt"))))
        self.assertTrue(os.path.isdir(self.desk.path("data", "sub", "deeper")))

    def test_a_file_dropped_from_another_program_is_added(self):
        write(self.desk.path("src", "readme.txt"), b"read me\n")
        archive = self.zip_r("a.zip", "src")
        dropped = self.desk.path("dropped.txt")
        write(dropped, b"dropped from outside\n")
        self.desk.start(archive)
        source = subprocess.Popen([DRAG_SOURCE, dropped], env=self.desk.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(stop, source)
        x, y, w, h = self.desk.geometry(self.desk.wait_window("drag source"))
        d = self.desk
        # From the other program's window onto the archive tree.
        tree = d.at(240, 240)
        d.drag([(x + w // 2, y + h // 2), (x + w // 2 - 30, y + h // 2 - 20), (600, 450), (400, 300),
                (tree[0] + 10, tree[1] + 10), tree])
        d.answer("Add File To Zip", "alt+s", "alt+o", shot="add-file-drop")  # no full path, Ok
        self.assertTrue(wait_until(lambda: "dropped.txt" in d.names(archive)), d.names(archive))
        self.assertEqual(d.unzip_test(archive).returncode, 0)


class Remove(Session):
    def test_remove_by_wildcard_takes_exactly_the_matching_titles(self):
        names = ["report.txt", "my_report_1.txt", "other.txt", "a.tar.gz", "b.gz", "notes.txt~", "sub/report.log"]
        for name in names:
            write(self.desk.path("w", name), name.encode())
        subprocess.run(["zip", "-q", "-r", "-D", self.desk.path("w.zip"), "."], cwd=self.desk.path("w"), check=True)
        archive = self.desk.path("w.zip")
        self.desk.start(archive)
        self.open_menu("Right", "Right", "r", "b")  # Zip File > Remove > By wildcard
        self.desk.answer("Enter Information", shot="remove-wildcard")
        self.desk.type("*report*.txt;*.tar.gz")
        self.desk.keys("Return")
        self.desk.answer("Tarvo 1.8", "Return", shot="remove-wildcard-question")  # Yes: 3 entries
        left = sorted(["other.txt", "b.gz", "notes.txt~", "sub/report.log"])
        self.assertTrue(wait_until(lambda: self.desk.names(archive) == left), self.desk.names(archive))
        self.assertEqual(self.desk.unzip_test(archive).returncode, 0)


class Directories(Session):
    target = "doomed"

    def test_make_directory_then_remove_the_directory(self):
        write(self.desk.path("src", "readme.txt"), b"read me\n")
        write(self.desk.path("doomed", "old.txt"), b"old\n")
        archive = self.zip_r("a.zip", "src")
        self.desk.start(archive)
        self.open_menu("a", "m")  # Archive > Special > Make directory
        self.desk.answer("Enter Information", shot="make-directory")
        self.desk.type("a new folder")
        self.desk.keys("Return")
        self.assertTrue(wait_until(lambda: os.path.isdir(self.desk.path("doomed", "a new folder"))))

        self.open_menu("a", "r")  # Archive > Special > Remove directory
        self.desk.answer("Tarvo 1.8", "Return", shot="remove-directory")
        self.assertTrue(wait_until(lambda: not os.path.exists(self.desk.path("doomed"))))
        self.assertTrue(os.path.exists(self.desk.path("src", "readme.txt")))


if __name__ == "__main__":
    unittest.main()
