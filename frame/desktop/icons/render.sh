#!/bin/sh
# Renders the program icon's PNG sizes from tarvo.svg (needs rsvg-convert from
# librsvg2-bin). The PNGs are kept in the repository, so building needs no renderer.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" tarvo.svg -o "tarvo-$size.png"
done
