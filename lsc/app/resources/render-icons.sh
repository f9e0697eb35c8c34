#!/usr/bin/env bash
# Renders the PNG files of the program's icon from lanscout.mvg (the same drawing as
# lanscout.svg) with ImageMagick. The PNG files are committed, so neither the build nor the
# program needs an SVG renderer; run this only after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
# Drawn four times larger and scaled down, so the small sizes get smooth edges.
convert -size 1024x1024 xc:none -draw "affine 4,0,0,4,0,0 $(grep -v '^viewbox' lanscout.mvg)" big.png
for size in 16 22 24 32 48 64 128 256; do
  convert big.png -filter Lanczos -resize "${size}x${size}" -strip "PNG32:lanscout-$size.png"
done
rm big.png
