"""The real desktop program on a private X display with a window manager,
driven as a user would: keys and mouse through xdotool, results read from the
disk.

Each session has its own Xvfb (display chosen by -displayfd), its own openbox,
XDG_RUNTIME_DIR, HOME and TARVO_INI, so sessions never share a running
instance. Every step waits for a state (a window shown, active or gone, a
menu open, a file written), never for a fixed time, so that the tests hold on
a loaded machine. Set TARVO_SHOTS=DIR to keep a screenshot of every window
waited for.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import zipfile

# How long a state may take to come on a busy machine.
PATIENCE = 60


def start_xvfb():
    """A private X server on a display it picks itself: (process, ":N")."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def write(path, data):
    """Writes a file of the session, making its folders."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_until(condition, timeout=PATIENCE):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            if condition():
                return True
        except (OSError, zipfile.BadZipFile):
            pass
        time.sleep(0.05)
    return False


class Desktop:
    def __init__(self, program, settings=None, drives=None, window_manager=True, zone=None, files=None):
        """`drives`: diskette drives, {"A": "{work}/disk%03d.img"}, an image set the program formats and
        spans onto; `zone`: the TZ of the program; `files`: files beside the INI file (win.ini, say),
        name -> text. Every session has a window manager (`window_manager` is kept for the callers
        that ask for one)."""
        self.program = program
        self.root = tempfile.mkdtemp(prefix="tarvo-e2e-")
        self.home = os.path.join(self.root, "home")
        self.work = os.path.join(self.home, "work")
        self.bin = os.path.join(self.root, "bin")
        runtime = os.path.join(self.root, "runtime")
        # The program's temporary folders (those of drags out, say) go with the session.
        temp = os.path.join(self.root, "tmp")
        for d in (self.home, self.work, runtime, temp, self.bin):
            os.makedirs(d)
        os.chmod(runtime, 0o700)
        # "{work}" in a value stands for the session's work folder.
        # The frame at the screen's top left, where the tests' points are counted from, without its
        # toolbar unless a test asks for it: the points are those of the archive window below the menus.
        values = {"TestAfter": "0", "MultiTask": "1", "DefAddDir": "{work}",
                  "MainX": "0", "MainY": "0", "MainWidth": "700", "MainHeight": "500", "Toolbar": "0"}
        values.update(settings or {})
        lines = ["[Tarvo10]"] + ["%s=%s" % (k, v.replace("{work}", self.work)) for k, v in values.items()]
        if drives:
            lines += ["[Drives]"] + ["%s=%s" % (k, v.replace("{work}", self.work)) for k, v in drives.items()]
        self.ini = os.path.join(self.root, "tarvo.ini")
        # The program's standard error: where a sanitizer build reports.
        self.errors = os.path.join(self.root, "tarvo.stderr")
        with open(self.ini, "w") as f:
            f.write("\n".join(lines) + "\n")
        for name, text in (files or {}).items():
            with open(os.path.join(self.root, name), "w") as f:
                f.write(text.replace("{work}", self.work))
        self.xvfb, display = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=self.home,
                        TARVO_INI=self.ini, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", TMPDIR=temp,
                        PATH=self.bin + os.pathsep + os.environ.get("PATH", ""))
        for name in ("WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_STYLE_OVERRIDE", "SESSION_MANAGER"):
            self.env.pop(name, None)
        if zone:
            self.env["TZ"] = zone
        # A sanitizer build of the program: what the desktop's libraries keep until the end is no leak of ours.
        self.env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        self.app = None
        self.frame = None
        self.wm = None
        self.shots = os.environ.get("TARVO_SHOTS")
        self.start_window_manager()

    def start_window_manager(self):
        """openbox gives the focus to the window that comes up and back when it goes, as a desktop does."""
        ready = os.path.join(self.root, "wm-ready")
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + ready], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(ready) or self.wm.poll() is not None) or self.wm.poll() is not None:
            raise RuntimeError("openbox did not start")

    def close(self):
        """Ends the session; what a sanitizer reported in the program fails the test."""
        for p in (self.app, self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        report = ""
        if os.path.exists(self.errors):
            with open(self.errors, errors="replace") as f:
                report = f.read()
        shutil.rmtree(self.root, ignore_errors=True)
        if re.search(r"ERROR: (Address|Leak)Sanitizer|runtime error:", report):
            raise AssertionError("the program's sanitizer report:\n" + report[-6000:])

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def run(self, argv, cwd=None):
        return subprocess.run(argv, cwd=cwd or self.work, env=self.env, check=True, capture_output=True, text=True).stdout

    def fake_program(self, name, script):
        """A program of the session's own on its PATH (the desktop's opener, say): a shell script."""
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + script + "\n")
        os.chmod(path, 0o755)
        return path

    def stop(self):
        """Ends the program (as a logout would) and waits until it is gone."""
        if self.app and self.app.poll() is None:
            self.app.terminate()
            self.app.wait(10)
        # A new program may be given the same window ids.
        self.app = None
        self.frame = None

    def start(self, *args):
        """Starts the program and waits until its frame is up and, when it is given archives on
        this computer's disk, until the last of them is open in an archive window."""
        with open(self.errors, "ab") as errors:
            self.app = subprocess.Popen([self.program, *args], cwd=self.work, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=errors)
        self.frame = self.wait_window(r"Tarvo 1\.8")
        if args and all(os.path.isfile(os.path.join(self.work, a)) for a in args):
            self.wait_archive_window()
        return self.frame

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.split()

    def visible(self, name):
        """The visible windows whose whole title matches the pattern `name`, the frame aside."""
        ids = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name)
        return [i for i in ids if i != self.frame]

    def wait_window(self, name, timeout=PATIENCE, shot=None):
        """The id of a visible window whose whole title matches the pattern `name` (other than the
        frame, whose title the program's boxes share), once it is there and has the focus."""
        found = []

        def shown():
            if self.app and self.app.poll() is not None:
                raise RuntimeError("the program ended (%s)" % self.app.returncode)
            ids = self.visible(name)
            if ids:
                found[:] = [ids[-1]]
            return bool(ids)

        if not wait_until(shown, timeout):
            if self.shots:
                self.screenshot("no-window-" + re.sub(r"\W+", "-", name))
            raise TimeoutError("no window " + name)
        self.wait_active(found[0])
        if shot and self.shots:
            self.screenshot(shot)
        return found[0]

    def wait_gone(self, window, timeout=PATIENCE):
        if not wait_until(lambda: window not in self.xdotool("search", "--onlyvisible", "--name", "."), timeout):
            raise TimeoutError("window %s stays" % window)

    def wait_active(self, window, timeout=PATIENCE):
        """Waits until `window` has the keyboard (the window manager gives it to a new window)."""
        def active():
            # The window manager names the window active, and the X server gives it the keys.
            if self.xdotool("getactivewindow") == [window] and self.xdotool("getwindowfocus") == [window]:
                return True
            self.xdotool("windowactivate", window)
            return False

        if not wait_until(active, timeout):
            raise TimeoutError("window %s never got the focus" % window)

    def screenshot(self, name):
        os.makedirs(self.shots, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")], env=self.env, check=False)

    def keys(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)

    def frame_keys(self, *keys):
        """Keys for the frame, once it has the focus back."""
        self.wait_active(self.frame)
        self.keys(*keys)

    def popup(self):
        """The id of the menu open now, if any: a window of the program named with the program's
        name alone (a name the search by name does not see)."""
        for i in reversed(self.xdotool("search", "--onlyvisible", "--class", "tarvo")):
            if self.xdotool("getwindowname", i) == ["Tarvo"]:
                return i
        return None

    def open_menu(self, key):
        """Opens a menu of the frame with its Alt key; the id of the menu's window."""
        self.frame_keys(key)
        if not wait_until(self.popup):
            raise TimeoutError("no menu opened with " + key)
        return self.popup()

    def menu(self, key, *keys):
        """Opens a menu with its Alt key and goes on in it with `keys`."""
        self.open_menu(key)
        self.keys(*keys)

    def wait_archive_window(self):
        """An archive window is open and active once its Archive menu opens."""
        def archive_menu():
            self.frame_keys("alt+a")
            if not wait_until(self.popup, 3):
                return False
            # The first Esc closes the menu, the second leaves the menu bar for the speed search.
            self.keys("Escape", "Escape")
            return wait_until(lambda: self.popup() is None)

        if not wait_until(archive_menu):
            raise TimeoutError("no archive window opened")

    def press_until(self, keys, title, timeout=PATIENCE):
        # `title` is the window's title itself, not a pattern.
        """Presses `keys` in the frame until the window `title` comes: a command the window turns
        away while it still ends the one before (a beep) is simply asked for again. The keys
        never reach the frame once that window is up: it is modal."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.frame_keys(*keys)
            try:
                return self.wait_window(re.escape(title), timeout=3)
            except TimeoutError:
                continue
        raise TimeoutError("no window " + title)

    def geometry(self, window):
        """(x, y, width, height) of a window's inside on the screen (xwininfo's; xdotool counts the
        window manager's frame twice)."""
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        field = lambda name: int(re.search(name + r":\s*(-?\d+)", out).group(1))
        return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")

    def at(self, x, y):
        """A point of the frame's inside, as a point of the screen."""
        fx, fy, _, _ = self.geometry(self.frame)
        return fx + x, fy + y

    def click(self, x, y, button="1", repeat=1):
        """Clicks at a point of the frame's inside."""
        sx, sy = self.at(x, y)
        self.xdotool("mousemove", "--sync", str(sx), str(sy))
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", button)

    def drag(self, points):
        """Holds the left button down along `points` (screen x, y), the first press to the last
        release. The moves are paced: a drag begins only once the pointer has moved far enough,
        and the program under it must see each move."""
        self.xdotool("mousemove", "--sync", str(points[0][0]), str(points[0][1]))
        self.xdotool("mousedown", "1")
        for x, y in points[1:]:
            self.xdotool("sleep", "0.15", "mousemove", "--sync", str(x), str(y))
        self.xdotool("sleep", "0.3", "mouseup", "1")

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def answer(self, title, *keys, shot=None):
        """Waits for a dialog or box titled `title` (the title itself) and presses `keys` in it."""
        self.wait_window(re.escape(title), shot=shot)
        self.keys(*keys)

    def names(self, archive):
        with zipfile.ZipFile(archive) as z:
            return sorted(z.namelist())

    def unzip_test(self, archive):
        return subprocess.run(["unzip", "-t", archive], capture_output=True, text=True)
