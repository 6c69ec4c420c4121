"""The archive window's views and long work in the real program under Xvfb
with a window manager, driven from the keyboard: the details view chosen from
the View menu, the filter field, the question of Remove by wildcard, and a
cancelled extraction; results checked on disk, with Python's zipfile and
unzip -t. Every step waits for a state, none for a fixed time.

    TARVO=build/bin/tarvo python3 -m unittest archive_views_e2e
"""
import os
import unittest
import zipfile

from tarvo_desktop import Desktop, read, wait_until

PROGRAM = os.environ.get("TARVO", "tarvo")


def make_zip(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)


class Session(unittest.TestCase):
    settings = {}

    def setUp(self):
        self.desk = Desktop(PROGRAM, {"DefAddDir": "{work}/out", **self.settings}, window_manager=True)
        self.addCleanup(self.desk.close)
        os.makedirs(self.desk.path("out"))

    def ini(self):
        with open(self.desk.ini) as f:
            return f.read()

    def extract_selected(self, name):
        """F2 on the selected file, Yes in the question; waits for the file."""
        self.desk.frame_keys("F2")
        self.desk.answer("Tarvo 1.8", "Return")
        target = self.desk.path("out", name)
        self.assertTrue(wait_until(lambda: os.path.exists(target)), name)
        return target


class Views(Session):
    def test_the_details_view_is_chosen_from_the_view_menu_and_its_row_extracted(self):
        members = {"docs/guide.txt": os.urandom(1500) + b"guide\n" * 300, "src/main.c": b"int main;\n" * 50}
        archive = self.desk.path("a.zip")
        make_zip(archive, members)
        self.desk.start(archive)
        self.desk.frame_keys("alt+v", "d")  # View > Details
        self.assertTrue(wait_until(lambda: "ArchiveView=1" in self.ini()), self.ini())
        self.desk.type("main")  # the speed search chooses the row
        target = self.extract_selected("main.c")
        self.assertTrue(wait_until(lambda: read(target) == members["src/main.c"]))
        self.assertFalse(os.path.exists(self.desk.path("out", "guide.txt")))

    def test_the_filter_hides_names_from_the_speed_search(self):
        members = {"alpha.txt": b"alpha\n" * 100, "apple.c": b"apple\n" * 100, "avocado.c": b"avocado\n"}
        archive = self.desk.path("f.zip")
        make_zip(archive, members)
        self.desk.start(archive)
        self.desk.frame_keys("ctrl+f")  # to the filter field
        self.desk.type("*.c")
        self.desk.keys("shift+Tab")  # back to the speed search, which stands before it
        self.desk.type("a")  # alpha.txt comes first, but the filter hides it
        target = self.extract_selected("apple.c")
        self.assertTrue(wait_until(lambda: read(target) == members["apple.c"]))
        self.assertFalse(os.path.exists(self.desk.path("out", "alpha.txt")))


class RemoveByWildcard(Session):
    def test_no_to_the_question_keeps_every_entry(self):
        members = {"a.bak": b"a", "b.bak": b"b", "keep.txt": b"keep"}
        archive = self.desk.path("w.zip")
        make_zip(archive, members)
        before = read(archive)
        self.desk.start(archive)
        self.desk.frame_keys("alt+a", "Right", "Right", "r", "b")  # Zip File > Remove > By wildcard
        self.desk.answer("Enter Information")
        self.desk.type("*.bak")
        self.desk.keys("Return")
        self.desk.answer("Tarvo 1.8", "n", shot="remove-wildcard-no")  # "Permanently remove 2 entries ..."
        # Asked again, Yes this time: the question came once and only No kept the archive.
        self.desk.frame_keys("alt+a", "Right", "Right", "r", "b")
        self.desk.answer("Enter Information")
        self.assertEqual(read(archive), before)
        self.desk.type("*.bak")
        self.desk.keys("Return")
        self.desk.answer("Tarvo 1.8", "y")
        self.assertTrue(wait_until(lambda: self.desk.names(archive) == ["keep.txt"]), self.desk.names(archive))
        self.assertEqual(self.desk.unzip_test(archive).returncode, 0)


class CancelledExtraction(Session):
    # The overwrite question comes at a file that is there already.
    settings = {"Extract_Overwrite": "2"}

    def test_a_cancelled_extraction_leaves_every_file_it_did_whole(self):
        members = {"data/f%02d.bin" % i: os.urandom(150000) for i in range(12)}
        archive = self.desk.path("big.zip")
        make_zip(archive, members)
        os.makedirs(self.desk.path("out", "data"))
        there = self.desk.path("out", "data", "f07.bin")
        with open(there, "wb") as f:
            f.write(b"the file that was there")
        self.desk.start(archive)
        self.desk.frame_keys("ctrl+F2")  # Extract All
        self.desk.answer("Enter Information", "Return")
        self.desk.answer("Tarvo 1.8", "Return")
        self.desk.answer("Dromik Ver 1.2", "Escape", shot="overwrite-cancel")  # Cancel in "Replace file"
        done = ["data/f%02d.bin" % i for i in range(7)]
        self.assertTrue(wait_until(lambda: all(os.path.exists(self.desk.path("out", n)) for n in done)))
        # Back to idle: a second command is taken (the test of the archive, whose verdict box comes).
        self.desk.frame_keys("ctrl+t")
        self.desk.answer("Tarvo 1.8", "Return")
        for name in done:
            self.assertEqual(read(self.desk.path("out", name)), members[name], name)
        self.assertEqual(read(there), b"the file that was there")
        left = sorted(os.listdir(self.desk.path("out", "data")))
        self.assertEqual(left, ["f%02d.bin" % i for i in range(8)])  # no later file, nothing half made


if __name__ == "__main__":
    unittest.main()
