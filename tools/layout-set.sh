#!/usr/bin/env bash
# The layout choice's test set: pages of many kinds rendered with ImageMagick from the texts in
# tests/engine/layout-set, each written as DIR/KIND.png (a photographed one as DIR/KIND.jpg) with
# its text in reading order as DIR/KIND.gt.txt (for tools/cer.py; TABs separate a line's cells).
#   news2          a newspaper page: a headline across two columns of small serif print
#   news3          the same with three narrower columns
#   receipt        a till receipt, 80 mm at 203 dpi: item on the left, price on the right
#   form           an application form: labels, and the answers typed into boxes
#   letter-table   a letter holding a price table (tools/render-page.sh)
#   letter         a plain letter (tools/render-page.sh)
#   magazine       two columns of sans print on A4 (tools/layout-page.sh columns); magazine-grey,
#                  magazine-photo and magazine-skew are that script's grey, photo and skew pages
#   KIND-grey      a grey, noisy, slightly blurred scan of KIND
#   KIND-photo     KIND photographed: uneven light, tilt and perspective, blur, a phone's JPEG
# Every noise has a fixed seed: each build renders the same pages.
# Usage: tools/layout-set.sh DIR [KIND...]    (no KIND: every page of the set)
set -euo pipefail
# ImageMagick draws a seeded noise per thread, each from its own share of the rows: one thread,
# so that a machine with another processor count renders the same page.
export MAGICK_THREAD_LIMIT=1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
texts=$here/tests/engine/layout-set
all=(news2 news2-grey news2-photo news3 news3-grey receipt receipt-grey receipt-photo form form-grey
     letter-table letter-table-photo letter letter-grey letter-photo magazine magazine-grey magazine-photo
     magazine-skew)
[ $# -ge 1 ] || { echo "usage: layout-set.sh DIR [KIND...]" >&2; exit 2; }
dir=$1; shift
kinds=("$@"); [ ${#kinds[@]} -gt 0 ] || kinds=("${all[@]}")
mkdir -p "$dir"
fonts=/usr/share/fonts/truetype/dejavu
serif=$fonts/DejaVuSerif.ttf serif_bold=$fonts/DejaVuSerif-Bold.ttf
sans=$fonts/DejaVuSans.ttf sans_bold=$fonts/DejaVuSans-Bold.ttf mono=$fonts/DejaVuSansMono.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# -annotate and caption: read % as an escape and a leading @ as a file name.
literal() { local t=${1//\\/\\\\}; t=${t//%/%%}; [ "${t:0:1}" = "@" ] && t="\\$t"; printf '%s' "$t"; }

# A block of wrapped text WIDTH pixels wide at 300 dpi.
block() { # FONT POINTS WIDTH TEXTFILE OUT
  convert -size "$3x" -density 300 -font "$1" -pointsize "$2" -background white -fill black \
    caption:"$(literal "$(cat "$4")")" "$5"
}

# A headline over N columns of small serif print, as a newspaper sets them.
newspaper() { # N OUT GT
  local n=$1 width gutter points x=200 i args=()
  if [ "$n" = 2 ]; then width=1000 gutter=60 points=9; else width=660 gutter=50 points=8; fi
  block "$serif_bold" 20 2080 "$texts/news$n-head.txt" "$tmp/head.png"
  args+=("$tmp/head.png" -geometry +200+250 -composite -draw "rectangle 200,470 2280,474")
  cat "$texts/news$n-head.txt" >"$3"
  for ((i = 1; i <= n; i++)); do
    local part=$i
    [ "$n" = 2 ] && { [ $i = 1 ] && part=left || part=right; }
    block "$serif" "$points" "$width" "$texts/news$n-$part.txt" "$tmp/col$i.png"
    args+=("$tmp/col$i.png" -geometry "+$x+530" -composite)
    x=$((x + width + gutter))
    { echo; cat "$texts/news$n-$part.txt"; } >>"$3"
  done
  convert -size 2480x3508 xc:white -units PixelsPerInch -density 300 -fill black "${args[@]}" \
    -colorspace Gray -depth 8 "$2"
}

# A till receipt: 80 mm of paper at 203 dpi, a fixed-pitch font, prices flush right.
receipt() { # OUT GT
  local line=40 y=40 name price draw=() lines
  lines=$(wc -l <"$texts/receipt.txt")
  while IFS= read -r row; do
    if [[ $row == *$'\t'* ]]; then
      name=${row%%$'\t'*} price=${row#*$'\t'}
      draw+=(-gravity NorthWest -annotate "+24+$y" "$(literal "$name")"
             -gravity NorthEast -annotate "+24+$y" "$(literal "$price")")
    else
      draw+=(-gravity North -annotate "+0+$y" "$(literal "$row")")
    fi
    y=$((y + line))
    # A gap after the header and before the total, as tills print them.
    case "$row" in "Till "*|"Bin bags"*) y=$((y + line / 2)) ;; esac
  done <"$texts/receipt.txt"
  convert -size "640x$((y + 60))" xc:white -units PixelsPerInch -density 203 -font "$mono" -pointsize 9 \
    -fill black "${draw[@]}" -colorspace Gray -depth 8 "$1"
  cp "$texts/receipt.txt" "$2"
}

# A form: labels on the left, each answer typed into a box on the right.
form() { # OUT GT
  local y=560 label answer draw=()
  draw+=(-font "$sans_bold" -pointsize 16 -annotate +250+330 "$(head -n 1 "$texts/form.txt")"
         -font "$sans" -pointsize 11)
  while IFS=$'\t' read -r label answer; do
    draw+=(-fill none -stroke black -strokewidth 3 -draw "rectangle 1000,$((y - 70)) 2230,$((y + 30))"
           -fill black -stroke none -font "$sans" -annotate "+250+$y" "$(literal "$label")"
           -font "$mono" -annotate "+1030+$y" "$(literal "$answer")")
    y=$((y + 190))
  done < <(tail -n +2 "$texts/form.txt")
  convert -size 2480x3508 xc:white -units PixelsPerInch -density 300 -fill black "${draw[@]}" \
    -colorspace Gray -depth 8 "$1"
  cp "$texts/form.txt" "$2"
}

# The clean page of a kind.
clean() { # KIND OUT GT
  case "$1" in
    news2) newspaper 2 "$2" "$3" ;;
    news3) newspaper 3 "$2" "$3" ;;
    receipt) receipt "$2" "$3" ;;
    form) form "$2" "$3" ;;
    letter|letter-table) "$here/tools/render-page.sh" "$texts/$1.txt" "$2"; cp "$texts/$1.txt" "$3" ;;
    *) echo "layout-set: unknown kind $1" >&2; return 2 ;;
  esac
}

