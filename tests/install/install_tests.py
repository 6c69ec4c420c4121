#!/usr/bin/env python3
"""The installed program: `cmake --install` into a DESTDIR (Install) and the Debian
package that CPack makes (Package), each unpacked into a folder of its own and
checked there: the files this project installs for the desktop, the shared
libraries' versioned names and the search paths that find them, the desktop entry
and metainfo as the desktop's validators see them, and the installed programs
running from where they were put. Files other areas install beside these (manual
pages, companion programs) are left alone."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ARGS = None
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
LIBRARIES = ("libtarvo_winmsg", "libvelpack", "libvelunpack")
PRIVATE_LIBDIR = "usr/lib/tarvo"
DESKTOP = "usr/share/applications/org.tarvo.Tarvo.desktop"
METAINFO = "usr/share/metainfo/org.tarvo.Tarvo.metainfo.xml"
REQUIRED = (
    ["usr/bin/tarvo", "usr/bin/tarvo-cli", DESKTOP, METAINFO,
     "usr/share/icons/hicolor/scalable/apps/tarvo.svg",
     "usr/share/doc/tarvo/tarvo-help.html"]
    + [f"usr/share/icons/hicolor/{s}x{s}/apps/tarvo.png" for s in ICON_SIZES]
    + [f"{PRIVATE_LIBDIR}/{lib}.so.1" for lib in LIBRARIES])


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def dynamic_section(path):
    """The SONAME, RUNPATH and NEEDED entries of an ELF file."""
    out = run(["readelf", "-d", path]).stdout
    fields = {"SONAME": [], "RUNPATH": [], "RPATH": [], "NEEDED": []}
    for m in re.finditer(r"\((SONAME|RUNPATH|RPATH|NEEDED)\)\s+[^\[]*\[([^\]]*)\]", out):
        fields[m.group(1)].append(m.group(2))
    return fields


def clean_environment(root):
    """No library path of the build, no display: as a desktop starts a program."""
    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = os.path.join(root, "usr/bin") + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def desktop_groups(path):
    """The groups of a desktop entry file, each a dict of its keys."""
    groups, current = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                current = groups.setdefault(line.strip("[]"), {})
            else:
                key, _, value = line.partition("=")
                current[key.strip()] = value.strip()
    return groups


def exec_arguments(value, files):
    """An Exec value split into arguments as the desktop entry format says: the
    string escapes first, then quoting, then %F as one argument per file."""
    unescaped = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1))
                       if m.group(1) in "sntr\\" else m.group(0), value)
    args, current, quoted, i, started = [], "", False, 0, False
    while i < len(unescaped):
        c = unescaped[i]
        if quoted and c == "\\" and i + 1 < len(unescaped) and unescaped[i + 1] in '"`$\\':
            current += unescaped[i + 1]
            i += 2
            continue
        if c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                args.append(current)
            current, started = "", False
        else:
            current += c
            started = True
        i += 1
    if started:
        args.append(current)
    expanded = []
    for a in args:
        if a == "%F":
            expanded.extend(files)
        elif a == "%f":
            expanded.extend(files[:1])
        else:
            expanded.append(a.replace("%%", "%"))
    return expanded


class InstalledTree:
    """Checks shared by both ways of installing; `root` is the folder that stands for /."""
    root = None

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_every_file_this_project_installs_is_there(self):
        for relative in REQUIRED:
            with self.subTest(relative):
                self.assertTrue(os.path.exists(self.path(relative)), relative)

    def test_both_programs_have_manual_pages(self):
        for program in ("tarvo", "tarvo-cli"):
            page = self.path(f"usr/share/man/man1/{program}.1")
            self.assertTrue(os.path.exists(page) or os.path.exists(page + ".gz"), program)

    def test_libraries_carry_versioned_names_and_find_each_other(self):
        for lib in LIBRARIES:
            with self.subTest(lib):
                link = self.path(f"{PRIVATE_LIBDIR}/{lib}.so.1")
                self.assertTrue(os.path.islink(link))
                self.assertRegex(os.readlink(link), rf"^{lib}\.so\.1\.\d+\.\d+$")
                self.assertFalse(os.path.exists(self.path(f"{PRIVATE_LIBDIR}/{lib}.so")), "a development link")
                d = dynamic_section(link)
                self.assertEqual(d["SONAME"], [f"{lib}.so.1"])
                self.assertEqual(d["RUNPATH"], ["$ORIGIN"])
                self.assertEqual(d["RPATH"], [])
        # Every shared library here is found by name from beside the others.
        for name in os.listdir(self.path(PRIVATE_LIBDIR)):
            if re.match(r"^lib.*\.so\.\d+$", name):
                for needed in dynamic_section(self.path(f"{PRIVATE_LIBDIR}/{name}"))["NEEDED"]:
                    if needed.startswith(LIBRARIES):
                        self.assertTrue(os.path.exists(self.path(f"{PRIVATE_LIBDIR}/{needed}")), needed)

    def test_programs_find_their_libraries_through_runpath(self):
        for program in ("tarvo", "tarvo-cli"):
            with self.subTest(program):
                path = self.path(f"usr/bin/{program}")
                d = dynamic_section(path)
                self.assertEqual(d["RUNPATH"], ["$ORIGIN/../lib/tarvo"])
                self.assertTrue(any(n.startswith("libvelunpack.so.1") for n in d["NEEDED"]))
                ldd = run(["ldd", path], env=clean_environment(self.root)).stdout
                self.assertNotIn("not found", ldd)
                self.assertIn(os.path.join(self.root, "usr/bin/../lib/tarvo/libvelunpack.so.1"), ldd)

    def test_installed_programs_run(self):
        env = clean_environment(self.root)
        for program in ("tarvo-cli", "tarvo-sfx"):
            with self.subTest(program):
                result = run([self.path(f"usr/bin/{program}"), "--version"], env=env, timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, rf"^{program}\b.*1\.8")
        gui = run([self.path("usr/bin/tarvo"), "--help"], env=env, timeout=30)
        self.assertEqual(gui.returncode, 0, gui.stderr)
        self.assertTrue(gui.stdout.startswith("Usage: tarvo [ARCHIVE...]"), gui.stdout)

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        for command in (["desktop-file-validate", self.path(DESKTOP)],
                        ["appstreamcli", "validate", "--no-net", self.path(METAINFO)]):
            with self.subTest(command[0]):
                result = run(command)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        entry = desktop_groups(self.path(DESKTOP))["Desktop Entry"]
        self.assertEqual(entry["Exec"], "tarvo %F")
        self.assertIn("application/zip", entry["MimeType"].split(";"))
        # The icon it names is installed in every size, and the metainfo names this entry.
        for size in ICON_SIZES:
            self.assertTrue(os.path.exists(self.path(f"usr/share/icons/hicolor/{size}x{size}/apps/{entry['Icon']}.png")))
        with open(self.path(METAINFO), encoding="utf-8") as f:
            self.assertIn(f'<launchable type="desktop-id">{os.path.basename(DESKTOP)}</launchable>', f.read())

    def test_extract_here_unpacks_archives_beside_themselves(self):
        groups = desktop_groups(self.path(DESKTOP))
        self.assertEqual(groups["Desktop Entry"]["Actions"].rstrip(";"), "extract-here")
        action = groups["Desktop Action extract-here"]
        self.assertEqual(action["Name"], "Extract here")
        with tempfile.TemporaryDirectory() as work:
            # Blanks, quotes and a dollar sign in the folder: they reach tarvo-cli as they are.
            folder = os.path.join(work, 'my "zips" $HOME')
            os.makedirs(folder)
            archives = []
            for name, member in (("one.zip", "docs/a.txt"), ("two.zip", "b.txt")):
                archives.append(os.path.join(folder, name))
                with zipfile.ZipFile(archives[-1], "w", zipfile.ZIP_DEFLATED) as z:
                    z.writestr(member, f"inside {name}\n")
            result = run(exec_arguments(action["Exec"], archives), env=clean_environment(self.root), timeout=60,
                         cwd=work)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "docs/a.txt")) as f:
                self.assertEqual(f.read(), "inside one.zip\n")
            with open(os.path.join(folder, "b.txt")) as f:
                self.assertEqual(f.read(), "inside two.zip\n")
            self.assertEqual(sorted(os.listdir(work)), [os.path.basename(folder)])


class Install(InstalledTree, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvo-install-")
        cls.root = os.path.join(cls.work, "root")
        env = dict(os.environ, DESTDIR=cls.root)
        result = run([ARGS.cmake, "--install", ARGS.build, "--prefix", "/usr"], env=env)
        if result.returncode != 0:
            raise AssertionError(result.stdout + result.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)


class Package(InstalledTree, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvo-package-")
        result = run([ARGS.cpack, "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                      "-B", cls.work], cwd=ARGS.build)
        if result.returncode != 0:
            raise AssertionError(result.stdout + result.stderr)
        debs = [f for f in os.listdir(cls.work) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"packages made: {debs}")
        cls.deb = os.path.join(cls.work, debs[0])
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_control_names_the_package_and_what_it_needs(self):
        self.assertEqual(self.field("Package"), "tarvo")
        self.assertEqual(self.field("Version"), "1.8")
        self.assertEqual(self.field("Architecture"), run(["dpkg", "--print-architecture"]).stdout.strip())
        depends = [d.strip().split(" ")[0] for d in re.split(r"[,|]", self.field("Depends"))]
        # Computed from the programs, and what Qt loads without linking it.
        for package in ("libc6", "libstdc++6", "libqt6widgets6", "libqt6network6", "qt6-qpa-plugins", "qt6-wayland"):
            self.assertIn(package, depends)
        self.assertFalse([d for d in depends if "velpack" in d or "velunpack" in d or "tarvo" in d], depends)

    def test_everything_lives_below_usr(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        paths = [line.split()[5] for line in listing]
        self.assertTrue(paths)
        self.assertEqual([p for p in paths if not (p == "./" or p.startswith("./usr/"))], [])

    def test_apt_would_install_it_here(self):
        # What it depends on exists in the system's package set (and is installed here).
        result = run(["apt-get", "install", "--simulate", "--no-install-recommends", self.deb])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"(?m)^Inst tarvo ")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake")
    parser.add_argument("--cpack")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
