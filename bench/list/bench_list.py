#!/usr/bin/env python3
"""Lists a big archive with tarvo-cli and with `unzip -l`, side by side.

Usage: bench_list.py TARVO_CLI [ENTRIES] [RUNS]
Builds an archive of ENTRIES small files with Info-ZIP zip (default 20,000),
runs each lister RUNS times (default 7) alternately under /usr/bin/time -v and
prints the median wall time, peak memory and their ratios. Peak memory is also
measured at a quarter of the entries, to give the growth per entry."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

CLI = os.path.abspath(sys.argv[1])
ENTRIES = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 7


def measure(argv):
    r = subprocess.run(["/usr/bin/time", "-v", *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    wall = rss = None
    for line in r.stderr.decode().splitlines():
        line = line.strip()
        if line.startswith("Elapsed (wall clock) time"):
            t = line.rsplit(" ", 1)[1].split(":")
            wall = sum(float(x) * 60 ** i for i, x in enumerate(reversed(t)))
        elif line.startswith("Maximum resident set size"):
            rss = int(line.rsplit(" ", 1)[1])
    return wall, rss


def build(work, count):
    src = os.path.join(work, f"src{count}")
    for i in range(count):
        d = os.path.join(src, f"dir{i // 500:03d}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"file{i:05d}.txt"), "w") as f:
            f.write(f"entry {i}\n")
    out = os.path.join(work, f"big{count}.zip")
    # zip reads the names from stdin: no shell, no argument-length limit.
    names = "\n".join(os.path.relpath(os.path.join(dp, n), src) for dp, _, fs in os.walk(src) for n in fs)
    subprocess.run(["zip", "-q", "-D", out, "-@"], cwd=src, input=names.encode(), check=True)
    return out


def median_pair(archive):
    ours, peer = [], []
    for _ in range(RUNS):
        ours.append(measure([CLI, "list", archive]))
        peer.append(measure(["unzip", "-l", archive]))
    med = lambda xs, k: statistics.median(x[k] for x in xs)
    return med(ours, 0), med(ours, 1), med(peer, 0), med(peer, 1)


def main():
    work = tempfile.mkdtemp(prefix="tarvo_bench_")
    try:
        big = build(work, ENTRIES)
        small = build(work, ENTRIES // 4)
        t_ours, m_ours, t_peer, m_peer = median_pair(big)
        _, m_small, _, _ = median_pair(small)
        print(f"entries              {ENTRIES}")
        print(f"tarvo-cli list       {t_ours:.3f} s  {m_ours} KiB peak")
        print(f"unzip -l             {t_peer:.3f} s  {m_peer} KiB peak")
        print(f"time ratio (ours/unzip, median of {RUNS})  {t_ours / t_peer:.2f}")
        print(f"memory ratio (ours/unzip)                 {m_ours / m_peer:.2f}")
        growth = (m_ours - m_small) * 1024 / (ENTRIES - ENTRIES // 4)
        print(f"memory growth        {growth:.0f} bytes per entry ({ENTRIES // 4} -> {ENTRIES} entries)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
