#!/usr/bin/env bash
# Renders the product's icons from assets/logo.svg:
#   assets/logo-ico.png  256 x 256, the window's icon and the desktop entry's
#   assets/logo.ico      16, 32, 48 and 256 pixels in one file
#   assets/icons/NxN/domainquorvel.png  48, 64 and 128 pixels for the icon theme
# Each size is drawn from the vector picture (not scaled down from 256), so the
# small ones stay sharp. The generated files are committed; run this after
# changing the SVG.
# Needs: rsvg-convert (Debian librsvg2-bin) and convert (Debian imagemagick).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
assets="$root/assets"
svg="$assets/logo.svg"

for tool in rsvg-convert convert; do
    command -v "$tool" >/dev/null || { echo "make_icons.sh: $tool is missing (see the comment at the top)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=(16 32 48 256)
for size in "${sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio "$svg" --output "$work/logo-$size.png"
done

# Strip the time stamps and other text chunks so a rerun gives the same bytes.
convert "$work/logo-256.png" -strip "PNG32:$assets/logo-ico.png"
frames=()
for size in "${sizes[@]}"; do frames+=("$work/logo-$size.png"); done
convert "${frames[@]}" "$assets/logo.ico"

# The sizes desktops take from the icon theme when the program is installed.
for size in 48 64 128; do
    mkdir -p "$assets/icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio "$svg" --output "$work/theme-$size.png"
    convert "$work/theme-$size.png" -strip "PNG32:$assets/icons/${size}x${size}/domainquorvel.png"
done

echo "wrote $assets/logo-ico.png, $assets/logo.ico and $assets/icons/"
