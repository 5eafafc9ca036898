#!/usr/bin/env bash
# End-to-end cases of the MSVC-ABI build under Wine: its host stand-in and its by-value slot guard
# drive its plug-in, with the mingw-i686 build's adaptor, engine and reader stand-ins (their boundary
# is C) and the reference engine (the native build's ocr-bridge).
#   e2e.sh install   assembles the host folders below $DUDERIZ_BUILD/e2e and registers the engine
#   e2e.sh CASE      runs one case (see the case_* functions); exits non-zero when it fails
# Environment: DUDERIZ_BUILD (this build), DUDERIZ_GCC_BUILD (mingw-i686), DUDERIZ_NATIVE_BUILD.
set -uo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${DUDERIZ_BUILD:?}" "${DUDERIZ_GCC_BUILD:?}" "${DUDERIZ_NATIVE_BUILD:?}"
run="$DUDERIZ_BUILD/winerun.sh"
e2e="$DUDERIZ_BUILD/e2e"
msvc="$DUDERIZ_BUILD/bin"
gcc="$DUDERIZ_GCC_BUILD/bin"
keys='HKCU\Software\DuderizMsvcTests'

fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { "$run" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
reg() { "$run" reg "$@" </dev/null >/dev/null 2>&1; }
# A program of a host folder, its output without Wine's carriage returns; stderr to $scratch/stderr.
in_folder() {
  local program=$1; shift
  "$run" "$program" "$@" </dev/null 2>>"$scratch/stderr" | tr -d '\r'
}
scratch_for() {
  scratch="$e2e/scratch/$1"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  reg delete "$keys\\$1" /f || true
}

# The plug-in of this build in a host folder: the MSVC-ABI host as Pagenta.exe (the name the live log
# knows), the guard, the four modules, and the GCC runtime that the borrowed stand-ins import.
plugin_folder() {
  local dest=$1
  mkdir -p "$dest"
  cp "$msvc/PagentaMs.exe" "$dest/Pagenta.exe"
  cp "$msvc/AbiGuard.exe" "$msvc/DUDERIZ.dll" "$msvc/DudeRiz11Res.dll" "$msvc/Framework.dll" \
     "$msvc/TavoCommonLib.dll" "$dest/"
  cp "$gcc/libgcc_s_dw2-1.dll" "$gcc/libstdc++-6.dll" "$gcc/libwinpthread-1.dll" "$gcc/RecordingReader.exe" "$dest/"
}

install() {
  for f in "$msvc/PagentaMs.exe" "$msvc/AbiGuard.exe" "$gcc/ZELOCR.dll" "$gcc/reference/ZELOCR.dll" \
           "$gcc/testpages/alpha.png" "$DUDERIZ_NATIVE_BUILD/bin/ocr-bridge"; do
    [ -f "$f" ] || fail "$f is missing: build the msvc-i686, mingw-i686 and native presets first"
  done
  rm -rf "$e2e"
  # Stand-ins: adaptor and engine beside the host, as the GCC build's own host folder has them.
  plugin_folder "$e2e/standin"
  cp "$gcc/ZELOCR.dll" "$gcc/QUEN_OCR32_DLL.dll" "$e2e/standin/"
  # The reference engine installation, as scripts/install-reference-engine.sh assembles it.
  plugin_folder "$e2e/reference"
  mkdir -p "$e2e/reference/Engine"
  cp "$gcc/reference/ZELOCR.dll" "$e2e/reference/"
  cp "$gcc/reference/QUEN_OCR32_DLL.dll" "$gcc/reference/ReferenceEngine.conf" \
     "$DUDERIZ_NATIVE_BUILD/bin/ocr-bridge" "$e2e/reference/Engine/"
  cp "$src/testbed/reference-adaptor/register.sh" "$e2e/reference/"
  WINE="$run" "$e2e/reference/register.sh" --engine-root "$keys\\ReferenceEngines" || fail "cannot register the reference engine"
  # The GCC build's plug-in under this build's guard: the same stand-ins, its own modules.
  mkdir -p "$e2e/gcc-plugin"
  cp "$msvc/AbiGuard.exe" "$e2e/gcc-plugin/"
  cp "$gcc/DUDERIZ.dll" "$gcc/DudeRiz11Res.dll" "$gcc/Framework.dll" "$gcc/TavoCommonLib.dll" "$gcc/ZELOCR.dll" \
     "$gcc/QUEN_OCR32_DLL.dll" "$gcc/RecordingReader.exe" "$gcc/libgcc_s_dw2-1.dll" "$gcc/libstdc++-6.dll" \
     "$gcc/libwinpthread-1.dll" "$e2e/gcc-plugin/"
  echo "host folders ready in $e2e"
}

# The guard in a folder; its output in $scratch/guard.txt, its exit status returned. The descriptor it
# must find is the one the GCC build's host reads for the same settings.
run_guard() {
  local folder=$1 name=$2
  local w; w=$(winpath "$folder")
  echo "scanned text" >"$scratch/result.txt"
  cp "$gcc/testpages/alpha.png" "$scratch/page.png"
  local expected="$keys\\$name\\Expected"
  reg add "$expected" /f
  preset "$expected" Format REG_DWORD 2
  preset "$expected" 2 REG_SZ "$w\\RecordingReader.exe"
  in_folder "$gcc/Pagenta.exe" init --register-engine --engine-root "$keys\\$name\\GccEngines" \
    --plugin-key "$expected" | grep '^descriptor ' >"$scratch/expected.txt"
  [ "$(wc -l <"$scratch/expected.txt")" = 6 ] || fail "the GCC build's host printed no descriptor"
  local file; file=$(winpath "$scratch/result.txt")
  local dir; dir=$(winpath "$scratch")
  timeout 300 "$run" "$folder/AbiGuard.exe" --engine-root "Software\\DuderizMsvcTests\\$name\\Engines" \
    --plugin-key "Software\\DuderizMsvcTests\\$name\\Plugin" --engine-folder "$w" \
    --reader "$w\\RecordingReader.exe" --file "$file" --record "$dir\\record.txt" \
    --page "$dir\\page.png" --out "$dir\\scan." --expect "$dir\\expected.txt" \
    </dev/null 2>>"$scratch/stderr" | tr -d '\r' >"$scratch/guard.txt"
  return "${PIPESTATUS[0]}"
}

# AbiGuard.exe (MSVC ABI) with this build's plug-in: every by-value slot reads what the host passed.
case_guard() {
  scratch_for guard
  run_guard "$e2e/standin" guard
  local rc=$?
  cat "$scratch/guard.txt"
  [ $rc = 0 ] || fail "the guard exits $rc"
  grep -q '^FAIL' "$scratch/guard.txt" && fail "a check failed"
  grep -q '^all checks passed$' "$scratch/guard.txt" || fail "the guard did not finish"
  [ "$(grep -c '^ok:' "$scratch/guard.txt")" -ge 80 ] || fail "checks are missing"
}

# AbiGuard.exe with the mingw-i686 build's plug-in, which passes classes by hidden pointer: the guard
# must not pass it.
case_guard_rejects_gcc_plugin() {
  scratch_for guard_gcc
  run_guard "$e2e/gcc-plugin" guard_gcc
  local rc=$?
  cat "$scratch/guard.txt"
  [ $rc != 0 ] || fail "the guard passed a plug-in built for GCC's ABI"
  grep -q '^all checks passed$' "$scratch/guard.txt" && fail "the guard passed a plug-in built for GCC's ABI"
  grep -q '^FAIL: apiInit finds the engine' "$scratch/guard.txt" || fail "the GCC plug-in's key reads were not caught"
}

# What a host sees after apiInit, without the lines that name the host's own folder or keys.
seen_by_host() {
  grep -E '^(apiInit|descriptor|apiGetExtension|  )' | sed -e 's/Z:[^"]*\\//g'
}

preset() { # key name type data
  reg add "$1\\Private" /v "$2" /t "$3" /d "$4" /f || fail "cannot store $2"
}

# init through the MSVC host and plug-in against init through the GCC host and plug-in, for the
# same stored settings: the descriptor, the extension and the stored values agree.
case_init_matches_gcc() {
  scratch_for init
  # row | stored values (name=type:data;...)
  local rows=(
    "defaults|"
    "pdf in groups of 3|Format=REG_DWORD:1;Page Single File=REG_DWORD:1;PagesToFile=REG_DWORD:3;PDFA=REG_DWORD:0"
    "workbook, German|Format=REG_DWORD:3;Primary Language=REG_SZ:2,German,2"
    "values out of range|Format=REG_DWORD:99;PagesToFile=REG_DWORD:0;Primary Language=REG_SZ:x,,"
  )
  local n=0 row
  for row in "${rows[@]}"; do
    n=$((n + 1))
    local label=${row%%|*} values=${row#*|}
    local side
    for side in msvc gcc; do
      local key="$keys\\init\\$n\\$side"
      reg add "$key" /f
      local IFS=';' v
      for v in $values; do
        preset "$key" "${v%%=*}" "$(echo "${v#*=}" | cut -d: -f1)" "$(echo "${v#*=}" | cut -d: -f2-)"
      done
      unset IFS
    done
    in_folder "$e2e/standin/Pagenta.exe" init --register-engine --engine-root "$keys\\init\\$n\\engines" \
      --plugin-key "$keys\\init\\$n\\msvc" >"$scratch/msvc-$n.txt"
    in_folder "$gcc/Pagenta.exe" init --register-engine --engine-root "$keys\\init\\$n\\gccengines" \
      --plugin-key "$keys\\init\\$n\\gcc" >"$scratch/gcc-$n.txt"
    grep -q '^apiInit -> 1$' "$scratch/msvc-$n.txt" || { cat "$scratch/msvc-$n.txt"; fail "$label: apiInit failed"; }
    grep -q '^descriptor name: ' "$scratch/msvc-$n.txt" || fail "$label: no descriptor"
    if ! diff <(seen_by_host <"$scratch/gcc-$n.txt") <(seen_by_host <"$scratch/msvc-$n.txt") >"$scratch/diff-$n.txt"; then
      cat "$scratch/diff-$n.txt"
      fail "$label: the MSVC build's host sees something else than the GCC build's"
    fi
    echo "ok: $label"
  done
  # The row whose format is the workbook tells the extension.
  grep -q '^apiGetExtension -> 1 "xls"$' "$scratch/msvc-3.txt" || fail "the stored format was not read"
}

# The configuration dialog: OK stores every value, keeping what was stored; Cancel stores nothing.
case_config() {
  scratch_for config
  local root="$keys\\config\\engines"
  local ok="$keys\\config\\ok" cancel="$keys\\config\\cancel"
  reg add "$ok" /f
  preset "$ok" Format REG_DWORD 2
  preset "$ok" "Page Single File" REG_DWORD 1
  preset "$ok" PagesToFile REG_DWORD 4
  in_folder "$e2e/standin/Pagenta.exe" config --register-engine --engine-root "$root" --plugin-key "$ok" \
    --press-ok >"$scratch/ok.txt"
  cat "$scratch/ok.txt"
  grep -q '^dialog ".*" shown; pressing OK$' "$scratch/ok.txt" || fail "the dialog was not shown"
  grep -q '^apiConfig -> 1$' "$scratch/ok.txt" || fail "apiConfig failed"
  grep -q 'not stored' "$scratch/ok.txt" && fail "OK left values unstored"
  local want
  for want in '  Format = 2 (REG_DWORD)' '  Page Single File = 1 (REG_DWORD)' '  PagesToFile = 4 (REG_DWORD)' \
              'descriptor pagesPerDocument: 4' 'apiGetExtension -> 1 "rtf"'; do
    grep -qxF "$want" "$scratch/ok.txt" || fail "after OK: no line \"$want\""
  done

  in_folder "$e2e/standin/Pagenta.exe" init --engine-root "$root" --plugin-key "$cancel" >"$scratch/before.txt"
  in_folder "$e2e/standin/Pagenta.exe" config --engine-root "$root" --plugin-key "$cancel" --press-cancel \
    >"$scratch/cancel.txt"
  grep -q 'pressing Cancel$' "$scratch/cancel.txt" || fail "the dialog was not shown for Cancel"
  diff <(grep '^  ' "$scratch/before.txt") <(grep '^  ' "$scratch/cancel.txt") || fail "Cancel changed the stored settings"
}

# A scan through the stand-in adaptor: the pages of each document, as the settings group them.
case_ocr_groups() {
  scratch_for groups
  local pages=() p
  for p in alpha bravo charlie english german; do
    cp "$gcc/testpages/$p.png" "$scratch/$p.png"
    pages+=("$(winpath "$scratch/$p.png")")
  done
  local dir; dir=$(winpath "$scratch")
  # row | page mode | pages per file | documents | pages of each document (by number), ';' between
  local rows=(
    "two per file|1|2|3|1,2;3,4;5"
    "all in one|0|2|1|1,2,3,4,5"
    "all in each|0|1|2|1,2,3,4,5;1,2,3,4,5"
    "three per file|1|3|2|1,2,3;4,5"
  )
  local row n=0
  for row in "${rows[@]}"; do
    n=$((n + 1))
    IFS='|' read -r label mode per docs expected <<<"$row"
    local key="$keys\\groups\\$n"
    reg add "$key" /f
    preset "$key" "Page Single File" REG_DWORD "$mode"
    preset "$key" PagesToFile REG_DWORD "$per"
    local outs=() d
    for d in $(seq 1 "$docs"); do outs+=(--out "$dir\\doc$n-$d"); done
    rm -f "$scratch/journal.txt"
    ZELOCR_JOURNAL="$dir\\journal.txt" in_folder "$e2e/standin/Pagenta.exe" ocr "${pages[@]}" "${outs[@]}" \
      --register-engine --engine-root "$keys\\groups\\engines" --plugin-key "$key" >"$scratch/ocr-$n.txt"
    local status=$?
    grep -q '^apiOcr -> 1$' "$scratch/ocr-$n.txt" || { cat "$scratch/ocr-$n.txt"; fail "$label: apiOcr failed"; }
    # The page numbers of each document the adaptor was handed, in call order.
    local got
    got=$(grep '^multi' "$scratch/journal.txt" | tr -d '\r' | sed 's/.*\timages=//' | while IFS= read -r list; do
      local nums=() img
      IFS=',' read -ra imgs <<<"$list"
      for img in "${imgs[@]}"; do
        case "${img##*\\}" in alpha.png) nums+=(1) ;; bravo.png) nums+=(2) ;; charlie.png) nums+=(3) ;;
          english.png) nums+=(4) ;; german.png) nums+=(5) ;; *) nums+=("?") ;; esac
      done
      (IFS=','; echo "${nums[*]}")
    done | paste -sd';')
    [ "$got" = "$expected" ] || fail "$label: documents got pages \"$got\", want \"$expected\""
    [ $status = 0 ] || { cat "$scratch/ocr-$n.txt"; fail "$label: the host exits $status"; }
    [ "$(grep -c '^output .* bytes)$' "$scratch/ocr-$n.txt")" = "$docs" ] || fail "$label: not every document has its file"
    echo "ok: $label ($got)"
  done
}

