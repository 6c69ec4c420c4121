"""The frame and the archive window as a user meets them, in the real program
under Xvfb with a window manager: the keys the menus show from the widgets
that hold the focus, Esc and the window manager's close on the viewers, the
overwrite question's answers for every file, the File menu's Extract to...
and its archives opened last, and an associated program that fails.

    TARVO=build/bin/tarvo python3 -m unittest desktop_e2e
"""
import configparser
import os
import subprocess
import unittest

from tarvo_desktop import Desktop, read, wait_until, write

PROGRAM = os.environ.get("TARVO", "tarvo")

# The archive tree's first item, as a point of the frame without its toolbar.
FIRST_ITEM = (70, 112)


class Session(unittest.TestCase):
    settings = {}
    files = {}

    def setUp(self):
        values = {"DefAddDir": "{work}/out"}
        values.update(self.settings)
        self.desk = Desktop(PROGRAM, values, self.files)
        self.addCleanup(self.desk.close)
        os.makedirs(self.desk.path("out"), exist_ok=True)

    def archive(self, name, members):
        """An archive made by zip of `members` (name -> bytes), stored flat in the order given."""
        folder = self.desk.path("in-" + name)
        for member, data in members.items():
            write(os.path.join(folder, member), data)
        subprocess.run(["zip", "-q", "-r", self.desk.path(name), *members], cwd=folder, check=True)
        return self.desk.path(name)

    def select_first_entry(self):
        """A click on the archive tree's first item: the tree has the focus."""
        self.desk.wait_active(self.desk.frame)
        self.desk.click(*FIRST_ITEM)


class Keys(Session):
    def test_f4_and_ctrl_f2_work_with_the_archive_tree_focused(self):
        archive = self.archive("k.zip", {"a.txt": b"alpha\n", "b.txt": b"beta\n"})
        self.desk.start(archive)
        self.select_first_entry()
        viewer = self.desk.press_until(["F4"], "Viewer [a.txt]")
        self.desk.keys("Escape")
        self.desk.wait_gone(viewer)
        # Back in the tree, which kept the focus: Ctrl+F2 is Extract > All, not the frame's New archive.
        self.desk.press_until(["ctrl+F2"], "Enter Information")
        self.desk.keys("Escape")

    def test_ctrl_z_reaches_the_comment_command_from_the_speed_search(self):
        archive = self.archive("z.zip", {"a.txt": b"alpha\n"})
        self.desk.start(archive)
        # What the speed search could undo: the text just typed into it.
        self.desk.type("a")
        editor = self.desk.press_until(["ctrl+z"], "Edit Zip File Comment")
        self.desk.keys("Escape")
        self.desk.wait_gone(editor)

    def test_alt_w_opens_the_window_menu(self):
        archive = self.archive("w.zip", {"a.txt": b"alpha\n"})
        self.desk.start(archive)
        places = {}
        for key in ("alt+a", "alt+w", "alt+h"):
            menu = self.desk.open_menu(key)
            places[key] = self.desk.geometry(menu)[0]
            self.desk.keys("Escape", "Escape")
            self.desk.wait_gone(menu)
        # The Window menu drops down between the archive's menus and Help.
        self.assertLess(places["alt+a"], places["alt+w"])
        self.assertLess(places["alt+w"], places["alt+h"])


class Viewers(Session):
    def test_the_ansi_viewer_goes_with_esc_and_with_the_window_managers_close(self):
        picture = b"\x1b[1;31mA picture line\x1b[0m\r\n" * 2000
        archive = self.archive("v.zip", {"art.ans": picture, "b.txt": b"beta\n"})
        self.desk.start(archive)
        self.select_first_entry()
        # Esc while it plays, then the window manager's close (Alt+F4 of openbox) while it plays.
        for close in ("Escape", "alt+F4"):
            viewer = self.desk.press_until(["F8"], "ANSI Graphics viewer")
            self.desk.keys(close)
            self.desk.wait_gone(viewer)
        # The window is idle again: its next command runs.
        self.desk.press_until(["F4"], "Viewer [art.ans]")

    def test_the_help_window_goes_with_esc(self):
        self.desk.start()
        help_window = self.desk.press_until(["F1"], "Tarvo 1.8 Help")
        self.desk.keys("Escape")
        self.desk.wait_gone(help_window)


