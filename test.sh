#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, sanitizer builds (ASan
# with UBSan, and TSan) of the engine, codec and command-line tests, and short
# bounded fuzzing runs. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages --tests

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Optimised as a release is, without debugging information: a fifth of the build's time.
# Every build treats a compiler warning as an error (TARVO_WERROR).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WERROR=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
cmake --build build -j "$jobs"
# Cases of gigabytes and 100,000 entries (label long) run on demand: ctest -L long.
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600 -LE long)

# Engine, platform and codec tests again under AddressSanitizer and UBSan.
# The Windows self-extractors were built and run above; they are not built again here.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_WERROR=ON -DTARVO_SANITIZE=ON -DTARVO_GUI=OFF \
  -DTARVO_BENCH=OFF -DTARVO_SFX_WINDOWS=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900 -LE 'nosanitize|long')

# The same tests under ThreadSanitizer: the workers of add, recompression, test and
# extraction against the main thread (tests/threads compares them with one thread,
# cancels them at random moments and makes members fail), the codecs' own entries
# on many threads, and tarvo-cli, which works on every core. The codec and fault
# sweeps that run on one thread alone, long under a sanitizer, ran under ASan above.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WERROR=ON -DTARVO_SANITIZE_THREAD=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" \
  -DTARVO_GUI=OFF -DTARVO_BENCH=OFF -DTARVO_SFX_WINDOWS=OFF
cmake --build build-tsan -j "$jobs"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j "$jobs" \
  --timeout 900 -LE 'nosanitize|long' -E 'StreamGolden|CompressRoundTrip|FaultTest|KillSweepTest')

# Short, bounded fuzzing runs (longer runs: FUZZ_SECONDS=600 ./test.sh, or see fuzz/README.md).
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTARVO_FUZZ=ON -DTARVO_GUI=OFF -DTARVO_BENCH=OFF -DTARVO_TESTS=OFF -DTARVO_SFX_WINDOWS=OFF
  cmake --build build-fuzz -j "$jobs" --target tarvo_fuzz_all
  (cd build-fuzz && FUZZ_SECONDS="${FUZZ_SECONDS:-20}" ctest --output-on-failure -j "$jobs" -L fuzz)
fi
