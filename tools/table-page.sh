#!/usr/bin/env bash
# Renders a test page holding a table, with ImageMagick, and writes its ground truth beside it:
# OUT.cells (one line per table row, its cells separated by TAB, in the printed form) and OUT.txt
# (the page's words in reading order).
#   grid      every row and column ruled (a stock list, one of its cells on two lines)
#   box       only a box around the table (the stock list)
#   rules     only horizontal rules: above and below the header, below the last row (a timetable
#             in a serif type with decimal commas and an empty cell)
#   plain     no lines at all, the columns aligned by white space (survey results in a typewriter
#             type: group separators, signs, percentages)
#   framed    the survey inside a border around the page: the border is no table, the survey is
#   spaced    the stock list without lines: the layout takes some of its columns for a table and
#             the others for text
#   stacked   two tables without lines one above the other, a caption between them
#   letter    an A4 letter: a letterhead and a footer under and over rules, paragraphs, an unruled
#             table between them, a signature
#   receipt   a till receipt, 80 mm wide at 203 dpi: item and price on one line
#   till      the receipt in a till's small typewriter type
#   receipt-photo  the receipt photographed: tilted, blurred, noisy, JPEG
#   grey      the grid page as a grey, noisy, slightly blurred scan
#   photo     the box page photographed: uneven light, a slight tilt, blur, 200 dpi JPEG
# Text columns are left aligned, number columns right aligned, as people set them.
# Usage: tools/table-page.sh KIND OUT.png|OUT.jpg
set -euo pipefail
# ImageMagick draws a seeded noise per thread, each from its own share of the rows: one thread,
# so that a machine with another processor count renders the same page.
export MAGICK_THREAD_LIMIT=1
[ $# -eq 2 ] || { echo "usage: table-page.sh KIND OUT" >&2; exit 2; }
kind=$1 out=$2
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -r "$font" ] || { echo "table-page: no font at $font (Debian package fonts-dejavu-core)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
base=${out%.*}

draw=()      # ImageMagick drawing arguments
pointsize=11 density=300

# The width in pixels of TEXT as drawn.
text_width() {
  convert -density "$density" -font "$font" -pointsize "$pointsize" label:"$1" -format %w info:
}

# Draws TEXT with its top-left corner's baseline at X,Y; -annotate reads % and a leading @.
text_at() {
  local text=${3//\\/\\\\}
  text=${text//%/%%}
  [ "${text:0:1}" = "@" ] && text="\\$text"
  draw+=(-stroke none -fill black -annotate "+$1+$2" "$text")
}

line() { draw+=(-stroke black -strokewidth 3 -fill none -draw "line $1,$2 $3,$4"); }

# table LEFT TOP STYLE ALIGN WIDTHS... < rows: lays out the rows of standard input (cells by TAB)
# in columns of the given widths, each cell left (l) or right (r) aligned as ALIGN says ("lllrr"),
# and draws the rules of STYLE (grid, box, rules, plain). Sets table_bottom.
table() {
  local left=$1 top=$2 style=$3 align=$4
  shift 4
  local widths=("$@") pad=$(( pointsize * density / 72 / 2 ))
  local row_h=$(( pointsize * density * 2 / 72 )) ascent=$(( pointsize * density * 3 / 4 / 72 ))
  local right=$left w
  for w in "${widths[@]}"; do right=$(( right + w )); done
  local step=$(( pointsize * density * 13 / 720 ))
  local y=$top rows=0 r c x cells cell parts k lines extra
  while IFS= read -r r; do
    # TAB is white space to read, which would join empty cells: split at another separator.
    IFS=$'\x1f' read -r -a cells <<<"${r//$'\t'/$'\x1f'}"
    x=$left extra=0
    for c in "${!cells[@]}"; do
      # A | in a cell breaks it into lines: a cell that wraps.
      IFS='|' read -r -a parts <<<"${cells[$c]}"
      for k in "${!parts[@]}"; do
        cell=${parts[$k]}
        [ -n "$cell" ] || continue
        if [ "${align:$c:1}" = r ]; then
          text_at $(( x + widths[c] - pad - $(text_width "$cell") )) $(( y + row_h / 2 + ascent / 2 + k * step )) "$cell"
        else
          text_at $(( x + pad )) $(( y + row_h / 2 + ascent / 2 + k * step )) "$cell"
        fi
      done
      [ ${#parts[@]} -gt $(( extra + 1 )) ] && extra=$(( ${#parts[@]} - 1 ))
      x=$(( x + widths[c] ))
    done
    printf '%s\n' "${r//|/ }" >>"$base.cells"
    printf '%s\n' "${r//|/ }" | tr '\t' ' ' | tr -s ' ' >>"$base.txt"
    y=$(( y + extra * step ))
    y=$(( y + row_h ))
    rows=$(( rows + 1 ))
    if [ "$style" = grid ] || { [ "$style" = rules ] && [ $rows -eq 1 ]; }; then line $left $y $right $y; fi
  done
  case "$style" in
    grid)
      line $left $top $right $top
      x=$left
      line $x $top $x $y
      for w in "${widths[@]}"; do x=$(( x + w )); line $x $top $x $y; done
      ;;
    box) line $left $top $right $top; line $left $y $right $y; line $left $top $left $y; line $right $top $right $y ;;
    rules) line $left $top $right $top; line $left $y $right $y ;;
  esac
  table_bottom=$y
}

paragraph() { # X Y TEXT...: one printed line per argument; sets paragraph_bottom
  local x=$1 y=$2 l
  shift 2
  for l in "$@"; do
    text_at "$x" "$y" "$l"
    printf '%s\n' "$l" >>"$base.txt"
    y=$(( y + pointsize * density * 17 / 720 ))
  done
  paragraph_bottom=$y
}

render() { # WIDTHxHEIGHT FILE
  convert -size "$1" xc:white -units PixelsPerInch -density "$density" -font "$font" -pointsize "$pointsize" \
    "${draw[@]}" -colorspace Gray -depth 8 "$2"
}

stock_page() { # STYLE FILE: an A5 landscape page with a title, the stock table and a note
  : >"$base.cells"; : >"$base.txt"
  paragraph 300 300 "Stock count of the western store, second quarter"
  # Ruled between its rows, a cell may wrap onto a second line and the row stays one.
  local toner="Printer toner"
  [ "$1" = grid ] && toner="Printer toner,|black"
  table 300 $(( paragraph_bottom + 40 )) "$1" lllrr 620 300 420 260 380 <<EOF
Item	Code	Received	Count	Price
Paper clips	007	2026-03-14	12	1.20
Stapler	014	2026-03-15	3	14.50
Blue pens	052	2026-03-18	40	0.85
Envelopes	023	2026-04-02	500	23.00
$toner	089	2026-04-09	2	1,249.90
Desk lamp	031	2026-04-21	1	38.75
Café filters	046	2026-05-06	250	4.05
EOF
  paragraph 300 $(( table_bottom + 120 )) "Counted by the morning shift; the toner was ordered again."
  render 2480x1754 "$2"
}

# A timetable in a serif type, European style: decimal commas, an empty cell, times as text.
timetable_page() { # STYLE FILE
  : >"$base.cells"; : >"$base.txt"
  font=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
  paragraph 300 300 "Departures from Malmö C, Saturday"
  table 300 $(( paragraph_bottom + 40 )) "$1" llllr 380 560 300 320 340 <<'EOF'
Train	Destination	Departs	Platform	Fare
IC 1043	Göteborg C	08:15	4	312,50
RE 5521	Lund C	08:22	2b	48,00
IC 1047	København H	08:40		96,75
RE 5529	Helsingborg C	09:05	1	87,20
NT 2210	Ystad	09:31	3	64,00
EOF
  paragraph 300 $(( table_bottom + 120 )) "Fares in kronor for one adult, second class; platform 2b is at the far end."
  render 2480x1754 "$2"
}

# Survey results in a typewriter type: group separators, signed numbers, percentages.
survey_page() { # STYLE FILE
  : >"$base.cells"; : >"$base.txt"
  font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf pointsize=10
  paragraph 300 300 "Survey of the reading rooms, answers by district"
  table 300 $(( paragraph_bottom + 60 )) "$1" lrrrl 560 360 360 380 520 <<'EOF'
District	Visits	Change	Share	Rated
North	12,480	-3.5	41%	good
Harbour	8,115	+12.0	27%	very good
Old Town	5,902	0.4	19%	fair
Hillside	3,870	-0.8	13%	good
EOF
  paragraph 300 $(( table_bottom + 120 )) "Change is in percent against last year; share of all visits."
  if [ "${3:-}" = framed ]; then line 150 150 2330 150; line 150 1600 2330 1600; line 150 150 150 1600; line 2330 150 2330 1600; fi
  render 2480x1754 "$2"
}

case "$kind" in
  grid) stock_page grid "$out" ;;
  box) stock_page box "$out" ;;
  spaced) stock_page plain "$out" ;;
  rules) timetable_page rules "$out" ;;
  plain) survey_page plain "$out" ;;
  framed) survey_page plain "$out" framed ;;
  grey)
    stock_page grid "$tmp/page.png"
    # A fixed seed: the same noise in every build.
    convert -seed 7 "$tmp/page.png" +level 22%,80% -attenuate 0.5 +noise Gaussian -blur 0x0.7 \
      -colorspace Gray -depth 8 "$out"
    ;;
  photo)
    stock_page box "$tmp/page.png"
    convert -seed 7 "$tmp/page.png" \( -size 3400x2700 gradient:gray96-gray66 -rotate 20 -gravity center -crop 2480x1754+0+0 +repage \) \
      -compose Multiply -composite -background gray70 -virtual-pixel background \
      -distort Perspective '0,0 30,40  2480,0 2440,15  0,1754 10,1730  2480,1754 2470,1748' \
      -rotate 1.0 -blur 0x1.0 -resize 66% -attenuate 0.3 +noise Gaussian -colorspace Gray -density 200 \
      -units PixelsPerInch -quality 75 "$out"
    ;;
  letter)
    : >"$base.cells"; : >"$base.txt"
    paragraph 300 300 "Lindqvist & Ørsted Joinery" "Harbour Road 12" "4021 Tønsberg"
    # The letterhead's rule and the footer's, of one length: rules that hold no table between them.
    line 300 $(( paragraph_bottom )) 2180 $(( paragraph_bottom ))
    line 300 3200 2180 3200
    paragraph 300 $(( paragraph_bottom + 160 )) "Dear Mrs Okonkwo-Baptiste,"
    paragraph 300 $(( paragraph_bottom + 60 )) \
      "thank you for your order of the oak shelves. We have made them to the measures you" \
      "gave us and list below what we delivered on Tuesday, with the price of each part."
    table 300 $(( paragraph_bottom + 40 )) plain llrr 760 460 300 400 <<'EOF'
