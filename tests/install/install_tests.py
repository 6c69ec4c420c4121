#!/usr/bin/env python3
"""The installed program: `cmake --install` into a DESTDIR (Install) and the Debian
packages that CPack makes (Package), unpacked into a folder and checked there:
the files each package carries, the shared libraries' versioned names and the
search paths that find them, the manual pages, the desktop entry and metainfo as
the desktop's validators see them, the installed programs running from where they
were put, and the packages' fields and dependencies (nothing of Qt for tarvo-cli).
--gui OFF: the build has no desktop program, and tarvo-cli is the only package."""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile



def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--gui", choices=("ON", "OFF"), required=True)
    parser.add_argument("--private-libdir", required=True, help="below the prefix, as lib/x86_64-linux-gnu/tarvo")
    parser.add_argument("--cmake")
    parser.add_argument("--cpack")
    return parser.parse_known_args()


ARGS, UNITTEST_ARGS = parse_arguments()
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
LIBRARIES = ("libtarvo_winmsg", "libvelpack", "libvelunpack")
PRIVATE_LIBDIR = "usr/" + ARGS.private_libdir
DESKTOP = "usr/share/applications/org.tarvo.Tarvo.desktop"
METAINFO = "usr/share/metainfo/org.tarvo.Tarvo.metainfo.xml"
# What each package carries (the Debian packages follow the install components).
CLI_FILES = (
    ["usr/bin/tarvo-cli", "usr/bin/tarvo-sfx",
     f"{PRIVATE_LIBDIR}/tarvo-sfx-full.linux", f"{PRIVATE_LIBDIR}/tarvo-sfx-junior.linux",
     "usr/share/man/man1/tarvo-cli.1.gz", "usr/share/man/man1/tarvo-sfx.1.gz",
     "usr/share/bash-completion/completions/tarvo-cli", "usr/share/bash-completion/completions/tarvo-sfx",
     "usr/share/doc/tarvo-cli/copyright", "usr/share/doc/tarvo-cli/changelog.gz"]
    + [f"{PRIVATE_LIBDIR}/{lib}.so.1" for lib in LIBRARIES])
DESKTOP_FILES = (
    ["usr/bin/tarvo", DESKTOP, METAINFO, "usr/share/icons/hicolor/scalable/apps/tarvo.svg",
     "usr/share/doc/tarvo/tarvo-help.html", "usr/share/man/man1/tarvo.1.gz",
     "usr/share/doc/tarvo/copyright", "usr/share/doc/tarvo/changelog.gz"]
    + [f"usr/share/icons/hicolor/{s}x{s}/apps/tarvo.png" for s in ICON_SIZES])
# Package names that stand for Qt or what only a graphical program needs.
GRAPHICAL = re.compile(r"^(libqt|qt6|qml|libgl|libegl|libx|libwayland|libxcb|fonts-)")


def gui():
    return ARGS.gui == "ON"