class Overwrite(Session):
    settings = {"Extract_Overwrite": "2"}

    def test_yes_to_all_replaces_every_file_after_one_question(self):
        members = {"one.txt": b"new one\n", "two.txt": b"new two\n", "three.txt": b"new three\n"}
        archive = self.archive("o.zip", members)
        for name in members:
            write(self.desk.path("out", name), b"old\n")
        self.desk.start(archive)
        self.desk.press_until(["ctrl+F2"], "Enter Information")
        self.desk.keys("Return")
        self.desk.answer("Tarvo 1.8", "Return")  # Extract all files To ... ?
        # The engine's own question, under the engine's caption.
        question = self.desk.wait_window("Dromik Ver 1.2", shot="overwrite-question")
        self.desk.keys("a")  # Yes to all
        for name, data in members.items():
            self.assertTrue(wait_until(lambda: read(self.desk.path("out", name)) == data), name)
        self.desk.wait_gone(question)


class FileMenu(Session):
    settings = {"OpenFolderAfter": "0"}

    def test_extract_to_a_folder_from_the_dialog_then_open_it(self):
        archive = self.archive("e.zip", {"docs/guide.txt": b"guide\n" * 100, "readme.txt": b"read me\n"})
        opened = self.desk.path("opened-with")
        self.desk.fake_program("xdg-open", "printf '%s\\n' \"$@\" > '" + opened + "'")
        chosen = self.desk.path("chosen folder")
        os.makedirs(chosen)
        self.desk.start(archive)
        self.desk.menu("alt+f", "e")  # File > Extract to...
        self.desk.wait_window("Extract to", shot="extract-to")
        self.desk.keys("ctrl+a")
        self.desk.type(chosen)
        self.desk.keys("Return")
        self.desk.answer("Enter Information", "Return")
        self.desk.answer("Tarvo 1.8", "Return")  # Extract all files To "chosen" ?
        self.desk.answer("Tarvo 1.8", "Return", shot="open-folder-question")  # Open it in the file manager ?
        self.assertTrue(wait_until(lambda: read(opened) == (chosen + "\n").encode()))
        self.assertEqual(read(os.path.join(chosen, "docs", "guide.txt")), b"guide\n" * 100)
        self.assertFalse(os.path.exists(self.desk.path("out", "readme.txt")))

    def test_the_archives_opened_last_are_kept_in_the_settings(self):
        first = self.archive("first.zip", {"a.txt": b"a"})
        second = self.archive("second.zip", {"b.txt": b"b"})
        self.desk.start(first)
        # A second start hands its archive to the running program.
        subprocess.run([PROGRAM, second], cwd=self.desk.work, env=self.desk.env, check=True, timeout=60)

        def recent():
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(self.desk.ini)
            return [ini["Recent"].get("File%d" % i, "") for i in (1, 2)] if ini.has_section("Recent") else []

        self.assertTrue(wait_until(lambda: recent() == [second, first]), recent())
        menu = self.desk.open_menu("alt+f")
        if self.desk.shots:
            self.desk.screenshot("file-menu-recent")
        self.desk.keys("Escape", "Escape")
        self.desk.wait_gone(menu)


class AssociatedProgram(Session):
    # A program that reports it could not open the file.
    files = {"win.ini": "[Extensions]\ntxt=cannot-open ^.txt\n"}

    def test_a_program_that_did_not_open_the_file_is_reported(self):
        archive = self.archive("p.zip", {"note.txt": b"note\n"})
        self.desk.fake_program("cannot-open", "exit 4")
        self.desk.start(archive)
        self.select_first_entry()
        box = self.desk.press_until(["F5"], "Tarvo 1.8 [Error]")
        if self.desk.shots:
            self.desk.screenshot("associated-failure")
        self.desk.keys("Return")
        self.desk.wait_gone(box)
        self.assertEqual(self.desk.visible("Tarvo 1.8"), [])  # no "is open in another program"


if __name__ == "__main__":
    unittest.main()