Part	Wood	Pieces	Amount
Shelf board	oak	6	312.00
Side panel	oak	2	148.60
Back panel	birch ply	1	64.25
Brackets	steel	12	18.00
Total			542.85
EOF
    paragraph 300 $(( table_bottom + 100 )) \
      "Please pay the amount within thirty days to the account on our invoice. If a shelf" \
      "does not fit, call us and we will come and set it right at no cost to you."
    paragraph 300 $(( paragraph_bottom + 80 )) "Kind regards," "Astrid Lindqvist"
    paragraph 300 3280 "Registered in Tønsberg, company number 912 345 678, telephone 33 31 20 40"
    render 2480x3508 "$out"
    ;;
  receipt|till)
    # 80 mm at 203 dpi is 640 pixels; a thermal printer's small type. In a till's typewriter type
    # the layout reads the prices' whole and decimal parts as columns of their own.
    density=203 pointsize=9
    [ "$kind" = till ] && font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf pointsize=8
    : >"$base.cells"; : >"$base.txt"
    paragraph 40 70 "CORNER MARKET" "Station Street 4"
    table 20 $(( paragraph_bottom + 20 )) plain lr 460 160 <<'EOF'
Milk 1 litre	1.45
Rye bread	2.80
Apples 1 kg	3.19
Butter	2.35
Coffee beans	8.90
Eggs 10	3.20
Total	21.89
EOF
    paragraph 40 $(( table_bottom + 40 )) "Paid by card" "Thank you"
    render 640x$(( table_bottom + 200 )) "$out"
    ;;
  stacked)
    # Two tables set without lines, one above the other with a caption between: the layout takes
    # them for one table block, and each has columns of its own.
    : >"$base.cells"; : >"$base.txt"
    paragraph 300 300 "Opening hours and prices"
    table 300 $(( paragraph_bottom + 40 )) plain llr 600 500 400 <<'EOF'
Day	Hall	Opens
Monday	closed	
Tuesday	main	9.30
Saturday	main and east	10.00
EOF
    paragraph 300 $(( table_bottom + 60 )) "Tickets"
    printf 'Tickets\n' >>"$base.cells"
    table 300 $(( paragraph_bottom + 20 )) plain lrr 1000 300 400 <<'EOF'
Ticket	Age	Price
Adult	18+	12.50
Child	6-17	6.00
Family		29.00
EOF
    paragraph 300 $(( table_bottom + 100 )) "Children under six go free."
    render 2480x1754 "$out"
    ;;
  receipt-photo)
    # The receipt photographed on a table: tilted, blurred, noisy, a phone's JPEG.
    "$0" receipt "$tmp/receipt.png"
    cp "$tmp/receipt.cells" "$base.cells"; cp "$tmp/receipt.txt" "$base.txt"
    convert -seed 3 "$tmp/receipt.png" -background white -rotate 2 -blur 0x0.8 -attenuate 0.4 +noise Gaussian \
      -colorspace Gray -density 203 -units PixelsPerInch -quality 70 "$out"
    ;;
  *) echo "table-page: unknown kind $kind" >&2; exit 2 ;;
esac
