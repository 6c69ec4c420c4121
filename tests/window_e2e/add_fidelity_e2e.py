"""The desktop program's Add brings a Linux tree back whole, as tarvo-cli add
--symlinks --recurse does (tests/add/tree_fidelity.py holds the tree and the
checks): the tree's folder added with its subfolders and "Store symbolic links
as links", in one time zone, under a window manager, comes back from
tarvo-cli's extraction, unzip and bsdtar with the same names as bytes,
contents, modes, links and times in every zone; zipinfo shows the extended
timestamp field of every entry; an update from the desktop program in another
zone adds nothing.

    TARVO=build/bin/tarvo TARVO_CLI=build/bin/tarvo-cli python3 -m unittest add_fidelity_e2e
"""
import os
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "add"))
import tree_fidelity  # noqa: E402
from tarvo_desktop import Desktop, wait_until  # noqa: E402

PROGRAM = os.environ.get("TARVO", "tarvo")
CLI = os.path.abspath(os.environ.get("TARVO_CLI", "tarvo-cli"))
EMPTY_ARCHIVE = b"PK\x05\x06" + bytes(18)


def entries(archive):
    with zipfile.ZipFile(archive) as z:
        return len(z.infolist())


class DesktopAdd(unittest.TestCase):
    def test_the_tree_added_from_the_desktop_comes_back_identical(self):
        os.umask(0o022)
        desk = Desktop(PROGRAM, {"DefAddDir": "{work}/proj/tree", "StoreLinks": "0"}, window_manager=True,
                       zone="America/New_York")
        self.addCleanup(desk.close)
        proj = desk.path("proj")
        os.makedirs(proj)
        tree_fidelity.make_tree(proj)
        archive = desk.path("tree.zip")
        with open(archive, "wb") as f:
            f.write(EMPTY_ARCHIVE)

        desk.start(archive)
        # Zip File > Add / Move on the directory tree's folder: with its
        # subfolders (which stores paths) and links stored as links.
        desk.frame_keys("alt+a", "Right", "Right", "a")
        # Ok by its letter: the letters click their boxes a moment later, in the order pressed.
        desk.answer("Add Directory", "alt+r", "alt+l", "alt+o", shot="add-directory-links")
        self.assertTrue(wait_until(lambda: entries(archive) == len(tree_fidelity.TREE)))

        failures = []

        def expect(label, cond, detail=""):
            if not cond:
                failures.append(f"{label}: {detail}")

        tree_fidelity.check_timestamp_fields(archive, desk.root, expect)
        tree_fidelity.check_extractions(archive, proj, CLI, desk.root, expect)
        self.assertEqual(failures, [])
        if desk.shots:
            desk.screenshot("tree-with-links")

        # In another zone the desktop program's update finds nothing newer.
        with open(archive, "rb") as f:
            before = f.read()
        desk.stop()
        desk.env["TZ"] = "Asia/Tokyo"
        desk.start(archive)
        desk.frame_keys("alt+a", "Right", "Right", "a")
        desk.answer("Add Directory", "alt+r", "alt+o")
        desk.answer("Dromik Ver 1.2", "Return", shot="update-nothing-to-do")
        with open(archive, "rb") as f:
            self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
