#!/usr/bin/env bash
# The release packages as a Windows user meets them, each in a Wine prefix of its own made for the test:
#  1. into a folder without a host: the silent install puts every file and key in place, and the
#     silent uninstall leaves the prefix's files and registry as they were before;
#  2. into a host's folder with the reference engine (registered as an engine's installer would):
#     the plug-in scans a rendered page into words, the host's and the engine's files stay theirs,
#     and the uninstall again leaves nothing behind.
# Packages: msvc, scripts/package.sh's default (the msvc-i686 build), into the folder of the MSVC-ABI
# host stand-in, which takes the framework layer from the package; gcc (--bin build/mingw-i686/bin)
# into the folder of the GCC host stand-in, which has that layer and GCC's runtime of its own.
# Usage: package_test.sh [msvc|gcc]...   (default: both)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=$(realpath "${DUDERIZ_BUILD:-build/mingw-i686}")
reference=build/reference-engine
failures=0
fail() { echo "FAIL: $variant: $*" >&2; failures=$((failures + 1)); }
# A step's line, printed only when the step has failed nothing since the last one.
mark=0
passed() { [ $failures = $mark ] && echo "$variant: $*"; mark=$failures; }

# variant | package.sh's --bin (empty: its default) | files the package must hold | the host program
# | the host's own DLLs beside it (from the reference installation)
variants=(
  "msvc||DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll|build/msvc-i686/bin/PagentaMs.exe|"
  "gcc|build/mingw-i686/bin|DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll|$reference/Pagenta.exe|Framework.dll TavoCommonLib.dll"
)
# The reference engine's side, whatever the host: its adaptor is GCC-built and brings GCC's runtime.
engine_files="ZELOCR.dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll register.sh"
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(msvc gcc)
for v in "${wanted[@]}"; do
  case "$v" in msvc|gcc) ;; *) echo "package_test: unknown package $v (msvc, gcc)" >&2; exit 2 ;; esac
done

rm -rf "$build/user-tests/package" && mkdir -p "$build/user-tests/package"
# What the packages' host folders need from the builds.
[ -x "$reference/Engine/ocr-bridge" ] || bash scripts/install-reference-engine.sh --no-setup >"$build/user-tests/package/reference.log" 2>&1 \
  || { cat "$build/user-tests/package/reference.log" >&2; exit 1; }
case " ${wanted[*]} " in *" msvc "*)
  { cmake --preset msvc-i686 && cmake --build --preset msvc-i686 --target PagentaMs; } >"$build/user-tests/package/msvc-build.log" 2>&1 \
    || { cat "$build/user-tests/package/msvc-build.log" >&2; exit 1; } ;;
esac
. tools/locale.sh
trap 'wineserver -k 2>/dev/null' EXIT

w() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
snapshot() { # NAME: every file of the prefix; then, after a restart, every registry value
  wineserver -w
  (cd "$drive" && find . -printf '%y %p\n' | sort) >"$work/$1.files"
  # The uninstaller, like every one of its kind, asks Windows to delete its temporary copy at the
  # next restart (the copy itself is gone already); a restart also settles what Wine's first
  # start leaves unfinished. The registry is on disk once the server has ended.
  wineboot -r </dev/null >/dev/null 2>&1
  wineserver -w
  # Key times change as Wine reads keys; Wine gives the display adapter a new key and date
  # whenever a program starts on a new X display.
  cat "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg "$WINEPREFIX"/userdef.reg | awk '
    /^#time=/ { next }
    /^\[/ { key = tolower($0); skip = (key ~ /\\\\control\\\\video\\\\/ || key ~ /\\\\class\\\\\{4d36e968-e325-11ce-bfc1-08002be10318\}/); sub(/\] [0-9]+$/, "]") }
    !skip' >"$work/$1.reg"
}
same_as() { # BEFORE AFTER WHAT
  local f
  for f in files reg; do
    if ! diff -u "$work/$1.$f" "$work/$2.$f" >"$work/$2.$f.diff"; then
      fail "$3: the ${f/reg/registry} differs from before the install:"
      grep '^[-+][^-+]' "$work/$2.$f.diff" | head -20 >&2
    fi
  done
}
install() { # FOLDER
  # /D= takes the rest of the command line as it stands, spaces and all, never quoted: cmd passes
  # the line on untouched where wine would quote an argument with a space.
  wine cmd /c "$(w winepath -w "$setup") /S /D=$(w winepath -w "$1")" </dev/null >/dev/null 2>&1; local s=$?
  wineserver -w
  return $s
}
uninstall() { # FOLDER
  wine "$1/Uninstall DUDERIZ11.exe" /S </dev/null >/dev/null 2>&1; local s=$?
  wineserver -w
  return $s
}
has_key() { w reg query "$1" >/dev/null 2>&1 && w reg query "$1" | grep -q .; }
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

