#!/usr/bin/env bash
# Renders a page description (UTF-8 text) as a 300 dpi page image with ImageMagick and a Debian font.
# Each line of the description is one printed line; a line holding TABs is a table row whose cells
# start at fixed column stops; an empty line leaves a paragraph gap.
# Usage: tools/render-page.sh [--size a4|half|strip] [--font FILE] [--pointsize N] PAGE.txt OUT.png
set -euo pipefail
size=a4 font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf pointsize=11
while [ $# -gt 2 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --font) font=$2; shift 2 ;;
    --pointsize) pointsize=$2; shift 2 ;;
    *) echo "render-page: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 2 ] || { echo "usage: render-page.sh [--size a4|half|strip] [--font FILE] [--pointsize N] PAGE.txt OUT.png" >&2; exit 2; }
page=$1 out=$2
[ -r "$font" ] || { echo "render-page: no font at $font (Debian package fonts-dejavu-core)" >&2; exit 1; }
case "$size" in
  a4) geometry=2480x3508 ;;     # 210 x 297 mm
  half) geometry=2480x1754 ;;   # A5 landscape: the upper half of an A4 sheet
  strip) geometry=2480x900 ;;   # a few lines, for quick tests
  *) echo "render-page: unknown size $size" >&2; exit 2 ;;
esac

# At 300 dpi one point is 300/72 pixels.
line_px=$(( pointsize * 300 * 17 / 72 / 10 ))   # 1.7 line spacing
margin=300 column=520
x=$margin y=$(( margin + pointsize * 300 / 72 ))
draw=()
while IFS= read -r line || [ -n "$line" ]; do
  if [ -n "$line" ]; then
    col=0
    IFS=$'\t' read -r -a cells <<<"$line"
    for cell in "${cells[@]}"; do
      # -annotate reads % escapes and a leading @ as a file name; neither is wanted here.
      text=${cell//\\/\\\\}
      text=${text//%/%%}
      [ "${text:0:1}" = "@" ] && text="\\$text"
      [ -n "$cell" ] && draw+=(-annotate "+$(( x + col * column ))+$y" "$text")
      col=$(( col + 1 ))
    done
  fi
  y=$(( y + line_px ))
done <"$page"

convert -size "$geometry" xc:white -units PixelsPerInch -density 300 -font "$font" -pointsize "$pointsize" \
  -fill black "${draw[@]}" -colorspace Gray -depth 8 "$out"
