#!/usr/bin/env bash
# Builds the programs (no tests, benchmarks or fuzzers) into build-run/ and starts
# the desktop program with the given archives. Installs only the Debian packages
# that building and running need; ./test.sh installs the rest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages
# Optimised as the tests' build is, without its debugging information (a fifth of the time).
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF -DTARVO_FUZZ=OFF -DTARVO_GUI=ON
cmake --build build-run -j "$(nproc)"
if [ -x build-run/bin/tarvo ]; then
  exec build-run/bin/tarvo "$@"
fi
exec build-run/bin/tarvo-cli --help
