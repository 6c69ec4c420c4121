#!/usr/bin/env bash
# Builds the program and starts it with the given archives.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/bin/tarvo ]; then
  exec build/bin/tarvo "$@"
fi
exec build/bin/tarvo-cli --help
