#!/usr/bin/env bash
# Draws the launcher icon's bitmaps for the hicolor theme from the application's logo
# (assets/image/xlogo.png): the logo in white on the dark rounded square of com.kelmo.norvo.svg.
# Run by hand after changing the logo; the PNGs are committed. Needs ImageMagick only.
set -euo pipefail
cd "$(dirname "$0")"
logo=../../assets/image/xlogo.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# At 1024 px: the square of the SVG (16..240 of 256, corner radius 48), and the logo at 0.72 of its
# 216 px grid scaled to 1024, centred as in the SVG.
convert -size 1024x1024 xc:none -fill '#2A3135' -draw "roundrectangle 64,64 959,959 192,192" "PNG32:$work/square.png"
logo_size=$((216 * 72 * 4 / 100))
convert "$logo" -fill '#F6F6F6' -colorize 100 -resize "${logo_size}x${logo_size}" "PNG32:$work/logo.png"
# The SVG's logo centre (110,108 on the grid) sits at the square's centre.
offset_x=$((512 - 110 * 72 * 4 / 100))
offset_y=$((512 - 108 * 72 * 4 / 100))
convert "$work/square.png" "$work/logo.png" -geometry "+${offset_x}+${offset_y}" -composite "PNG32:$work/icon.png"

for size in 16 22 24 32 48 64 128 256; do
    convert "$work/icon.png" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:icons/com.kelmo.norvo-${size}.png"
done
