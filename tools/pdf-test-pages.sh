#!/usr/bin/env bash
# Makes, from one page image, the kinds of image a scanner or a phone gives, for the PDF's page
# tests and tools/pdf-sizes.sh, with ImageMagick (a fixed seed: the same files in every build):
#   scan-rgb.jpg scan-grey.jpg  straight JPEG scans (the PDF takes their data as it is)
#   photo-skewed.jpg            a phone photo: cream paper, a shadow, noise, turned 2.5 degrees
#   turned.jpg                  a colour JPEG scan lying on its side (a short page twice)
#   cmyk.jpg cmyk.tif           CMYK
#   bilevel-skewed.png bilevel-skewed.tif   black and white, turned 3 degrees (PNG, TIFF G4)
#   grey-skewed.png             a lossless grey scan turned 3 degrees
#   jpeg-skewed.tif             a colour scan as JPEG data in a TIFF, turned 3 degrees
#   rgb16.png grey16.tif        16 bits per sample
#   palette.png                 a palette (blue text)
#   alpha.png                   black text on a transparent sheet
#   no-resolution.png dpi1.png dpi10000.png dpi72.png   no resolution in the file, an absurd one,
#                               or the 72 dpi that programs write when they know none
#   dpi600.png                  a real scanner's resolution, kept
# Usage: tools/pdf-test-pages.sh PAGE.png DIR
set -euo pipefail
# ImageMagick draws a seeded noise per thread, each from its own share of the rows: one thread,
# so that a machine with another processor count renders the same page.
export MAGICK_THREAD_LIMIT=1
[ $# -eq 2 ] || { echo "usage: pdf-test-pages.sh PAGE.png DIR" >&2; exit 2; }
page=$1 dir=$2
mkdir -p "$dir"
size=$(identify -format %wx%h "$page")
res=(-units PixelsPerInch -density 300)
convert "$page" "${res[@]}" -type TrueColor -quality 85 "$dir/scan-rgb.jpg"
convert "$page" "${res[@]}" -quality 75 "$dir/scan-grey.jpg"
convert -seed 11 "$page" "${res[@]}" -type TrueColor -fill '#f3ecdc' -opaque white \
  \( -size "$size" gradient:gray100-gray80 \) -compose Multiply -composite \
  -background '#e9e1cf' -rotate 2.5 +repage -blur 0x0.6 -attenuate 0.35 +noise Gaussian -type TrueColor -quality 92 \
  "$dir/photo-skewed.jpg"
# A short page twice, so that its few lines give the orientation detection enough text.
twice=("$page")
[ "$(identify -format %h "$page")" -ge 1500 ] || twice=("$page" "$page" -append)
convert "${twice[@]}" "${res[@]}" -type TrueColor -rotate 90 +repage -quality 85 "$dir/turned.jpg"
convert "$page" "${res[@]}" -colorspace CMYK -quality 90 "$dir/cmyk.jpg"
convert "$page" "${res[@]}" -colorspace CMYK -compress LZW "$dir/cmyk.tif"
convert "$page" "${res[@]}" -background white -rotate 3 +repage -threshold 60% -type Bilevel "$dir/bilevel-skewed.png"
convert "$page" "${res[@]}" -background white -rotate 3 +repage -threshold 60% -type Bilevel -compress Group4 "$dir/bilevel-skewed.tif"
convert "$page" "${res[@]}" -background white -rotate 3 +repage -colorspace Gray -depth 8 "$dir/grey-skewed.png"
convert "$page" "${res[@]}" -background white -rotate 3 +repage -type TrueColor -compress JPEG -quality 85 "$dir/jpeg-skewed.tif"
convert "$page" "${res[@]}" -type TrueColor -depth 16 png48:"$dir/rgb16.png"
convert "$page" "${res[@]}" -colorspace Gray -depth 16 -compress Zip "$dir/grey16.tif"
convert "$page" "${res[@]}" -fill '#1f3f8f' -opaque black -type Palette png8:"$dir/palette.png"
# Colour black everywhere and the sheet transparent: without flattening on white the page is black.
convert "$page" "${res[@]}" -negate -alpha copy -channel RGB -evaluate set 0 +channel -type TrueColorAlpha png32:"$dir/alpha.png"
convert "$page" -units Undefined -density 0 -strip "$dir/no-resolution.png"
convert "$page" -units PixelsPerInch -density 1 "$dir/dpi1.png"
convert "$page" -units PixelsPerInch -density 10000 "$dir/dpi10000.png"
convert "$page" -units PixelsPerInch -density 72 "$dir/dpi72.png"
convert "$page" -units PixelsPerInch -density 600 "$dir/dpi600.png"
