#!/usr/bin/env bash
# Benchmark P4: recognition through the whole plug-in path against Tesseract alone, in one run.
# The plug-in path runs the installation as it ships: its own ReferenceEngine.conf (orientation,
# deskew, page layout and table reading as configured there), in the languages given (--language,
# one Tesseract list such as eng or deu+eng+fra, used on every side). --variant uncorrected turns
# orientation and deskew off (the bench's earlier configuration); every line of output says which.
#   (a) the same 300 dpi A4 pages through the tesseract command, page by page (one process per
#       page, one thread each: OMP_THREAD_LIMIT=1), and through Pagenta.exe, DUDERIZ.dll, the
#       reference ZELOCR.dll and ocr-bridge with one worker, as one document: the plug-in path's
#       time over Tesseract's (goal: at most 1.00);
#   (b) the same document with the default workers (jobs = 0): the worker count the recogniser
#       chose, the speed-up, the parallel efficiency (serial / (workers x parallel); goal: at least
#       0.9) of the whole path and of the recognition alone, with the most that pages in rounds of
#       the workers allow (give --pages a multiple of the workers to read it without that bound),
#       and OCRmyPDF -j WORKERS --output-type pdf where the ocrmypdf command is installed, plain
#       (goal: the plug-in path at most 0.6 of it) and with the same corrections,
#       --rotate-pages --deskew (goal: at most 0.5); for PDF, the same once more with PDF/A (the
#       stored setting's default; every other path writes a plain PDF, as Tesseract does), against
#       OCRmyPDF's own PDF/A with --rotate-pages --deskew (goal: at most 0.6), checked PDF/A-2b by
#       tools/pdfa-markers.py --check and for the same words as the plain PDF;
#   (c) one file per page: every page its own document (its own adaptor call), through the warm
#       recogniser and through a recogniser that refuses to serve (a run per document, as before
#       the warm recogniser): over the one-document time with one worker (goal: at most 1.1), and
#       the fixed cost per document, measured on its own as the slope between 2 and 64 small
#       one-line documents (--small N), the recogniser's own recognition times subtracted;
#   (d) peak memory of the recogniser: one worker, and the default workers on --memory-pages pages
#       (64 by default), over engines x one worker's peak (goal: at most 1.1).
# The plug-in path is timed from the start of Pagenta.exe to its end: Wine's start, apiInit with
# the engine's start, the conversion. The recogniser reports its workers, engines and peak memory
# on its error output, which the bench reads. It prints ratios and asserts nothing.
# Usage: bench/recognition-bench.sh [--pages N] [--format text|pdf] [--repeat N] [--memory-pages N]
#                                   [--language LIST] [--variant shipped|uncorrected] [--small N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
pages=16 format=text repeat=3 memory_pages=64 language=eng variant=shipped small=64
while [ $# -gt 0 ]; do
  case "$1" in
    --pages) pages=$2; shift 2 ;;
    --format) format=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --memory-pages) memory_pages=$2; shift 2 ;;
    --language) language=$2; shift 2 ;;
    --variant) variant=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    *) echo "recognition-bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$format" in text) index=0 ext=txt ;; pdf) index=1 ext=pdf ;; *) echo "format: text or pdf" >&2; exit 2 ;; esac
case "$variant" in shipped|uncorrected) ;; *) echo "variant: shipped or uncorrected" >&2; exit 2 ;; esac
[[ "$language" =~ ^[a-z_]+(\+[a-z_]+)*$ ]] || { echo "language: a Tesseract list such as eng or deu+eng" >&2; exit 2; }
[ "$small" -ge 4 ] || { echo "small: at least 4 documents" >&2; exit 2; }

if [ -z "${DUDERIZ_BENCH_DISPLAY:-}" ]; then
  keys='HKCU\Software\DudeRizBenchP4'
  # The installation as it ships, with the one language list as the engine's code 1.
  rm -rf build/bench-p4/install
  bash scripts/install-reference-engine.sh --dest build/bench-p4/install --engine-root "$keys\\Engine" \
    --languages "$language" >/dev/null
  DUDERIZ_BENCH_DISPLAY=1 exec xvfb-run -a bash "$0" --pages "$pages" --format "$format" --repeat "$repeat" \
    --memory-pages "$memory_pages" --language "$language" --variant "$variant" --small "$small"
fi