# A real scan: MSVC host and plug-in, the reference adaptor and engine, two pages into one text file.
case_ocr_reference() {
  scratch_for reference
  local key="$keys\\reference\\plugin"
  reg add "$key" /f
  preset "$key" Format REG_DWORD 0
  preset "$key" "Primary Language" REG_SZ "4,German and English,4"
  cp "$gcc/testpages/english.png" "$gcc/testpages/german.png" "$scratch/"
  local dir; dir=$(winpath "$scratch")
  in_folder "$e2e/reference/Pagenta.exe" ocr "$dir\\english.png" "$dir\\german.png" --out "$dir\\scan" \
    --engine-root "$keys\\ReferenceEngines" --plugin-key "$key" >"$scratch/ocr.txt"
  local status=$?
  cat "$scratch/ocr.txt"
  [ $status = 0 ] || fail "the scan exits $status"
  [ -s "$scratch/scan.txt" ] || fail "no text file"
  local word
  for word in $(cat "$gcc/testpages/english.txt" "$gcc/testpages/german.txt" | tr -s ' \n' '\n' | grep -E '^[[:alpha:]]{6,}$' | head -8); do
    grep -qF "$word" "$scratch/scan.txt" || fail "the text file lacks \"$word\""
  done
  echo "ok: $(wc -w <"$scratch/scan.txt") words recognised"
}

