#!/usr/bin/env bash
# Layout benchmark: character error rate per page and format through the whole plug-in path
# (Pagenta.exe, DUDERIZ.dll, the reference ZELOCR.dll, ocr-bridge) against `tesseract IMAGE - -l eng`
# with its default settings, on the layout pages of tools/layout-page.sh (two columns, the same as a
# grey noisy scan, a table, small print, a photographed page, a skewed and turned pages). Each page
# is scanned as its own document in every format, with the installation's configuration and, for
# comparison, with the earlier one (page segmentation 4 for every format, no orientation, no
# deskew). Then the cost of orientation detection and deskew per page: ocr-bridge on one worker
# with and without them. It prints tables and asserts nothing.
# Usage: bench/layout-bench.sh [--pages KIND,KIND,...] [--no-old]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
kinds=columns,grey,table,small,photo,skew,rotate90,rotate180,rotate270
old=1
while [ $# -gt 0 ]; do
  case "$1" in
    --pages) kinds=$2; shift 2 ;;
    --no-old) old=0; shift ;;
    *) echo "layout-bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
keys='HKCU\Software\DudeRizBenchLayout'
work=build/bench-layout
install=$work/install
if [ -z "${DUDERIZ_BENCH_DISPLAY:-}" ]; then
  bash scripts/install-reference-engine.sh --no-setup --dest "$install" --engine-root "$keys\\Engine" >/dev/null
  args=(--pages "$kinds"); [ $old = 1 ] || args+=(--no-old)
  DUDERIZ_BENCH_DISPLAY=1 exec xvfb-run -a bash "$0" "${args[@]}"
fi

run=build/mingw-i686/winerun.sh
conf=$install/Engine/ReferenceEngine.conf
setting() { "$run" reg add "$keys\\Plugin\\Private" /v "$1" /t "$2" /d "$3" /f </dev/null >/dev/null 2>&1; }
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
rate() { tools/cer.py "$@" | cut -d' ' -f1; }

rm -rf "$work/pages" "$work/out" && mkdir -p "$work/pages" "$work/out"
IFS=, read -r -a pages <<<"$kinds"
for k in "${pages[@]}"; do
  ext=png; [ "$k" = photo ] && ext=jpg
  tools/layout-page.sh "$k" "$work/pages/$k.$ext"
done
image() { if [ -f "$work/pages/$1.jpg" ]; then echo "$work/pages/$1.jpg"; else echo "$work/pages/$1.png"; fi; }

setting 'Page Single File' REG_DWORD 0
setting 'Primary Language' REG_SZ '1,English,1'
setting PDFA REG_DWORD 0
formats=(txt pdf rtf xls)
# One scan of a page to a format, read back as text: the CER against the page's text.
scan() {
  local page=$1 index=$2 tag=$3 f=${formats[$2]} base
  base="$work/out/$page-$tag"
  setting Format REG_DWORD "$index"
  rm -f "$base.$f"
  "$run" "$install/Pagenta.exe" ocr "$(winpath "$(image "$page")")" --out "$(winpath "$work/out")\\$page-$tag." \
    --engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin" >/dev/null 2>&1 || true
  [ -s "$base.$f" ] || { echo "none"; return; }
  case "$f" in
    txt) rate "$base.txt" "$work/pages/$page.txt" ;;
    pdf) tools/read-back.py pdf "$base.pdf" "$base.pdf.txt" && rate "$base.pdf.txt" "$work/pages/$page.txt" ;;
    rtf) tools/read-back.py rtf "$base.rtf" "$base.rtf.txt" && rate "$base.rtf.txt" "$work/pages/$page.txt" ;;
    xls) tools/read-back.py xlsx "$base.xls" "$base.xls.txt" &&
           rate --skip-prefix '# Page ' "$base.xls.txt" "$work/pages/$page.txt" ;;
  esac
}

configurations=(new)
[ $old = 1 ] && configurations+=(old)
cp "$conf" "$work/new.conf"
sed -e 's/^page-segmentation *=.*/page-segmentation = 4/' -e 's/^table-page-segmentation *=.*/table-page-segmentation = 0/' \
    -e 's/^orientation *=.*/orientation = off/' -e 's/^deskew *=.*/deskew = off/' "$work/new.conf" >"$work/old.conf"

"$run" cmd /c exit </dev/null >/dev/null 2>&1 || true
declare -A cer
for k in "${pages[@]}"; do
  OMP_THREAD_LIMIT=1 tesseract "$(image "$k")" - -l eng 2>/dev/null >"$work/out/$k-tesseract.txt"
  cer[$k,tess]=$(rate "$work/out/$k-tesseract.txt" "$work/pages/$k.txt")
  # Its own PDF read by the same reader, for the PDF column: pdftotext orders a table's words its own way.
  OMP_THREAD_LIMIT=1 tesseract "$(image "$k")" "$work/out/$k-tesseract" -l eng pdf >/dev/null 2>&1
  tools/read-back.py pdf "$work/out/$k-tesseract.pdf" "$work/out/$k-tesseract.pdf.txt"
  cer[$k,tesspdf]=$(rate "$work/out/$k-tesseract.pdf.txt" "$work/pages/$k.txt")
  for c in "${configurations[@]}"; do
    cp "$work/$c.conf" "$conf"
    for i in 0 1 2 3; do cer[$k,$c,$i]=$(scan "$k" "$i" "$c"); done
  done
done
cp "$work/new.conf" "$conf"
DUDERIZ_BUILD=build/mingw-i686 tools/winestop.sh

echo "Character error rate (%), English; tesseract alone: \`tesseract IMAGE - -l eng\` (automatic layout)"
echo "plug-in: host, plug-in, reference adaptor and ocr-bridge with the installed ReferenceEngine.conf"
[ $old = 1 ] && echo "earlier: the same with page segmentation 4 for every format, no orientation, no deskew"
header="| page | tesseract alone | its pdf | plug-in txt | pdf | rtf | xls |"
rule="|---|---|---|---|---|---|---|"
[ $old = 1 ] && header+=" earlier txt | pdf | rtf | xls |" && rule+="---|---|---|---|"
echo "$header"; echo "$rule"
for k in "${pages[@]}"; do
  row="| $k | ${cer[$k,tess]} | ${cer[$k,tesspdf]} | ${cer[$k,new,0]} | ${cer[$k,new,1]} | ${cer[$k,new,2]} | ${cer[$k,new,3]} |"
  [ $old = 1 ] && row+=" ${cer[$k,old,0]} | ${cer[$k,old,1]} | ${cer[$k,old,2]} | ${cer[$k,old,3]} |"
  echo "$row"
done

# Orientation and deskew: the same pages through ocr-bridge on one worker, with and without them.
images=()
for k in "${pages[@]}"; do images+=("$(image "$k")"); done
now() { date +%s.%N; }
timed() { local s e; s=$(now); build/native/bin/ocr-bridge --jobs 1 "$@" eng text "$work/out/timing.txt" "${images[@]}" 2>/dev/null; e=$(now); awk -v a="$s" -v b="$e" 'BEGIN { print b - a }'; }
plain=$(timed) both=$(timed --orient --deskew) osd=$(timed --orient)
echo
echo "Orientation and deskew, ${#images[@]} pages on one worker: $(awk -v p="$plain" -v b="$both" -v o="$osd" -v n=${#images[@]} \
  'BEGIN { printf "without %.2f s, with orientation %.2f s, with both %.2f s: %.2f s per page (orientation %.2f s), %.1f %% more", p, o, b, (b - p) / n, (o - p) / n, 100 * (b - p) / p }')"
exit 0
