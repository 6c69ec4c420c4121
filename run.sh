#!/usr/bin/env bash
# Builds the programs (no tests, benchmarks or fuzzers) into build-run/ and starts
# the desktop program with the given archives. Installs only the Debian packages
# that building and running need; ./test.sh installs the rest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages program
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF -DTARVO_FUZZ=OFF -DTARVO_GUI=ON
cmake --build build-run -j "$(nproc)"
if [ -x build-run/bin/tarvo ]; then
  exec build-run/bin/tarvo "$@"
fi
exec build-run/bin/tarvo-cli --help