test_package() { # VARIANT BIN EXPECTED HOST_PROGRAM HOST_DLLS
  variant=$1
  local bin=$2 expected=$3 host_program=$4 host_dlls=$5
  work="$build/user-tests/package/$variant"
  mkdir -p "$work"
  bash scripts/package.sh ${bin:+--bin "$bin"} --out "$work/package" >"$work/package.log" 2>&1 \
    || { cat "$work/package.log" >&2; fail "scripts/package.sh failed"; return; }
  sed "s/^/$variant: /" "$work/package.log"
  mark=$failures
  setup=$(ls "$work"/package/DUDERIZ11-Setup-*.exe)
  local shipped
  mapfile -t shipped < <(ls "$work/package/files")
  [ "$(printf '%s\n' "${shipped[@]}" | sort)" = "$(printf '%s\n' $expected | sort)" ] \
    || fail "the package holds ${shipped[*]}, expected $expected"
  if [ "$variant" = msvc ]; then
    local imports
    imports=$(i686-w64-mingw32-objdump -p "$work/package/files/DUDERIZ.dll" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')
    grep -qiw msvcr90.dll <<<"$imports" || fail "the package's DUDERIZ.dll does not import msvcr90.dll: $imports"
    grep -qi '^package: not shipped: msvcr90.dll' "$work/package.log" || fail "package.sh does not say that msvcr90.dll is not shipped"
  fi
  passed "the package holds exactly $expected"

  # A fresh prefix: not the build's, nothing of the plug-in in it.
  export WINEPREFIX="$work/prefix" HOME="$work/home" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$HOME"
  wineboot -i </dev/null >/dev/null 2>&1
  # A console program has run, as on any Windows machine: Wine makes HKCU\Console at the first one.
  wine start /min /wait cmd /c exit </dev/null >/dev/null 2>&1
  wineserver -w
  drive="$WINEPREFIX/drive_c"
  local host_dir="$drive/Program Files/Pagenta" f

  # 1. A folder without a host: every shipped file is the package's.
  mkdir -p "$drive/Plain Host"
  snapshot before-plain
  install "$drive/Plain Host" || fail "the silent install into an empty host folder failed"
  for f in "${shipped[@]}" "Uninstall DUDERIZ11.exe"; do
    [ -f "$drive/Plain Host/$f" ] || fail "install: no $f in the host's folder"
  done
  for f in "${shipped[@]}"; do
    cmp -s "$work/package/files/$f" "$drive/Plain Host/$f" || fail "install: $f is not the package's"
  done
  # key  value  expected data
  local row key value data got
  for row in \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11|Path|C:\Plain Host\DUDERIZ.dll' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|Format|0x0' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|Primary Language|1,Simplified Chinese,0' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|PagesToFile|0x1' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DUDERIZ11|UninstallString|"C:\Plain Host\Uninstall DUDERIZ11.exe"' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DUDERIZ11|InstallLocation|C:\Plain Host'; do
    IFS='|' read -r key value data <<<"$row"
    got=$(w reg query "$key" /v "$value" | sed -n "s/^ *$value *REG_[A-Z]* *//p")
    [ "$got" = "$data" ] || fail "install: $key\\$value is \"$got\", expected \"$data\""
  done
  passed "installed into C:\\Plain Host: ${shipped[*]}, Uninstall DUDERIZ11.exe, the plug-in's key and the uninstall entry"
  uninstall "$drive/Plain Host" || fail "the silent uninstall from the plain folder failed"
  snapshot after-plain
  same_as before-plain after-plain "uninstall from a folder without a host"
  passed "uninstalled from C:\\Plain Host: the prefix's files and registry are as before"

  # 2. A host's folder: the host stand-in, its own DLLs, and the reference engine, registered.
  mkdir -p "$host_dir/Engine"
  cp "$host_program" "$host_dir/Pagenta.exe"
  for f in $host_dlls $engine_files; do cp "$reference/$f" "$host_dir/"; done
  cp "$reference"/Engine/* "$host_dir/Engine/"
  WINE=wine bash "$host_dir/register.sh" >"$work/register.log" 2>&1 || { cat "$work/register.log" >&2; fail "cannot register the engine"; return; }
  wineserver -w
  sums "$host_dir" >"$work/host-before.sums"
  snapshot before-host
  install "$host_dir" || fail "the silent install into the host's folder failed"
  for f in DUDERIZ.dll DudeRiz11Res.dll; do
    cmp -s "$work/package/files/$f" "$host_dir/$f" || fail "install: $f in the host's folder is not the package's"
  done
  # The host's and the engine's files are never replaced, whatever the package holds of the same name.
  (cd "$host_dir" && md5sum --quiet -c "$work/host-before.sums") >&2 || fail "install replaced a file of the host's folder"
  passed "installed into C:\\Program Files\\Pagenta beside $(basename "$host_program") (as Pagenta.exe) and the reference engine"

  printf 'Invoice for seven lanterns\n\nPaid in full on the first of March.\n' >"$work/page.txt"
  tools/render-page.sh --size half "$work/page.txt" "$work/page.png"
  mkdir -p "$work/out"
  # A host that faults waits for Wine's debugger, which nobody answers: the scan gets 5 minutes.
  timeout 300 wine "$host_dir/Pagenta.exe" ocr "$(w winepath -w "$work/page.png")" --out "$(w winepath -w "$work/out")\\scan" \
    </dev/null >"$work/scan.log" 2>&1
  local status=$? word
  if [ $status = 124 ]; then wineserver -k; wineserver -w; fi
  [ $status = 0 ] || { fail "the scan through the installed plug-in ended with $status"; head -20 "$work/scan.log" >&2; }
  for word in Invoice seven lanterns Paid March; do
    grep -qw "$word" "$work/out/scan.txt" 2>/dev/null || fail "the scan's text has no \"$word\": $(cat "$work/out/scan.txt" 2>/dev/null)"
  done
  passed "scan of a rendered page through the installed plug-in (status $status): $(tr -s '\n\f' ' ' 2>/dev/null <"$work/out/scan.txt")"
  # The scan's own trace (the plug-in's diagnostics folders, the settings it saved) is the user's, not the package's.
  uninstall "$host_dir" || fail "the silent uninstall from the host's folder failed"
  (cd "$host_dir" && md5sum --quiet -c "$work/host-before.sums") >&2 || fail "uninstall took or changed a file of the host's folder"
  has_key 'HKCU\Software\Pagenta\Engines\DUDERIZ11 1' || fail "uninstall took the engine's key"
  snapshot after-host
  same_as before-host after-host "uninstall from the host's folder after a scan"
  passed "uninstalled from C:\\Program Files\\Pagenta: the host's and the engine's files as they were, the prefix's files and registry as before"
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
}

for row in "${variants[@]}"; do
  IFS='|' read -r name bin expected host_program host_dlls <<<"$row"
  case " ${wanted[*]} " in *" $name "*) test_package "$name" "$bin" "$expected" "$host_program" "$host_dlls" ;; esac
done

if [ $failures -gt 0 ]; then echo "package tests: $failures failure(s) (files in $build/user-tests/package)" >&2; exit 1; fi
echo "package tests: every case passed (${wanted[*]})"