# tools/layout-page.sh's two columns, as that script degrades them.
magazine() { # LAYOUT-PAGE-KIND OUT
  "$here/tools/layout-page.sh" "$1" "$2"
  mv "${2%.*}.txt" "${2%.*}.gt.txt"
}

for kind in "${kinds[@]}"; do
  base=${kind%-grey}; base=${base%-photo}
  case "$kind" in
    magazine) magazine columns "$dir/$kind.png" ;;
    magazine-grey|magazine-skew) magazine "${kind#magazine-}" "$dir/$kind.png" ;;
    magazine-photo) magazine photo "$dir/$kind.jpg" ;;
    *-grey)
      clean "$base" "$tmp/page.png" "$dir/$kind.gt.txt"
      convert -seed 7 "$tmp/page.png" +level 22%,80% -attenuate 0.5 +noise Gaussian -blur 0x0.7 \
        -colorspace Gray -depth 8 "$dir/$kind.png"
      ;;
    *-photo)
      clean "$base" "$tmp/page.png" "$dir/$kind.gt.txt"
      read -r w h < <(identify -format '%w %h\n' "$tmp/page.png")
      density=$(identify -format '%x\n' -units PixelsPerInch "$tmp/page.png" | cut -d. -f1)
      # A shadow across the sheet, a camera not quite square to it, and a phone's JPEG: a sheet at
      # two thirds of its resolution, a receipt (held close) at one and a half times it.
      scale=66; [ "$base" = receipt ] && scale=150
      convert -seed 7 "$tmp/page.png" \( -size "${w}x$h" gradient:gray96-gray62 -rotate 20 -gravity center \
        -extent "${w}x$h" \) -compose Multiply -composite -background gray70 -virtual-pixel background \
        -distort Perspective "0,0 $((w / 60)),$((h / 60))  $w,0 $((w - w / 50)),$((h / 170))  0,$h $((w / 250)),$((h - h / 90))  $w,$h $((w - w / 250)),$((h - h / 400))" \
        -rotate 1.2 -blur 0x1.2 -resize "$scale%" -attenuate 0.3 +noise Gaussian -colorspace Gray \
        -units PixelsPerInch -density $((density * scale / 100)) -quality 70 "$dir/$kind.jpg"
      ;;
    *) clean "$kind" "$dir/$kind.png" "$dir/$kind.gt.txt" ;;
  esac
done
