#!/usr/bin/env bash
# Draws the page's banner, ui/assets/ambrook-banner-final.png (1000 x 100, RGBA): "AMBROOK" in
# large white capitals over a golden pattern of concentric ellipses on black, with a thin white
# line to either side of the name. Needs ImageMagick and the DejaVu fonts; the output is
# committed, so a build does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
im=$(command -v convert-im6.q16 || command -v magick || echo convert)
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clean=(-strip -define png:exclude-chunks=date,time)

# Concentric ellipses around the centre, fading from gold to dark amber towards the edges.
rings=()
for i in $(seq 1 26); do
  rx=$((i * 22))
  ry=$((i * 5 + 4))
  shade=$((230 - i * 6))
  rings+=(-stroke "rgb($shade,$((shade * 3 / 4)),$((shade / 5)))" -draw "ellipse 500,50 $rx,$ry 0,360")
done
"$im" -size 1000x100 xc:black -fill none -strokewidth 1.4 "${rings[@]}" "$work/rings.png"

# A dark glow behind the name keeps it legible over the rings.
"$im" -size 1000x100 xc:none -fill 'rgba(0,0,0,0.85)' -draw 'ellipse 500,50 190,34 0,360' \
  -blur 0x14 "$work/shade.png"

"$im" "$work/rings.png" "$work/shade.png" -compose over -composite \
  -font "$font" -pointsize 56 -kerning 10 -fill white -stroke none -gravity center \
  -annotate +0+2 'AMBROOK' \
  -gravity northwest -fill white -draw 'rectangle 60,49 282,50' -draw 'rectangle 718,49 940,50' \
  -alpha set -channel A -evaluate set 100% +channel "${clean[@]}" \
  PNG32:ui/assets/ambrook-banner-final.png