# apiOpenResult through the MSVC host: the stored program gets the quoted path; without a usable
# program the host shows message 12.
case_open_result() {
  scratch_for open
  local dir; dir=$(winpath "$scratch")
  mkdir -p "$scratch/with space"
  echo "text" >"$scratch/with space/scan 1.txt"
  # row | stored program | reader runs | host message
  local rows=(
    "reader|$(winpath "$e2e/standin")\\RecordingReader.exe|1|0"
    "missing reader|$dir\\no-such-reader.exe|0|1"
  )
  local row n=0
  for row in "${rows[@]}"; do
    n=$((n + 1))
    IFS='|' read -r label program runs message <<<"$row"
    local key="$keys\\open\\$n"
    reg add "$key" /f
    preset "$key" Format REG_DWORD 0
    preset "$key" 0 REG_SZ "$program"
    rm -f "$scratch/record.txt"
    READER_RECORD="$dir\\record.txt" in_folder "$e2e/standin/Pagenta.exe" open --path "$dir\\with space\\scan 1.txt" \
      --register-engine --engine-root "$keys\\open\\engines" --plugin-key "$key" >"$scratch/open-$n.txt"
    cat "$scratch/open-$n.txt"
    grep -q '^apiOpenResult(".*scan 1.txt") -> 1$' "$scratch/open-$n.txt" || fail "$label: apiOpenResult failed"
    if [ "$runs" = 1 ]; then
      local i
      for i in $(seq 1 100); do [ -s "$scratch/record.txt" ] && break; sleep 0.1; done
      grep -qF "\"$dir\\with space\\scan 1.txt\"" "$scratch/record.txt" || fail "$label: the reader did not get the quoted path"
    else
      sleep 1
      [ ! -e "$scratch/record.txt" ] || fail "$label: a reader ran"
    fi
    if [ "$message" = 1 ]; then
      grep -q '^host message 12: ' "$scratch/open-$n.txt" || fail "$label: no message 12"
    else
      grep -q '^host message' "$scratch/open-$n.txt" && fail "$label: a message was shown"
    fi
    echo "ok: $label"
  done
}

[ $# -ge 1 ] || { sed -n '2,8p' "${BASH_SOURCE[0]}"; exit 2; }
if [ "$1" = install ]; then
  install
  exit
fi
scratch="$e2e/scratch"
fn="case_$1"
declare -F "$fn" >/dev/null || fail "no case $1"
"$fn"
echo "passed: $1"