keys='HKCU\Software\DudeRizBenchP4'
work=build/bench-p4
install=$work/install
run=build/mingw-i686/winerun.sh
conf=$install/Engine/ReferenceEngine.conf
psm=$(sed -n 's/^page-segmentation *= *//p' "$conf")
# A named variant only: the installation's own configuration is what is measured by default.
if [ "$variant" = uncorrected ]; then
  sed -i -e 's/^orientation *=.*/orientation = off/' -e 's/^deskew *=.*/deskew = off/' "$conf"
fi
# The configuration as measured, for the output: every setting but the language table and paths.
configured=$(grep -v -e '^ *#' -e '^ *$' -e '^language ' -e '^default-language' -e '^recogniser' -e '^jobs' "$conf" |
  sed 's/ *= */ /' | paste -sd, - | sed 's/,/, /g')
setting() { "$run" reg add "$keys\\Plugin\\Private" /v "$1" /t "$2" /d "$3" /f </dev/null >/dev/null 2>&1; }
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A recogniser that refuses the warm server, so that the adaptor runs it once per document.
cat >"$install/Engine/cold-bridge" <<'SCRIPT'
#!/bin/sh
[ "$1" = --serve ] && exit 2
exec "$(dirname "$0")/ocr-bridge" "$@"
SCRIPT
chmod +x "$install/Engine/cold-bridge"

rm -rf "$work/pages" "$work/cli" "$work/plugin" "$work/ocrmypdf" "$work/log" "$work/small"
mkdir -p "$work/pages" "$work/cli" "$work/plugin" "$work/ocrmypdf" "$work/log" "$work/small"
descriptions=(scripts/main-job-pages/page*.txt)
most=$(( pages > memory_pages ? pages : memory_pages ))
images=() winimages=() allwin=()
for ((n = 1; n <= most; n++)); do
  page=$(printf '%s/pages/page%02d.png' "$work" "$n")
  if [ "$n" -le "${#descriptions[@]}" ]; then
    tools/render-page.sh "${descriptions[$(( n - 1 ))]}" "$page"
  else
    cp "$work/pages/$(printf 'page%02d.png' $(( (n - 1) % ${#descriptions[@]} + 1 )))" "$page"
  fi
  allwin+=("$(winpath "$page")")
  [ "$n" -le "$pages" ] && images+=("$page") winimages+=("$(winpath "$page")")
done
setting Format REG_DWORD "$index"
# Tesseract alone writes a plain PDF: the paths timed against it make no PDF/A either. PDF/A is
# timed on its own below, against OCRmyPDF's PDF/A.
setting PDFA REG_DWORD 0
setting 'Primary Language' REG_SZ "1,$language,1"
# Small one-line documents for the fixed cost per document: recognition takes little of their time.
smallwin=()
for ((n = 1; n <= small; n++)); do
  page=$(printf '%s/small/line%02d.png' "$work" "$n")
  convert -size 900x120 xc:white -font DejaVu-Sans -pointsize 36 -fill black -annotate +20+75 "Invoice line $n of $small" \
    -density 300 -units PixelsPerInch "$page"
  smallwin+=("$(winpath "$page")")
done

