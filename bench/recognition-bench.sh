#!/usr/bin/env bash
# Benchmark P4: recognition through the whole plug-in path against Tesseract alone, in one run.
#   (a) the same 300 dpi A4 pages through the tesseract command, page by page (one process per
#       page, one thread each: OMP_THREAD_LIMIT=1), and through Pagenta.exe, DUDERIZ.dll, the
#       reference ZELOCR.dll and ocr-bridge with one worker, as one document: the plug-in path's
#       time over Tesseract's (goal: at most 1.02);
#   (b) the same document with one worker per processor: Tesseract's page-by-page time over the
#       plug-in path's, the parallel speed-up (goal: at least 4.7 on 15 cores).
# The plug-in path is timed from the start of Pagenta.exe to its end: Wine's start, apiInit with
# the engine's start, the conversion. It prints ratios and the processor count, and asserts nothing.
# Usage: bench/recognition-bench.sh [--pages N] [--format text|pdf] [--repeat N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
pages=16 format=text repeat=3
while [ $# -gt 0 ]; do
  case "$1" in
    --pages) pages=$2; shift 2 ;;
    --format) format=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "recognition-bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$format" in text) index=0 ext=txt ;; pdf) index=1 ext=pdf ;; *) echo "format: text or pdf" >&2; exit 2 ;; esac

if [ -z "${DUDERIZ_BENCH_DISPLAY:-}" ]; then
  keys='HKCU\Software\DudeRizBenchP4'
  bash scripts/install-reference-engine.sh --dest build/bench-p4/install --engine-root "$keys\\Engine" >/dev/null
  DUDERIZ_BENCH_DISPLAY=1 exec xvfb-run -a bash "$0" --pages "$pages" --format "$format" --repeat "$repeat"
fi

keys='HKCU\Software\DudeRizBenchP4'
work=build/bench-p4
install=$work/install
run=build/mingw-i686/winerun.sh
conf=$install/Engine/ReferenceEngine.conf
language=eng psm=$(sed -n 's/^page-segmentation *= *//p' "$conf")
# The same work on both sides: Tesseract alone neither turns nor straightens pages
# (bench/layout-bench.sh measures what that costs).
sed -i -e 's/^orientation *=.*/orientation = off/' -e 's/^deskew *=.*/deskew = off/' "$conf"
setting() { "$run" reg add "$keys\\Plugin\\Private" /v "$1" /t "$2" /d "$3" /f </dev/null >/dev/null 2>&1; }
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

rm -rf "$work/pages" "$work/cli" "$work/plugin" && mkdir -p "$work/pages" "$work/cli" "$work/plugin"
descriptions=(scripts/main-job-pages/page*.txt)
images=() winimages=()
for ((n = 1; n <= pages; n++)); do
  page=$(printf '%s/pages/page%02d.png' "$work" "$n")
  tools/render-page.sh "${descriptions[$(( (n - 1) % ${#descriptions[@]} ))]}" "$page"
  images+=("$page") winimages+=("$(winpath "$page")")
done
setting Format REG_DWORD "$index"
setting 'Page Single File' REG_DWORD 0
setting 'Primary Language' REG_SZ '1,English,1'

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

plugin_path() {
  local jobs=$1 start end
  sed -i "s/^jobs *=.*/jobs = $jobs/" "$conf"
  start=$(now)
  "$run" "$install/Pagenta.exe" ocr "${winimages[@]}" --out "$(winpath "$work/plugin")\\doc$jobs." \
    --engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin" >/dev/null
  end=$(now)
  [ -s "$work/plugin/doc$jobs.$ext" ] || { echo "recognition-bench: the plug-in path wrote no doc$jobs.$ext" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_start=$(load)
# The wineserver and the prefix are up before the first timing.
"$run" cmd /c exit </dev/null >/dev/null 2>&1 || true
cli=() one=() all=()
for ((r = 0; r < repeat; r++)); do
  cli+=("$(tesseract_alone)")
  one+=("$(plugin_path 1)")
  all+=("$(plugin_path 0)")
done
sed -i "s/^jobs *=.*/jobs = 0/" "$conf"
DUDERIZ_BUILD=build/mingw-i686 tools/winestop.sh

load_end=$(load)
t_cli=$(printf '%s\n' "${cli[@]}" | median)
t_one=$(printf '%s\n' "${one[@]}" | median)
t_all=$(printf '%s\n' "${all[@]}" | median)

# The plug-in path must have read what Tesseract alone read.
same=yes
if [ "$format" = text ]; then
  for ((n = 1; n <= pages; n++)); do
    cli_page=$(printf '%s/cli/page%02d.txt' "$work" "$n")
    want=$(tr -d '\f' <"$cli_page")
    got=$(awk -v RS='\f' -v n="$n" 'NR == n' "$work/plugin/doc0.txt")
    [ "$want" = "$got" ] || same=no
  done
  cmp -s "$work/plugin/doc0.txt" "$work/plugin/doc1.txt" || same=no
fi

cores=$(nproc)
echo "P4: $pages pages of 300 dpi A4, format $format, language $language, page segmentation $psm; $cores processors; median of $repeat run(s)"
echo "  (a) plug-in path, one worker / tesseract page by page:      $(ratio "$t_one" "$t_cli")   (goal <= 1.02)"
echo "  (b) tesseract page by page / plug-in path, $cores workers:      $(ratio "$t_cli" "$t_all")   (goal >= 4.7)"
echo "      plug-in path, one worker / plug-in path, $cores workers:    $(ratio "$t_one" "$t_all")"
[ "$format" = text ] && echo "  same text as tesseract alone, serial and parallel alike: $same"
echo "  load average (1, 5, 15 min) at the start: $load_start; at the end: $load_end"
exit 0
