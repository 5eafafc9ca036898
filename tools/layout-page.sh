#!/usr/bin/env bash
# Renders one of the layout test pages (300 dpi, from the descriptions in tests/reference/layout)
# and degrades it the way scans and photographs are, with ImageMagick; writes the page's text
# beside it (OUT.txt, in reading order) for tools/cer.py.
#   columns   two columns of text on A4
#   grey      the two columns as a grey, noisy, slightly blurred scan
#   table     paragraphs and a table with lone numbers (tools/render-page.sh)
#   small     small print (7 point)
#   photo     the two columns photographed: uneven light, a slight tilt and perspective, blur,
#             lower resolution, JPEG
#   rotate90, rotate180, rotate270, skew   the columns page turned by that much, or by 2 degrees
# Usage: tools/layout-page.sh KIND OUT.png|OUT.jpg
set -euo pipefail
# ImageMagick draws a seeded noise per thread, each from its own share of the rows: one thread,
# so that a machine with another processor count renders the same page.
export MAGICK_THREAD_LIMIT=1
[ $# -eq 2 ] || { echo "usage: layout-page.sh KIND OUT" >&2; exit 2; }
kind=$1 out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pages=$here/tests/reference/layout
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Two columns of 1000 pixels with a gutter of 80 (7 mm), as a magazine sets them.
columns() {
  local size=$1
  local side text
  for side in left right; do
    # ImageMagick's policy forbids caption:@FILE; % would be an escape.
    text=$(cat "$pages/column-$side.txt")
    convert -size 1000x -density 300 -font "$font" -pointsize "$size" -background white -fill black \
      caption:"${text//%/%%}" "$tmp/$side.png"
  done
  convert -size 2480x3508 xc:white -density 300 -units PixelsPerInch \
    "$tmp/left.png" -geometry +200+300 -composite "$tmp/right.png" -geometry +1280+300 -composite \
    -colorspace Gray -depth 8 "$2"
  { cat "$pages/column-left.txt"; echo; cat "$pages/column-right.txt"; } >"${out%.*}.txt"
}

case "$kind" in
  columns) columns 10 "$out" ;;
  grey)
    columns 10 "$tmp/page.png"
    # A fixed seed: the same noise in every build, so that a test reads the same page each time.
    convert -seed 7 "$tmp/page.png" +level 22%,80% -attenuate 0.5 +noise Gaussian -blur 0x0.7 \
      -colorspace Gray -depth 8 "$out"
    ;;
  table)
    "$here/tools/render-page.sh" --size half "$pages/table.txt" "$out"
    cp "$pages/table.txt" "${out%.*}.txt"
    ;;
  small)
    "$here/tools/render-page.sh" --size half --pointsize 7 "$pages/small.txt" "$out"
    cp "$pages/small.txt" "${out%.*}.txt"
    ;;
  photo)
    columns 10 "$tmp/page.png"
    # A shadow across the sheet, a camera not quite square to it, and a phone's JPEG at ~200 dpi.
    convert -seed 7 "$tmp/page.png" \( -size 2480x3508 gradient:gray96-gray62 -rotate 20 -gravity center -extent 2480x3508 \) \
      -compose Multiply -composite -background gray70 -virtual-pixel background \
      -distort Perspective '0,0 40,60  2480,0 2430,20  0,3508 10,3470  2480,3508 2470,3500' \
      -rotate 1.2 -blur 0x1.2 -resize 66% -attenuate 0.3 +noise Gaussian -colorspace Gray -density 200 \
      -quality 70 "$out"
    ;;
  rotate90|rotate180|rotate270)
    columns 10 "$tmp/page.png"
    convert "$tmp/page.png" -rotate "${kind#rotate}" "$out"
    ;;
  skew)
    columns 10 "$tmp/page.png"
    convert "$tmp/page.png" -background white -rotate 2 -gravity center -extent 2480x3508 +repage "$out"
    ;;
  *) echo "layout-page: unknown kind $kind" >&2; exit 2 ;;
esac
