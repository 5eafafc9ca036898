#!/usr/bin/env bash
# Prints the size of ocr-bridge's PDF of each test page against Tesseract's own PDF of the same page
# (`tesseract IMAGE OUT pdf`) and against the input's bytes, with the shipped settings of
# ReferenceEngine.conf (orientation on, deskew on, page segmentation 3). The pages are an A4 page of
# two columns (tools/layout-page.sh) as every kind of tools/pdf-test-pages.sh, the photographed
# page of tools/layout-page.sh, a noisy grey scan turned 3 degrees and a phone's colour photo. Given a second ocr-bridge (BEFORE), it also tells whether the text
# layer (pdftotext) is the same as that program's ("same words": the same words, laid out otherwise
# by pdftotext on a page of another size).
# Usage: tools/pdf-sizes.sh [--before OCR_BRIDGE] [OCR_BRIDGE]   (default build/native/bin/ocr-bridge)
set -euo pipefail
# ImageMagick draws a seeded noise per thread, each from its own share of the rows: one thread,
# so that a machine with another processor count renders the same page.
export MAGICK_THREAD_LIMIT=1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
before=
if [ "${1:-}" = --before ]; then before=$2; shift 2; fi
bridge=${1:-$here/build/native/bin/ocr-bridge}
settings=(--orient --deskew --psm 3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$here/tools/layout-page.sh" columns "$tmp/columns.png"
"$here/tools/pdf-test-pages.sh" "$tmp/columns.png" "$tmp/pages"
"$here/tools/layout-page.sh" photo "$tmp/pages/layout-photo.jpg"
# A grey scan with a scanner's noise, turned 3 degrees; a phone's colour photo of about half a
# megabyte (A4 at 200 dpi, quality 85), turned 2 degrees.
"$here/tools/layout-page.sh" grey "$tmp/grey.png"
convert "$tmp/grey.png" -background white -rotate 3 +repage -colorspace Gray -depth 8 "$tmp/pages/grey-scan-skewed.png"
convert -seed 5 "$tmp/columns.png" -type TrueColor -fill '#f1eadb' -opaque white \
  \( -size 2480x3508 gradient:gray100-gray82 \) -compose Multiply -composite -background '#e6dccb' -rotate 2 +repage \
  -resize 66% -blur 0x0.5 -attenuate 0.2 +noise Gaussian -units PixelsPerInch -density 200 -quality 85 \
  "$tmp/pages/phone-photo.jpg"
rm -f "$tmp"/pages/*.txt

size() { stat -c %s "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-20s %10s %10s %10s %8s %8s  %-6s %s\n' image input tesseract ocr-bridge "/tess" "/input" image text
for image in "$tmp"/pages/*; do
  name=$(basename "$image")
  out=$tmp/out.pdf tess=$tmp/tess
  rm -f "$out" "$tess.pdf"
  if ! "$bridge" "${settings[@]}" eng pdf "$out" "$image" 2>/dev/null; then
    printf '%-20s %10s  ocr-bridge failed\n' "$name" "$(size "$image")"; continue
  fi
  tesseract "$image" "$tess" pdf >/dev/null 2>&1 || true
  # Tesseract writes an empty PDF (no page) for an image its renderer refuses.
  tsize=- vs_tess=-
  if [ -s "$tess.pdf" ] && [ "$(pdfinfo "$tess.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')" = 1 ] &&
     pdfimages -list "$tess.pdf" 2>/dev/null | tail -n +3 | grep -q .; then
    tsize=$(size "$tess.pdf") vs_tess=$(ratio "$(size "$out")" "$tsize")
  fi
  vs_input=-
  case "$name" in *.jpg) vs_input=$(ratio "$(size "$out")" "$(size "$image")") ;; esac
  encoding=$(pdfimages -list "$out" | awk 'NR == 3 { print $9 }')
  text=-
  if [ -n "$before" ] && "$before" "${settings[@]}" eng pdf "$tmp/before.pdf" "$image" 2>/dev/null; then
    words() { pdftotext "$1" - | tr -s ' \n\f' '\n\n\n'; }
    if cmp -s <(pdftotext "$tmp/before.pdf" -) <(pdftotext "$out" -); then text=same
    elif cmp -s <(words "$tmp/before.pdf") <(words "$out"); then text="same words"
    else text=changed; fi
  elif [ -n "$before" ]; then
    text="(before: no PDF)"
  fi
  printf '%-20s %10s %10s %10s %8s %8s  %-6s %s\n' "$name" "$(size "$image")" "$tsize" "$(size "$out")" "$vs_tess" "$vs_input" "$encoding" "$text"
done
