#!/usr/bin/env bash
# Draws the application's images as single-colour shapes at three times their logical size, so the
# app can tint them with the theme's text colour. Run by hand after changing a shape; the PNGs are
# committed. Needs ImageMagick only.
set -euo pipefail
cd "$(dirname "$0")"

draw() { # name width height mvg...
    local name=$1 width=$2 height=$3
    shift 3
    convert -size "${width}x${height}" xc:none -fill none -stroke black "$@" -strip "PNG32:${name}.png"
}

# The logo: an X whose upper right arm has come loose as a spark.
draw xlogo 216 216 -strokewidth 30 \
    -draw "stroke-linecap round line 52,52 164,164" \
    -draw "stroke-linecap round line 52,164 108,108" \
    -stroke none -fill black -draw "circle 160,56 160,34"

# Tab icons, 26 x 22: outline when not selected, filled when selected.
bubble="path 'M 26,6 L 52,6 Q 68,6 68,22 L 68,32 Q 68,48 52,48 L 36,48 L 20,60 L 23,48 Q 10,48 10,32 L 10,22 Q 10,6 26,6 Z'"
draw tab_chat 78 66 -strokewidth 5 -draw "stroke-linejoin round $bubble"
draw tab_chat_selected 78 66 -strokewidth 5 -fill black -draw "stroke-linejoin round $bubble"

draw tab_prompts 78 66 -strokewidth 5 \
    -draw "stroke-linejoin round roundrectangle 18,4 60,62 8,8" \
    -draw "stroke-linecap round line 28,20 50,20" \
    -draw "stroke-linecap round line 28,32 50,32" \
    -draw "stroke-linecap round line 28,44 42,44"
draw tab_prompts_selected 78 66 -strokewidth 5 -fill black \
    -draw "stroke-linejoin round roundrectangle 18,4 60,62 8,8" \
    -stroke white -fill none \
    -draw "stroke-linecap round line 28,20 50,20" \
    -draw "stroke-linecap round line 28,32 50,32" \
    -draw "stroke-linecap round line 28,44 42,44"

draw tab_personal 78 66 -strokewidth 5 \
    -draw "circle 39,20 39,7" \
    -draw "stroke-linejoin round path 'M 15,60 C 15,40 63,40 63,60 Z'"
draw tab_personal_selected 78 66 -strokewidth 5 -fill black \
    -draw "circle 39,20 39,7" \
    -draw "stroke-linejoin round path 'M 15,60 C 15,40 63,40 63,60 Z'"

# Send: an arrow pointing up out of a filled disc.
draw send 72 72 -stroke none -fill black -draw "circle 36,36 36,2" \
    -stroke white -strokewidth 6 -fill none \
    -draw "stroke-linecap round line 36,52 36,20" \
    -draw "stroke-linecap round stroke-linejoin round polyline 24,32 36,20 48,32"

# Search: a magnifying glass, 18 x 18.
draw search 54 54 -strokewidth 5 -draw "circle 23,23 23,8" -draw "stroke-linecap round line 34,34 47,47"

# The maker's mark: a rounded diamond with a notch.
draw maker_mark 54 54 -stroke none -fill black \
    -draw "polygon 27,3 51,27 27,51 3,27" \
    -fill white -draw "polygon 27,17 37,27 27,37 17,27"

# White parts of the shapes are holes: make them transparent.
for image in tab_prompts_selected send maker_mark; do
    convert "${image}.png" -channel A -fx "u.a * (1 - u.r)" +channel -fill black -colorize 100 "PNG32:${image}.png"
done
