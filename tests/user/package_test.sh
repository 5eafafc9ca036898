#!/usr/bin/env bash
# The release package as a Windows user meets it, in a Wine prefix of its own made for the test:
#  1. into a folder without a host: the silent install puts every file and key in place, and the
#     silent uninstall leaves the prefix's files and registry as they were before;
#  2. into a host's folder (the host stand-in with the reference engine, registered as an engine's
#     installer would): the plug-in scans a rendered page into words, the host's own DLLs stay the
#     host's, and the uninstall again leaves nothing behind.
# Usage: package_test.sh [--bin DIR]   (the build's binaries, as scripts/package.sh takes them)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
bin=build/mingw-i686/bin
[ "${1:-}" = --bin ] && bin=$2
build=$(realpath "${DUDERIZ_BUILD:-build/mingw-i686}")
work="$build/user-tests/package"
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

bash scripts/package.sh --bin "$bin" --out "$work/package" >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; exit 1; }
setup=$(ls "$work"/package/DUDERIZ11-Setup-*.exe)
mapfile -t shipped < <(ls "$work/package/files")

# A fresh prefix: not the build's, nothing of the plug-in in it.
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
. tools/locale.sh
trap 'wineserver -k 2>/dev/null' EXIT
wineboot -i </dev/null >/dev/null 2>&1
# A console program has run, as on any Windows machine: Wine makes HKCU\Console at the first one.
wine start /min /wait cmd /c exit </dev/null >/dev/null 2>&1
wineserver -w

w() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
drive="$WINEPREFIX/drive_c"
host_dir="$drive/Program Files/Pagenta"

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

# 1. A folder without a host: every shipped file is the package's.
mkdir -p "$drive/Plain Host"
snapshot before-plain

install "$drive/Plain Host" || fail "the silent install into an empty host folder failed"
for f in "${shipped[@]}" "Uninstall DUDERIZ11.exe"; do
  [ -f "$drive/Plain Host/$f" ] || fail "install: no $f in the host's folder"
done
cmp -s "$work/package/files/DUDERIZ.dll" "$drive/Plain Host/DUDERIZ.dll" || fail "install: DUDERIZ.dll is not the package's"
# key  value  expected data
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
uninstall "$drive/Plain Host" || fail "the silent uninstall from the plain folder failed"
snapshot after-plain
same_as before-plain after-plain "uninstall from a folder without a host"

# 2. A host's folder with the host stand-in and the reference engine, registered.
mkdir -p "$host_dir/Engine"
reference=build/reference-engine
[ -x "$reference/Engine/ocr-bridge" ] || bash scripts/install-reference-engine.sh --no-setup >"$work/reference.log" 2>&1 \
  || { cat "$work/reference.log" >&2; exit 1; }
for f in Pagenta.exe Framework.dll TavoCommonLib.dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll ZELOCR.dll register.sh; do
  cp "$reference/$f" "$host_dir/"
done
cp "$reference"/Engine/* "$host_dir/Engine/"
WINE=wine bash "$host_dir/register.sh" >"$work/register.log" 2>&1 || { cat "$work/register.log" >&2; exit 1; }
wineserver -w
snapshot before-host
install "$host_dir" || fail "the silent install into the host's folder failed"
[ -f "$host_dir/DUDERIZ.dll" ] && [ -f "$host_dir/DudeRiz11Res.dll" ] || fail "install: the plug-in is not in the host's folder"

printf 'Invoice for seven lanterns\n\nPaid in full on the first of March.\n' >"$work/page.txt"
tools/render-page.sh --size half "$work/page.txt" "$work/page.png"
mkdir -p "$work/out"
wine "$host_dir/Pagenta.exe" ocr "$(w winepath -w "$work/page.png")" --out "$(w winepath -w "$work/out")\\scan" \
  </dev/null >"$work/scan.log" 2>&1
status=$?
[ $status = 0 ] || { fail "the scan through the installed plug-in ended with $status"; cat "$work/scan.log" >&2; }
for word in Invoice seven lanterns Paid March; do
  grep -qw "$word" "$work/out/scan.txt" 2>/dev/null || fail "the scan's text has no \"$word\": $(cat "$work/out/scan.txt" 2>/dev/null)"
done
# The scan's own trace (the plug-in's diagnostics folders, the settings it saved) is the user's, not the package's.
uninstall "$host_dir" || fail "the silent uninstall from the host's folder failed"
for f in Pagenta.exe Framework.dll TavoCommonLib.dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll ZELOCR.dll; do
  [ -f "$host_dir/$f" ] || fail "uninstall took the host's own $f"
done
has_key 'HKCU\Software\Pagenta\Engines\DUDERIZ11 1' || fail "uninstall took the engine's key"
snapshot after-host
same_as before-host after-host "uninstall from the host's folder after a scan"

if [ $failures -gt 0 ]; then echo "package tests: $failures failure(s) (files in $work)" >&2; exit 1; fi
echo "package tests: every case passed (${#shipped[@]} files shipped: ${shipped[*]})"
