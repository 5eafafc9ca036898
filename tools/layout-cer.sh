#!/usr/bin/env bash
# Character error rate per page of the layout set (tools/layout-set.sh) for `tesseract IMAGE -`
# with its default settings against ocr-bridge as the reference engine ships it (orientation on,
# deskew on, the page deadlines of ReferenceEngine.conf, text output) with `--layout auto`
# (Tesseract's layout alone) and `--layout best` (the layout chosen per page). A page where best
# is worse than Tesseract alone by more than 0.1 point is marked WORSE, one better by more than
# that "better". Then the time the second readings took: their sum over the set's pages, and the
# whole set's recognition time with best over that with auto. Prints tables, asserts nothing.
# Usage: tools/layout-cer.sh [--bridge PATH] [--keep DIR] [KIND...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bridge=$here/build/native/bin/ocr-bridge dir=
while [ $# -gt 0 ]; do
  case "$1" in
    --bridge) bridge=$2; shift 2 ;;
    --keep) dir=$2; shift 2 ;;
    --*) echo "layout-cer: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -x "$bridge" ] || { echo "layout-cer: no recogniser at $bridge (cmake --build --preset native)" >&2; exit 1; }
if [ -z "$dir" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir/out"
"$here/tools/layout-set.sh" "$dir" "$@"
export OMP_THREAD_LIMIT=1
# The deadlines of ReferenceEngine.conf (10 s per megapixel, at least 60 s), in milliseconds.
shipped=(--orient --deskew --page-deadline-per-megapixel 10000 --page-deadline-minimum 60000 --jobs 1)

pages=()
for gt in "$dir"/*.gt.txt; do
  base=${gt%.gt.txt}
  for image in "$base.png" "$base.jpg"; do [ -e "$image" ] && pages+=("$image"); done
done

# One page at a time, so that the times compare.
for image in "${pages[@]}"; do
  name=$(basename "${image%.*}")
  tesseract "$image" - 2>/dev/null >"$dir/out/$name.tesseract.txt"
  for layout in auto best; do
    start=$(date +%s%N)
    "$bridge" "${shipped[@]}" --layout "$layout" eng text "$dir/out/$name.$layout.txt" "$image" \
      2>"$dir/out/$name.$layout.err" || { echo "layout-cer: ocr-bridge failed on $name" >&2; cat "$dir/out/$name.$layout.err" >&2; exit 1; }
    echo $(( ($(date +%s%N) - start) / 1000000 )) >"$dir/out/$name.$layout.ms"
  done
done

rate() { "$here/tools/cer.py" "$1" "$2" | cut -d' ' -f1; }
printf '%-20s %10s %10s %10s  %-5s %8s  %s\n' page tesseract auto best kept 'extra s' ''
worse=0 better=0 again=0 extra=0 auto_ms=0 best_ms=0
for image in "${pages[@]}"; do
  name=$(basename "${image%.*}") gt=${image%.*}.gt.txt
  t=$(rate "$dir/out/$name.tesseract.txt" "$gt")
  a=$(rate "$dir/out/$name.auto.txt" "$gt")
  b=$(rate "$dir/out/$name.best.txt" "$gt")
  note=$(grep -m1 'layout read in mode' "$dir/out/$name.best.err" || true)
  kept=3 more=0
  if [ -n "$note" ]; then
    kept=$(sed -n 's/.*kept mode \([0-9]*\),.*/\1/p' <<<"$note")
    more=$(sed -n 's/.* \([0-9.]*\) s more$/\1/p' <<<"$note")
    again=$((again + 1))
  fi
  extra=$(echo "$extra + $more" | bc)
  auto_ms=$((auto_ms + $(cat "$dir/out/$name.auto.ms"))) best_ms=$((best_ms + $(cat "$dir/out/$name.best.ms")))
  mark=$(echo "$b > $t + 0.1" | bc)
  if [ "$mark" = 1 ]; then mark=WORSE worse=$((worse + 1))
  elif [ "$(echo "$b < $t - 0.1" | bc)" = 1 ]; then mark=better better=$((better + 1))
  else mark=; fi
  printf '%-20s %9s%% %9s%% %9s%%  %-5s %8s  %s\n' "$name" "$t" "$a" "$b" "$kept" "$more" "$mark"
done
echo
echo "${#pages[@]} pages: $better better than Tesseract alone, $worse worse by more than 0.1 point;" \
  "$again read a second time"
printf 'second readings: %.2f s in all, %.2f s per page of the set; the set with best takes %.2f times its time with auto\n' \
  "$extra" "$(echo "$extra / ${#pages[@]}" | bc -l)" "$(echo "$best_ms / $auto_ms" | bc -l)"
echo "(ocr-bridge: --orient --deskew, the shipped page deadlines, one worker, text; tesseract: its defaults)"
