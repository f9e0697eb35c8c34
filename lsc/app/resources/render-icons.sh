#!/usr/bin/env bash
# Renders the PNG files of the program's icon from lanscout.mvg (the same drawing as
# lanscout.svg) with ImageMagick, for the icon themes and the Windows icon; the program draws
# the same picture itself (program_icon.cpp). The PNG files are committed, so the build needs
# no SVG renderer; run this only after changing the drawing, and change program_icon.cpp too.
set -euo pipefail
cd "$(dirname "$0")"
# Drawn four times larger and scaled down, so the small sizes get smooth edges.
convert -size 1024x1024 xc:none -draw "affine 4,0,0,4,0,0 $(grep -v '^viewbox' lanscout.mvg)" big.png
for size in 16 22 24 32 48 64 128 256; do
  convert big.png -filter Lanczos -resize "${size}x${size}" -strip "PNG32:lanscout-$size.png"
done
rm big.png
# The Windows icon (compiled into both programs by windres) holds the same PNG files as they
# are, which every Windows since Vista reads, and so stays as small as they are.
python3 - lanscout.ico 16 24 32 48 64 128 256 <<'PY'
import struct, sys
target, sizes = sys.argv[1], [int(size) for size in sys.argv[2:]]
images = [open(f"lanscout-{size}.png", "rb").read() for size in sizes]
offset = 6 + 16 * len(images)
entries = b""
for size, image in zip(sizes, images):
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
with open(target, "wb") as ico:
    ico.write(struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images))
PY