def required_files():
    return CLI_FILES + (DESKTOP_FILES if gui() else [])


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
        for relative in required_files():
            with self.subTest(relative):
                self.assertTrue(os.path.exists(self.path(relative)), relative)
        if not gui():
            self.assertFalse(os.path.exists(self.path("usr/bin/tarvo")), "the desktop program was not built")

    def test_manual_pages_are_compressed_reproducibly_and_format_cleanly(self):
        pages = [f for f in required_files() if f.startswith("usr/share/man/")]
        for page in pages:
            with self.subTest(page):
                with open(self.path(page), "rb") as f:
                    header = f.read(10)
                # gzip -9n: no file name, no time stamp, maximum compression.
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0, "a file name is stored")
                self.assertEqual(header[4:8], b"\0\0\0\0", "a time stamp is stored")
                self.assertEqual(header[8], 2, "not compressed with -9")
                with gzip.open(self.path(page)) as f:
                    source = f.read()
                formatted = run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=source.decode())
                self.assertEqual(formatted.returncode, 0, formatted.stderr)
                self.assertEqual(formatted.stderr, "")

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
        for program in ("tarvo", "tarvo-cli") if gui() else ("tarvo-cli",):
            with self.subTest(program):
                path = self.path(f"usr/bin/{program}")
                d = dynamic_section(path)
                self.assertEqual(d["RUNPATH"], ["$ORIGIN/" + os.path.relpath(PRIVATE_LIBDIR, "usr/bin")])
                self.assertTrue(any(n.startswith("libvelunpack.so.1") for n in d["NEEDED"]))
                ldd = run(["ldd", path], env=clean_environment(self.root)).stdout
                self.assertNotIn("not found", ldd)
                self.assertIn(os.path.join(self.root, "usr/bin", os.path.relpath(PRIVATE_LIBDIR, "usr/bin"),
                                           "libvelunpack.so.1"), ldd)

    def test_installed_programs_run(self):
        env = clean_environment(self.root)
        for program in ("tarvo-cli", "tarvo-sfx"):
            with self.subTest(program):
                result = run([self.path(f"usr/bin/{program}"), "--version"], env=env, timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, rf"^{program}\b.*1\.8")
        if gui():
            result = run([self.path("usr/bin/tarvo"), "--help"], env=env, timeout=30)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.startswith("Usage: tarvo [ARCHIVE...]"), result.stdout)

    def test_installed_converter_finds_its_programs(self):
        with tempfile.TemporaryDirectory() as work:
            archive = os.path.join(work, "hello.zip")
            with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr("hello.txt", "hello\n" * 50)
            env = clean_environment(self.root)
            for options in (["--linux"], ["-j", "--linux"]):
                with self.subTest(options=options):
                    made = run([self.path("usr/bin/tarvo-sfx"), *options, archive], env=env, timeout=30)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    target = os.path.join(work, "out" + "".join(options))
                    os.makedirs(target)
                    ran = run([os.path.join(work, "hello")], env=env, timeout=30, cwd=target,
                              input="" if "-j" in options else "\n")
                    self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
                    with open(os.path.join(target, "hello.txt")) as f:
                        self.assertEqual(f.read(), "hello\n" * 50)

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        if not gui():
            self.skipTest("no desktop program")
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
        if not gui():
            self.skipTest("no desktop program")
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
    """The packages made, each unpacked into a folder of its own and all of them
    into `root` (as apt installs them together)."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvo-package-")
        result = run([ARGS.cpack, "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                      "-B", cls.work], cwd=ARGS.build)
        if result.returncode != 0:
            raise AssertionError(result.stdout + result.stderr)
        cls.debs = {}
        for name in os.listdir(cls.work):
            if name.endswith(".deb"):
                deb = os.path.join(cls.work, name)
                cls.debs[run(["dpkg-deb", "-f", deb, "Package"]).stdout.strip()] = deb
        cls.root = os.path.join(cls.work, "root")
        for deb in cls.debs.values():
            subprocess.run(["dpkg-deb", "-x", deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, package, name):
        return run(["dpkg-deb", "-f", self.debs[package], name]).stdout.strip()

    def depends(self, package):
        return [d.strip().split(" ")[0] for d in re.split(r"[,|]", self.field(package, "Depends")) if d.strip()]

    def files(self, package):
        listing = run(["dpkg-deb", "-c", self.debs[package]]).stdout.splitlines()
        return [line.split()[5][2:] for line in listing if not line.startswith("d")]

    def test_one_package_for_the_command_line_and_one_for_the_desktop(self):
        self.assertEqual(sorted(self.debs), ["tarvo", "tarvo-cli"] if gui() else ["tarvo-cli"])
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        for package, deb in self.debs.items():
            with self.subTest(package):
                self.assertEqual(self.field(package, "Version"), "1.8")
                self.assertEqual(self.field(package, "Architecture"), architecture)
                self.assertEqual(os.path.basename(deb), f"{package}_1.8_{architecture}.deb")

    def test_each_file_is_in_the_package_it_belongs_to(self):
        cli = set(self.files("tarvo-cli"))
        for relative in CLI_FILES:
            self.assertIn(relative, cli)
        self.assertFalse(cli & set(DESKTOP_FILES), "desktop files in tarvo-cli")
        if gui():
            desktop = set(self.files("tarvo"))
            for relative in DESKTOP_FILES:
                self.assertIn(relative, desktop)
            self.assertFalse(cli & desktop, "files in both packages")

    def test_command_line_package_needs_nothing_of_qt(self):
        depends = self.depends("tarvo-cli")
        for package in ("libc6", "libstdc++6", "libnettle8", "libbz2-1.0", "liblzma5", "libzstd1"):
            self.assertIn(package, depends)
        # Nor does anything those depend on, all the way down.
        closure = run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
                       "--no-breaks", "--no-replaces", "--no-enhances", "--important", *depends])
        self.assertEqual(closure.returncode, 0, closure.stderr)
        names = {line.strip().split(":")[-1].strip().strip("<>") for line in closure.stdout.splitlines()}
        self.assertEqual(sorted(n for n in names if GRAPHICAL.match(n)), [])
        for relative in self.files("tarvo-cli"):
            path = os.path.join(self.root, relative)
            if not os.path.islink(path) and run(["file", "-b", path]).stdout.startswith("ELF"):
                with self.subTest(relative):
                    self.assertEqual([n for n in dynamic_section(path)["NEEDED"] if "Qt" in n], [])

    def test_desktop_package_depends_on_the_command_line_package_of_its_version(self):
        if not gui():
            self.skipTest("no desktop program")
        self.assertIn("tarvo-cli (= 1.8)", [d.strip() for d in self.field("tarvo", "Depends").split(",")])
        depends = self.depends("tarvo")
        # Computed from the program, and what Qt loads without linking it.
        for package in ("libc6", "libstdc++6", "libqt6widgets6", "libqt6network6", "qt6-qpa-plugins", "qt6-wayland"):
            self.assertIn(package, depends)
        self.assertFalse([d for d in depends if "velpack" in d or "velunpack" in d], depends)

    def test_everything_lives_below_usr(self):
        for package in self.debs:
            with self.subTest(package):
                paths = self.files(package)
                self.assertTrue(paths)
                self.assertEqual([p for p in paths if not p.startswith("usr/")], [])

    def test_lintian_finds_no_error_and_no_warning(self):
        # What a package does on purpose is overridden, with the reason, in the package.
        # lintian leaves a cache file in its temporary folder: ours goes with the test's.
        result = run(["lintian", "--pedantic", "--info", "--tag-display-limit", "0", *self.debs.values()],
                     env={**os.environ, "TMPDIR": self.work})
        self.assertIn(result.returncode, (0, 1), result.stderr)
        complaints = [line for line in result.stdout.splitlines()
                      if line.startswith(("E:", "W:")) or re.search(r": (unused|mismatched)-override", line)]
        self.assertEqual(complaints, [], result.stdout)

    def test_every_dynamic_program_and_library_is_hardened(self):
        # Debian's hardening flags: PIE, stack protector, relro and bind-now everywhere, and fortified
        # C library calls in the programs (the codec libraries call none that could be fortified).
        checked = 0
        for package in self.debs:
            for relative in self.files(package):
                path = os.path.join(self.root, relative)
                kind = run(["file", "-b", path]).stdout
                if os.path.islink(path) or not kind.startswith("ELF"):
                    continue
                with self.subTest(relative):
                    self.assertIn("dynamically linked", kind)
                    options = ["--nocfprotection"] + ([] if relative.startswith("usr/bin/") else ["--nofortify"])
                    result = run(["hardening-check", *options, path])
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    checked += 1
        self.assertGreaterEqual(checked, len(LIBRARIES) + 2)

    def test_documents_of_each_package(self):
        with open(os.path.join(ARGS.source, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        terms = licence[licence.index("Permission is hereby granted"):].split()
        for package in self.debs:
            with self.subTest(package):
                docs = os.path.join(self.root, "usr/share/doc", package)
                with open(os.path.join(docs, "copyright"), encoding="utf-8") as f:
                    copyright = f.read()
                self.assertIn("License: Expat\n", copyright)
                # Every word of the licence's terms, in order.
                self.assertIn(" ".join(terms), " ".join(w for w in copyright.split() if w != "."))
                self.assertIn(f"Upstream-Contact: {self.field(package, 'Maintainer')}\n", copyright)
                with gzip.open(os.path.join(docs, "changelog.gz"), "rt", encoding="utf-8") as f:
                    newest = f.readline()
                self.assertEqual(newest.split()[1], f"({self.field(package, 'Version')})", newest)
        self.assertRegex(self.field("tarvo-cli", "Maintainer"), r"^Tarvo developers <[^@>]+@tarvo\.org>$")
        if gui():
            with open(self.path(METAINFO), encoding="utf-8") as f:
                self.assertIn("<project_license>MIT</project_license>", f.read())

    def test_apt_would_install_them_here(self):
        # What they depend on exists in the system's package set (and is installed here).
        result = run(["apt-get", "install", "--simulate", "--no-install-recommends", *self.debs.values()])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for package in self.debs:
            self.assertRegex(result.stdout, rf"(?m)^Inst {package} ")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGS, verbosity=2)
