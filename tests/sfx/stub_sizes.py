#!/usr/bin/env python3
"""The self-extracting programs stay small: each within its budget, and each
junior program at least 30 % smaller than the full one of its system. The
programs of a sanitizer build carry their run time and are not measured.

Usage: stub_sizes.py BIN_DIR [--no-windows]"""
import os
import sys

BIN = os.path.abspath(sys.argv[1])
SYSTEMS = {"linux": ".linux"} if "--no-windows" in sys.argv[2:] else {"linux": ".linux", "windows": ".exe"}
# Bytes (KB of 1,000), per system and form.
BUDGETS = {("linux", "full"): 300_000, ("linux", "junior"): 200_000,
           ("windows", "full"): 250_000, ("windows", "junior"): 150_000}
JUNIOR_AT_MOST = 0.70

failures = []
for system, suffix in SYSTEMS.items():
    sizes = {form: os.path.getsize(os.path.join(BIN, f"tarvo-sfx-{form}{suffix}")) for form in ("full", "junior")}
    for form, size in sizes.items():
        print(f"{system} {form}: {size} bytes (budget {BUDGETS[system, form]})")
        if size > BUDGETS[system, form]:
            failures.append(f"the {form} {system} program has {size} bytes, over {BUDGETS[system, form]}")
    if sizes["junior"] > JUNIOR_AT_MOST * sizes["full"]:
        failures.append(f"the junior {system} program ({sizes['junior']}) is not 30 % smaller than the full one "
                        f"({sizes['full']})")

for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