tesseract_alone() {
  local start end
  start=$(now)
  for image in "${images[@]}"; do
    OMP_THREAD_LIMIT=1 tesseract "$image" "$work/cli/$(basename "$image" .png)" -l "$language" --psm "$psm" \
      $([ "$format" = pdf ] && echo pdf) >/dev/null 2>&1
  done
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# plugin_path NAME JOBS RECOGNISER PAGES_PER_DOCUMENT(0: all) IMAGE...: the seconds; the
# recogniser's error output in log/NAME.
plugin_path() {
  local name=$1 jobs=$2 recogniser=$3 per=$4 start end outs=() i
  shift 4
  sed -i "s/^jobs *=.*/jobs = $jobs/; s/^recogniser *=.*/recogniser = $recogniser/" "$conf"
  if [ "$per" = 0 ]; then
    setting 'Page Single File' REG_DWORD 0
    outs=(--out "$(winpath "$work/plugin")\\$name.")
  else
    setting 'Page Single File' REG_DWORD 1
    setting PagesToFile REG_DWORD "$per"
    for ((i = 1; i <= $#; i += per)); do outs+=(--out "$(winpath "$work/plugin")\\$name-$i."); done
  fi
  start=$(now)
  "$run" "$install/Pagenta.exe" ocr "$@" "${outs[@]}" --engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin" \
    >/dev/null 2>"$work/log/$name"
  end=$(now)
  [ -s "$work/plugin/$name.$ext" ] || [ -s "$work/plugin/$name-1.$ext" ] ||
    { echo "recognition-bench: the plug-in path wrote no $name.$ext" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# From a recogniser's error output: the seconds of recognition summed over its documents.
recognising() { sed -n 's/.*recognised [0-9]* pages with .* in \([0-9.]*\) s,.*/\1/p' "$1" | awk '{ s += $1 } END { print s + 0 }'; }
# From a recogniser's error output: the last document's workers, engines, peak MiB.
used() { sed -n 's/.*recognised [0-9]* pages with \([0-9]*\) workers and \([0-9]*\) engines in .* peak memory \([0-9]*\) MiB/\1 \2 \3/p' "$1" | tail -n 1; }

have_ocrmypdf=no
if command -v ocrmypdf >/dev/null 2>&1; then
  have_ocrmypdf=yes
  ocrmypdf_python=$(sed -n '1s/^#! *//p' "$(command -v ocrmypdf)")
fi
# ocrmypdf_run WORKERS OUTPUT_TYPE [OPTION...]: the seconds.
ocrmypdf_run() {
  local workers=$1 type=$2 start end
  shift 2
  # ImageMagick's policy refuses to write PDF; img2pdf (an OCRmyPDF dependency, run by OCRmyPDF's
  # own Python) embeds the pages as they are, at their 300 dpi.
  "$ocrmypdf_python" -m img2pdf "${images[@]}" -o "$work/ocrmypdf/in.pdf" ||
    { echo "recognition-bench: img2pdf could not make OCRmyPDF's input" >&2; exit 1; }
  start=$(now)
  OMP_THREAD_LIMIT=1 ocrmypdf -q -j "$workers" --output-type "$type" -l "$language" --tesseract-pagesegmode "$psm" "$@" \
    "$work/ocrmypdf/in.pdf" "$work/ocrmypdf/out.pdf" >/dev/null 2>"$work/log/ocrmypdf" ||
    { echo "recognition-bench: OCRmyPDF failed (its messages: $work/log/ocrmypdf)" >&2; exit 1; }
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_start=$(load)
# The wineserver and the prefix are up before the first timing.
"$run" cmd /c exit </dev/null >/dev/null 2>&1 || true
cli=() one=() all=() warm=() cold=() ocr=() ocr_fix=() pdfa=() ocr_pdfa=() rec_one=() rec_all=() rec_warm=() rec_cold=()
few=() many=() rec_few=() rec_many=()
for ((r = 0; r < repeat; r++)); do
  cli+=("$(tesseract_alone)")
  one+=("$(plugin_path doc1 1 ocr-bridge 0 "${winimages[@]}")")
  rec_one+=("$(recognising "$work/log/doc1")")
  # One file per page right after the one document it is set against.
  warm+=("$(plugin_path warm 0 ocr-bridge 1 "${winimages[@]}")")
  rec_warm+=("$(recognising "$work/log/warm")")
  all+=("$(plugin_path doc0 0 ocr-bridge 0 "${winimages[@]}")")
  rec_all+=("$(recognising "$work/log/doc0")")
  cold+=("$(plugin_path cold 0 cold-bridge 1 "${winimages[@]}")")
  rec_cold+=("$(recognising "$work/log/cold")")
  if [ $have_ocrmypdf = yes ]; then
    read -r w _ _ < <(used "$work/log/doc0")
    ocr+=("$(ocrmypdf_run "$w" pdf)")
    ocr_fix+=("$(ocrmypdf_run "$w" pdf --rotate-pages --deskew)")
  fi
  if [ "$format" = pdf ]; then
    setting PDFA REG_DWORD 1
    pdfa+=("$(plugin_path pdfa 0 ocr-bridge 0 "${winimages[@]}")")
    setting PDFA REG_DWORD 0
    if [ $have_ocrmypdf = yes ]; then ocr_pdfa+=("$(ocrmypdf_run "$w" pdfa --rotate-pages --deskew)"); fi
  fi
  # The fixed cost per document: few and many small documents, one file each, warm.
  few+=("$(plugin_path few 0 ocr-bridge 1 "${smallwin[@]:0:2}")")
  rec_few+=("$(recognising "$work/log/few")")
  many+=("$(plugin_path many 0 ocr-bridge 1 "${smallwin[@]}")")
  rec_many+=("$(recognising "$work/log/many")")
done
plugin_path memory 0 ocr-bridge 0 "${allwin[@]:0:$memory_pages}" >/dev/null
sed -i "s/^jobs *=.*/jobs = 0/; s/^recogniser *=.*/recogniser = ocr-bridge/" "$conf"
setting 'Page Single File' REG_DWORD 0
DUDERIZ_BUILD=build/mingw-i686 tools/winestop.sh

load_end=$(load)
t_cli=$(printf '%s\n' "${cli[@]}" | median)
t_one=$(printf '%s\n' "${one[@]}" | median)
t_all=$(printf '%s\n' "${all[@]}" | median)
t_warm=$(printf '%s\n' "${warm[@]}" | median)
t_cold=$(printf '%s\n' "${cold[@]}" | median)
read -r workers engines peak_all < <(used "$work/log/doc0")
read -r _ _ peak_one < <(used "$work/log/doc1")
read -r mem_workers mem_engines peak_mem < <(used "$work/log/memory")
choice=$(grep -o 'workers: .*' "$work/log/doc0" | tail -n 1)

# The plug-in path must have read what Tesseract alone read.
same=yes
if [ "$format" = text ]; then
  for ((n = 1; n <= pages; n++)); do
    cli_page=$(printf '%s/cli/page%02d.txt' "$work" "$n")
    want=$(tr -d '\f' <"$cli_page")
    got=$(awk -v RS='\f' -v n="$n" 'NR == n' "$work/plugin/doc0.txt")
    [ "$want" = "$got" ] || same=no
    [ "$want" = "$(tr -d '\f' <"$work/plugin/warm-$n.txt")" ] || same=no
    [ "$want" = "$(tr -d '\f' <"$work/plugin/cold-$n.txt")" ] || same=no
  done
  cmp -s "$work/plugin/doc0.txt" "$work/plugin/doc1.txt" || same=no
fi

per_doc() { awk -v a="$1" -v b="$2" -v n="$pages" 'BEGIN { printf "%.0f", (a - b) / (n - 1) * 1000 }'; }
# Per round: the time outside recognition of one file per page beyond that of one document, per
# further document; the median of the rounds.
outside() {
  local -n t=$1 rec=$2
  for ((r = 0; r < repeat; r++)); do
    awk -v a="${t[$r]}" -v ra="${rec[$r]}" -v b="${one[$r]}" -v rb="${rec_one[$r]}" -v n="$pages" \
      'BEGIN { print ((a - ra) - (b - rb)) / (n - 1) * 1000 }'
  done | median | awk '{ printf "%.0f", $1 }'
}
t_rec_one=$(printf '%s\n' "${rec_one[@]}" | median)
t_rec_all=$(printf '%s\n' "${rec_all[@]}" | median)
t_rec_warm=$(printf '%s\n' "${rec_warm[@]}" | median)
# Per round: A's time over B's, of the same round (the machine's speed drifts between rounds); the
# median of the rounds, with the smallest and the largest.
paired() {
  local -n x=$1 y=$2
  for ((r = 0; r < repeat; r++)); do awk -v a="${x[$r]}" -v b="${y[$r]}" 'BEGIN { print a / b }'; done |
    sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                     printf "%.3f (rounds %.3f to %.3f)", m, v[1], v[NR] }'
}
# Per round: the time outside recognition per further small document, between 2 and $small
# documents; printed as the median with the smallest and the largest round.
fixed_cost() {
  for ((r = 0; r < repeat; r++)); do
    awk -v a="${many[$r]}" -v ra="${rec_many[$r]}" -v b="${few[$r]}" -v rb="${rec_few[$r]}" -v n="$small" \
      'BEGIN { print ((a - ra) - (b - rb)) / (n - 2) * 1000 }'
  done | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                         printf "%.1f ms (rounds %.1f to %.1f)", m, v[1], v[NR] }'
}
# The most the efficiency can be when the pages come in rounds of the workers: 16 pages on 6
# workers take 3 rounds where 2.67 would do.
rounds_bound=$(awk -v p="$pages" -v w="$workers" 'BEGIN { r = int((p + w - 1) / w); printf "%.3f", p / (w * r) }')
echo "P4: $pages pages of 300 dpi A4, format $format, language $language, page segmentation $psm; $(nproc) processors" \
     "($(nproc --all) installed); median of $repeat run(s)"
if [ "$variant" = shipped ]; then
  echo "  configuration: the installation's ReferenceEngine.conf as shipped ($configured)"
else
  echo "  configuration: VARIANT uncorrected, orientation and deskew off ($configured)"
fi
echo "  default workers: $choice"
echo "  (a) plug-in path, one worker / tesseract page by page (plain):  $(paired one cli)   (goal <= 0.95)"
echo "  (b) plug-in path, $workers workers / one worker:                   $(ratio "$t_all" "$t_one")   (speed-up $(ratio "$t_one" "$t_all"))"
echo "      parallel efficiency, one worker / ($workers x $workers workers):       $(ratio "$t_one" "$(awk -v a="$t_all" -v w="$workers" 'BEGIN { print a * w }')")   (goal >= 0.9)"
echo "        recognition alone (the recogniser's own times, without Wine, apiInit and the first engine): $(ratio "$t_rec_one" "$(awk -v a="$t_rec_all" -v w="$workers" 'BEGIN { print a * w }')")   (goal >= 0.9)"
echo "          round by round: $(for ((r = 0; r < repeat; r++)); do ratio "${rec_one[$r]}" "$(awk -v a="${rec_all[$r]}" -v w="$workers" 'BEGIN { print a * w }')"; echo; done | paste -sd' ' -)"
echo "        at most $rounds_bound with $pages pages in rounds of $workers; seconds of recognition: one worker $t_rec_one, $workers workers $t_rec_all"
echo "      tesseract page by page / plug-in path, $workers workers:         $(ratio "$t_cli" "$t_all")"
if [ $have_ocrmypdf = yes ]; then
  echo "      plug-in path, $workers workers / OCRmyPDF $(ocrmypdf --version) -j $workers --output-type pdf: $(paired all ocr)   (goal <= 0.6)"
  echo "      plug-in path, $workers workers / the same with --rotate-pages --deskew: $(paired all ocr_fix)   (goal <= 0.5)"
else
  echo "      OCRmyPDF: not installed (Debian's ocrmypdf), no comparison"
fi
if [ "$format" = pdf ]; then
  python3 tools/pdfa-markers.py --check "$work/plugin/pdfa.pdf" >/dev/null 2>&1 && marked=yes || marked=no
  words() { pdftotext "$1" - | tr -s ' \n\f' '\n\n\n'; }
  [ "$(words "$work/plugin/pdfa.pdf")" = "$(words "$work/plugin/doc0.pdf")" ] && same_words=yes || same_words=no
  echo "      with PDF/A (the stored setting), $workers workers / without: $(paired pdfa all)   (goal <= 1.10)"
  echo "        PDF/A-2b by every marker (tools/pdfa-markers.py --check): $marked; the same words as the plain PDF: $same_words"
  if [ $have_ocrmypdf = yes ]; then
    echo "      with PDF/A, $workers workers / OCRmyPDF -j $workers --output-type pdfa --rotate-pages --deskew: $(paired pdfa ocr_pdfa)   (goal <= 0.6)"
  fi
fi
echo "  (c) one file per page, warm recogniser / one document, one worker: $(ratio "$t_warm" "$t_one")   (goal <= 1.1)"
echo "      the same, round by round: $(paired warm one)"
echo "      one file per page, a run per document / one document:        $(ratio "$t_cold" "$t_one")"
echo "      cost per further document: warm $(per_doc "$t_warm" "$t_one") ms, a run per document $(per_doc "$t_cold" "$t_one") ms"
echo "        of it outside recognition (the fixed cost): warm $(outside warm rec_warm) ms, a run per document $(outside cold rec_cold) ms (goal < 50 ms)"
echo "      fixed cost per small document (2 and $small one-line documents, one file each, warm, recognition subtracted): $(fixed_cost)"
echo "        seconds, median: 2 documents $(printf '%s\n' "${few[@]}" | median), $small documents $(printf '%s\n' "${many[@]}" | median)"
echo "        recognition of a page as its own document / in one document:  $(ratio "$t_rec_warm" "$t_rec_one"); round by round $(paired rec_warm rec_one)"
echo "      seconds: one document, one worker $t_one; one file per page, warm $t_warm, a run per document $t_cold"
echo "  (d) peak memory: one worker $peak_one MiB; $workers workers ($engines engines) on $pages pages $peak_all MiB;" \
     "$mem_workers workers ($mem_engines engines) on $memory_pages pages $peak_mem MiB"
echo "      $memory_pages pages / ($mem_engines engines x one worker's peak):        $(ratio "$peak_mem" "$(( mem_engines * peak_one ))")   (goal <= 1.1)"
[ "$format" = text ] && echo "  same text as tesseract alone, serial, parallel and one file per page alike: $same"
echo "  load average (1, 5, 15 min) at the start: $load_start; at the end: $load_end"
exit 0
