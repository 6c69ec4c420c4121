"""The real desktop program on a private X display, driven as a user would:
keys and mouse through xdotool, results read from the disk.

Each session has its own Xvfb (display chosen by -displayfd), its own
XDG_RUNTIME_DIR, HOME and TARVO_INI, so sessions never share a running
instance. Set TARVO_SHOTS=DIR to keep a screenshot of every window waited for.
"""
import os
import shutil
import subprocess
import tempfile
import time
import zipfile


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


def start_window_manager(env, folder):
    """openbox on the session's display, once it manages windows."""
    ready = os.path.join(folder, "window-manager-ready")
    wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + ready], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: os.path.exists(ready) or wm.poll() is not None, 30) or wm.poll() is not None:
        raise RuntimeError("openbox did not start")
    return wm


class Desktop:
    def __init__(self, program, settings=None, drives=None, window_manager=False, zone=None):
        self.program = program
        self.root = tempfile.mkdtemp(prefix="tarvo-e2e-")
        self.home = os.path.join(self.root, "home")
        self.work = os.path.join(self.home, "work")
        runtime = os.path.join(self.root, "runtime")
        # The program's temporary folders (those of drags out, say) go with the session.
        temp = os.path.join(self.root, "tmp")
        for d in (self.home, self.work, runtime, temp):
            os.makedirs(d)
        os.chmod(runtime, 0o700)
        # "{work}" in a value stands for the session's work folder.
        # The frame at the screen's top left, where the tests' screen coordinates
        # expect it (a first start would centre it).
        values = {"TestAfter": "0", "MultiTask": "1", "DefAddDir": "{work}",
                  "MainX": "0", "MainY": "0", "MainWidth": "700", "MainHeight": "500"}
        values.update(settings or {})
        lines = ["[Tarvo10]"] + ["%s=%s" % (k, v.replace("{work}", self.work)) for k, v in values.items()]
        # Diskette drives, {"A": "{work}/disk%03d.img"}: an image set the program formats and spans onto.
        if drives:
            lines += ["[Drives]"] + ["%s=%s" % (k, v.replace("{work}", self.work)) for k, v in drives.items()]
        self.ini = os.path.join(self.root, "tarvo.ini")
        with open(self.ini, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.xvfb, display = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=self.home,
                        TARVO_INI=self.ini, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", TMPDIR=temp)
        self.env.pop("WAYLAND_DISPLAY", None)
        if zone:
            self.env["TZ"] = zone
        # With a window manager windows have frames, and the focus goes where a user's would.
        self.wm = start_window_manager(self.env, self.root) if window_manager else None
        self.app = None
        self.frame = None
        self.shots = os.environ.get("TARVO_SHOTS")

    def close(self):
        for p in (self.app, self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def run(self, argv, cwd=None):
        return subprocess.run(argv, cwd=cwd or self.work, env=self.env, check=True, capture_output=True, text=True).stdout

    def stop(self):
        """Ends the program (as a logout would) and waits until it is gone."""
        if self.app and self.app.poll() is None:
            self.app.terminate()
            self.app.wait(10)
        # A new program may be given the same window ids.
        self.app = None
        self.frame = None

    def start(self, *args):
        self.app = subprocess.Popen([self.program, *args], cwd=self.work, env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.frame = self.wait_window(r"Tarvo 1\.8")
        return self.frame

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.split()

    def wait_window(self, name, timeout=20, shot=None):
        """The id of a visible window whose whole title is `name` (other than the
        frame, whose title the program's boxes share), once it is there."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            ids = [i for i in self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name) if i != self.frame]
            if ids:
                time.sleep(0.3)  # let it draw
                self.xdotool("windowfocus", "--sync", ids[-1])
                if shot and self.shots:
                    self.screenshot(shot)
                return ids[-1]
            if self.app and self.app.poll() is not None:
                raise RuntimeError("the program ended (%s)" % self.app.returncode)
            time.sleep(0.1)
        raise TimeoutError("no window " + name)

    def screenshot(self, name):
        os.makedirs(self.shots, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")], env=self.env, check=False)

    def keys(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.15)

    def frame_keys(self, *keys):
        """Keys for the frame: without a window manager the focus does not come
        back to it by itself when a dialog closes."""
        self.xdotool("windowfocus", "--sync", self.frame)
        time.sleep(0.2)
        self.keys(*keys)

    def drag(self, points):
        """Holds the left button down along `points` (x, y), the first press to the last release."""
        self.xdotool("mousemove", "--sync", str(points[0][0]), str(points[0][1]))
        self.xdotool("mousedown", "1")
        for x, y in points[1:]:
            time.sleep(0.15)
            self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.3)
        self.xdotool("mouseup", "1")

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)
        time.sleep(0.2)

    def answer(self, title, *keys, shot=None):
        """Waits for a dialog or box titled `title` and presses `keys` in it."""
        self.wait_window("".join("\\" + c if c in ".[]()*+?^$|\\" else c for c in title), shot=shot)
        self.keys(*keys)

    def names(self, archive):
        with zipfile.ZipFile(archive) as z:
            return sorted(z.namelist())

    def unzip_test(self, archive):
        return subprocess.run(["unzip", "-t", archive], capture_output=True, text=True)


def wait_until(condition, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            if condition():
                return True
        except (OSError, zipfile.BadZipFile):
            pass
        time.sleep(0.1)
    return False
