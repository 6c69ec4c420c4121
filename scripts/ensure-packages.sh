#!/usr/bin/env bash
# Installs the Debian packages that are missing: `ensure_packages` those that
# building and running the programs need (run.sh), `ensure_packages --tests` those
# and the ones only the tests, benchmarks and fuzzers need (test.sh).
# Sourced by run.sh and test.sh.

# Building the programs (the codec libraries' bzip2, LZMA and zstd, the engine's AES), and
# what they load or start at run time: Qt's platform plugins (X11 and Wayland), the
# fixed-pitch font of the PC character set, the default external ZIP tester and the
# desktop's opener and mailer.
TARVO_PROGRAM_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl1-mesa-dev fonts-dejavu-core
  libbz2-dev liblzma-dev libzstd-dev nettle-dev
  unzip xdg-utils
)

# The tests and their peers, benchmarks and fuzzers, the display the GUI tests
# drive (with a window manager, xwininfo for where its windows are, and
# screenshots of it), the manual pages' formatter, the desktop files'
# validators, the packaging tools and their checkers (lintian, hardening-check
# of devscripts, debootstrap for the install into a clean system). The Windows
# self-extractors are built with the mingw-w64 cross compiler whenever it is
# installed, and run under wine.
TARVO_TEST_PACKAGES=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev
  zip 7zip libarchive-tools python3 zstd
  dosfstools mtools
  xvfb xauth xdotool openbox x11-utils imagemagick
  groff-base
  appstream desktop-file-utils dpkg-dev file lintian devscripts debootstrap
  g++-mingw-w64-x86-64-win32 wine64
)

# ensure_packages [--tests]
ensure_packages() {
  local wanted=("${TARVO_PROGRAM_PACKAGES[@]}")
  if [ "${1:-}" = "--tests" ]; then wanted+=("${TARVO_TEST_PACKAGES[@]}"); fi
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
