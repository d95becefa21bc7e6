#!/usr/bin/env bash
# Draws the program's icon and writes every icon file the package carries:
# ui/assets/app-icon.png (1024 x 1024), icons/*.png, icons/icon.ico, icons/icon.icns
# and icons/32x32.rgba (the raw window icon embedded into the program).
# Needs ImageMagick and python3; the outputs are committed, so a build does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
im=$(command -v convert-im6.q16 || command -v magick || echo convert)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clean=(-strip -define png:exclude-chunks=date,time)

# A dark, grainy ground; an orange halo; a glowing warm-white disc.
"$im" -size 1024x1024 xc:'#16120f' -seed 11 -attenuate 0.35 +noise Gaussian \
  -colorspace Gray -fill '#1a130d' -tint 60 "$work/ground.png"
"$im" -size 1024x1024 radial-gradient:'#ff8a2ae0-#ff6a0000' "$work/halo.png"
"$im" -size 1024x1024 xc:none -fill '#fff3dc' -draw 'circle 512,512 512,300' -blur 0x18 \
  "$work/glow.png"
"$im" -size 1024x1024 xc:none -fill '#fffaf0' -draw 'circle 512,512 512,322' -blur 0x3 \
  "$work/disc.png"
"$im" "$work/ground.png" "$work/halo.png" -compose screen -composite \
  "$work/glow.png" -compose over -composite "$work/disc.png" -compose over -composite \
  -alpha set -channel A -evaluate set 100% +channel "${clean[@]}" PNG32:ui/assets/app-icon.png

mkdir -p icons
for size in 16 24 32 48 64 128 256 512; do
  "$im" ui/assets/app-icon.png -resize ${size}x${size} "${clean[@]}" PNG32:"$work/$size.png"
done
cp "$work/32.png" icons/32x32.png
cp "$work/128.png" icons/128x128.png
cp "$work/256.png" icons/128x128@2x.png
"$im" icons/32x32.png -depth 8 RGBA:icons/32x32.rgba

python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
def png(size):
    return open(f"{work}/{size}.png", "rb").read()

# Windows icon: every image PNG-encoded, in the order of the icon group.
sizes = [32, 16, 24, 48, 64, 256]
images = [png(s) for s in sizes]
offset = 6 + 16 * len(sizes)
directory = b""
for size, data in zip(sizes, images):
    side = 0 if size == 256 else size
    directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open("icons/icon.ico", "wb").write(struct.pack("<HHH", 0, 1, len(sizes)) + directory + b"".join(images))

# Apple icon: PNG entries of 32 to 1024 pixels.
entries = b""
for kind, size in [(b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256), (b"ic09", 512)]:
    data = png(size)
    entries += kind + struct.pack(">I", 8 + len(data)) + data
big = open("ui/assets/app-icon.png", "rb").read()
entries += b"ic10" + struct.pack(">I", 8 + len(big)) + big
open("icons/icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(entries)) + entries)
PY
