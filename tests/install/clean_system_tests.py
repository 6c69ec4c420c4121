#!/usr/bin/env python3
"""The command-line package on a clean Debian 12: a minimal system made with
debootstrap (the network must reach Debian's archive), where apt installs
tarvo-cli_VERSION_ARCH.deb as a user would, with what it recommends. No Qt
library comes with it, and the installed programs run: tarvo-cli makes an
archive, tarvo-sfx makes both Linux self-extracting programs of it, and they
extract it. Needs root (chroot and a /proc inside it); minutes, label long.

Usage: clean_system_tests.py --build BUILD_DIR --cpack CPACK"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

parser = argparse.ArgumentParser()
parser.add_argument("--build", required=True)
parser.add_argument("--cpack", required=True)
ARGS, UNITTEST_ARGS = parser.parse_known_args()


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


class CleanDebian(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root for debootstrap and chroot")
        cls.work = tempfile.mkdtemp(prefix="tarvo-clean-")
        made = run([ARGS.cpack, "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                    "-B", cls.work], cwd=ARGS.build)
        if made.returncode != 0:
            raise AssertionError(made.stdout + made.stderr)
        cls.deb = next(f for f in os.listdir(cls.work) if f.startswith("tarvo-cli_") and f.endswith(".deb"))
        cls.root = os.path.join(cls.work, "root")
        boot = run(["debootstrap", "--variant=minbase", "bookworm", cls.root, "http://deb.debian.org/debian"],
                   timeout=1200)
        if boot.returncode != 0:
            raise AssertionError("debootstrap: " + boot.stdout[-2000:] + boot.stderr[-2000:])
        shutil.copy(os.path.join(cls.work, cls.deb), os.path.join(cls.root, "tmp"))
        shutil.copy("/etc/resolv.conf", os.path.join(cls.root, "etc/resolv.conf"))
        # The programs find their libraries and themselves through /proc/self/exe.
        subprocess.run(["mount", "-t", "proc", "proc", os.path.join(cls.root, "proc")], check=True)
        cls.before = cls.packages()
        cls.install = cls.inside(
            "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y /tmp/" + cls.deb, timeout=1200)

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "root"):
            subprocess.run(["umount", os.path.join(cls.root, "proc")])
        if hasattr(cls, "work"):
            shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def inside(cls, script, timeout=120):
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "LANG": "C.UTF-8"}
        return run(["chroot", cls.root, "sh", "-ec", script], env=env, timeout=timeout)

    @classmethod
    def packages(cls):
        listed = cls.inside("dpkg-query -W -f '${Package}\\n'")
        return set(listed.stdout.split())

    def test_apt_installs_it_without_qt(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout[-3000:] + self.install.stderr[-3000:])
        added = self.packages() - self.before
        self.assertIn("tarvo-cli", added)
        self.assertEqual(sorted(p for p in added if "qt" in p.lower() or p.startswith(("libgl", "libx"))), [], added)
        libraries = self.inside("find / -xdev -name 'libQt*' -print")
        self.assertEqual(libraries.stdout, "")

    def test_installed_programs_run(self):
        script = """
            cd /tmp && rm -rf work && mkdir work && cd work
            tarvo-cli --version
            printf 'hello from a clean system\\n' > note.txt
            tarvo-cli add notes.zip note.txt > /dev/null
            tarvo-sfx --linux notes.zip
            mkdir full && ./notes -d full > /dev/null && cat full/note.txt
            ./notes -t | tail -n 1
            tarvo-sfx -j --linux notes.zip
            mkdir junior && cd junior && ../notes > /dev/null && cat note.txt
        """
        result = self.inside(script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["tarvo-cli 1.8", "hello from a clean system", "No errors in 1 file.",
                          "hello from a clean system"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGS, verbosity=2)
