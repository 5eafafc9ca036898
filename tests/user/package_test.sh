#!/usr/bin/env bash
# The release packages as a Windows user meets them, each in a Wine prefix of its own made for the test:
#  0. (the first package only: the installer script is the same) the installer's options: the /D=
#     folder in every form a person or Wine passes it is the folder used, and nothing lands
#     anywhere else; each refusal (no such folder, no host program without /FORCE, a folder
#     that is no full path, an option after an unquoted /D=, /D= twice, an unknown option, a file
#     that cannot be written) gives its status and message and installs nothing; a second folder
#     moves the installation (the first folder's files and uninstaller go, the settings stay), or
#     is refused while a file of the first will not go;
#  1. into a folder without a host (/FORCE): the silent install puts every file and key in place,
#     the install check says that no engine is there, and the silent uninstall leaves the
#     prefix's files and registry as they were before;
#  2. into a host's folder with the reference engine (registered as an engine's installer would):
#     the install check finds the plug-in, the engine and its languages, the plug-in scans a
#     rendered page into words, the host's and the engine's files stay theirs, and the uninstall
#     again leaves nothing behind.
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
win() { w winepath -w "$1"; }
# Runs the installer as FORM says, with the folder GIVEN (Windows form); its standard output and
# error in $work/setup.out and $work/setup.err. FORM: "wine ARGS..." runs it with these arguments
# (a word "{D}" is "/D=GIVEN" as one argument, which Wine quotes when it has a space); "cmd LINE"
# has cmd run LINE from a batch file, as a person types it, with {S} the installer and {D} GIVEN.
run_setup() { # FORM GIVEN
  local form=$1 given=$2 s
  case "$form" in
    wine\ *)
      local args=() words a
      read -ra words <<<"${form#wine }"
      for a in "${words[@]}"; do [ "$a" = "{D}" ] && args+=("/D=$given") || args+=("$a"); done
      wine "$setup" "${args[@]}" </dev/null >"$work/setup.out" 2>"$work/setup.err"; s=$? ;;
    cmd\ *)
      local line=${form#cmd }
      line=${line//\{S\}/$(win "$setup")}
      line=${line//\{D\}/$given}
      printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$line" >"$work/setup.bat"
      wine cmd /c "$(win "$work/setup.bat")" </dev/null >"$work/setup.out" 2>"$work/setup.err"; s=$? ;;
  esac
  wineserver -w
  sed -i 's/\r$//' "$work/setup.out" "$work/setup.err"
  return $s
}
install() { # FOLDER [OPTION...]: the silent install as the README shows it
  local folder=$1; shift
  run_setup "wine /S $* {D}" "$(win "$folder")"
}
uninstall() { # FOLDER
  wine "$1/Uninstall DUDERIZ11.exe" /S </dev/null >/dev/null 2>&1; local s=$?
  wineserver -w
  return $s
}
has_key() { w reg query "$1" >/dev/null 2>&1 && w reg query "$1" | grep -q .; }
# KEY NAME: the value's data (0x2 for a DWORD), or status 1 when there is none; read from an
# export, which keeps every character (reg query's output to a pipe turns those beyond ASCII into "?").
reg_value() {
  rm -f "$work/value.reg"
  w reg export "$1" "$(win "$work/value.reg")" /y >/dev/null 2>&1
  [ -s "$work/value.reg" ] || return 1
  iconv -f UTF-16LE -t UTF-8 "$work/value.reg" | tr -d '\r' | python3 -c '
import re, sys
name = sys.argv[1]
for line in sys.stdin.read().split("\n\n", 2)[1].splitlines()[1:]:
    m = re.match(r"(\"(?:[^\"\\]|\\.)*\"|@)=(.*)$", line)
    if not m or m.group(1) != "\"%s\"" % name.replace("\\", "\\\\"):
        continue
    data = m.group(2)
    if data.startswith("dword:"):
        print("0x%x" % int(data[6:], 16))
    elif data.startswith("\""):
        print(re.sub(r"\\(.)", r"\1", data[1:-1]))
    else:
        print(data)
    sys.exit(0)
sys.exit(1)
' "$2"
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DUDERIZ11'
plugin_key='HKCU\Software\Pagenta\Plugins\DUDERIZ11'
# Every folder of the drive that holds the plug-in, as Windows names it, one a line.
plugin_folders() {
  (cd "$drive" && find . -path ./windows -prune -o -name DUDERIZ.dll -type f -printf '%h\n' | sort) |
    sed 's|^\.|C:|; s|/|\\|g'
}
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

# 0. The installer's options, in a prefix without the plug-in; afterwards it is as before.
test_installer_options() { # HOST_PROGRAM
  local hosts="$drive/Hosts" row form given used status says f
  mkdir -p "$hosts/Tavo Scan" "$hosts/Second Host" "$hosts/Empty" "$hosts/Blocked/DUDERIZ.dll" "$hosts/Hôte Tavo" \
    "$drive/Program Files/Pagenta"
  for f in "Tavo Scan" "Second Host" "Blocked" "Hôte Tavo" "../Program Files/Pagenta"; do cp "$1" "$hosts/$f/Pagenta.exe"; done
  snapshot before-options

  # how the installer is started (see run_setup) | the folder given | the folder it must use
  local accepted=(
    'wine /S {D}|C:\Hosts\Tavo Scan|C:\Hosts\Tavo Scan'
    'cmd "{S}" /S "/D={D}"|C:\Hosts\Tavo Scan|C:\Hosts\Tavo Scan'
    'cmd "{S}" /S /D="{D}"|C:\Hosts\Tavo Scan|C:\Hosts\Tavo Scan'
    'cmd "{S}" /S /D={D}|C:\Hosts\Tavo Scan|C:\Hosts\Tavo Scan'
    'cmd "{S}" /s /d={D}|C:\Hosts\Tavo Scan|C:\Hosts\Tavo Scan'
    'cmd "{S}" /S /D={D}\|C:\Hosts\Tavo Scan|C:\Hosts\Tavo Scan'
    'wine /S {D}|C:\Hosts\Empty\..\Tavo Scan|C:\Hosts\Tavo Scan'
    'wine /S {D}|C:\Hosts\Hôte Tavo|C:\Hosts\Hôte Tavo'
    'wine /S /FORCE {D}|C:\Hosts\Empty|C:\Hosts\Empty'
    'wine /S||C:\Program Files\Pagenta'
  )
  for row in "${accepted[@]}"; do
    IFS='|' read -r form given used <<<"$row"
    run_setup "$form" "$given"; status=$?
    [ $status = 0 ] || fail "installer $form with \"$given\": status $status, expected 0: $(cat "$work/setup.err")"
    [ "$(plugin_folders)" = "$used" ] || fail "installer $form with \"$given\": the plug-in is in \"$(plugin_folders | tr '\n' ' ')\", expected \"$used\""
    [ "$(reg_value "$uninstall_key" InstallLocation)" = "$used" ] \
      || fail "installer $form with \"$given\": InstallLocation is \"$(reg_value "$uninstall_key" InstallLocation)\""
    [ "$(reg_value "$plugin_key" Path)" = "$used\\DUDERIZ.dll" ] \
      || fail "installer $form with \"$given\": the plug-in key's Path is \"$(reg_value "$plugin_key" Path)\""
    uninstall "$drive/${used#C:\\}" || fail "installer $form with \"$given\": the uninstall from $used failed"
    [ -z "$(plugin_folders)" ] || fail "after the uninstall from $used the plug-in is still in $(plugin_folders)"
  done
  passed "the /D= folder in each form (Wine's quoted argument, \"/D=...\", /D=\"...\", bare and last, lower case, a closing backslash, .., non-ASCII, /FORCE, none) is the folder used"

  # how it is started | the folder given | status | what standard error says
  local refused=(
    'wine /S {D}|C:\Hosts\Empty|5|C:\Hosts\Empty holds no Pagenta.exe'
    'wine /S {D}|C:\Hosts\Missing|4|There is no folder C:\Hosts\Missing'
    'wine /S {D}|Hosts\Tavo Scan|3|must be a full path'
    'cmd "{S}" /D={D} /S|C:\Hosts\Tavo Scan|3|/D= goes last'
    'cmd "{S}" /S "/D={D}" "/D=C:\Hosts\Second Host"|C:\Hosts\Tavo Scan|3|/D= is given twice'
    'cmd "{S}" /S "/D={D}|C:\Hosts\Tavo Scan|3|is not closed'
    'wine /S /SILENT {D}|C:\Hosts\Tavo Scan|3|unknown option "/SILENT"'
    'wine /S {D}|C:\Hosts\Tavo Scan<2>|3|no Windows folder name has'
    'wine /S {D}|C:\Hosts\Blocked|2|DUDERIZ.dll could not be written into C:\Hosts\Blocked'
  )
  for row in "${refused[@]}"; do
    IFS='|' read -r form given status says <<<"$row"
    run_setup "$form" "$given"; local got=$?
    [ $got = "$status" ] || fail "installer $form with \"$given\": status $got, expected $status"
    grep -qF "DUDERIZ11 setup: " "$work/setup.err" && grep -qF -- "$says" "$work/setup.err" \
      || fail "installer $form with \"$given\": standard error does not say \"$says\": $(cat "$work/setup.err")"
    [ -z "$(plugin_folders)" ] || fail "installer $form with \"$given\": refused, yet the plug-in is in $(plugin_folders)"
    ! has_key "$uninstall_key" || fail "installer $form with \"$given\": refused, yet the uninstall entry is there"
  done
  passed "refused, each with its status and message and nothing installed: no host program (5), no folder (4), no full path, an option after an unquoted /D=, /D= twice, an unclosed quote, an unknown option, a character no folder name has (3), a file that cannot be written (2)"

  # A second folder moves the installation; the settings stay. The first folder has a framework
  # DLL of its own, which stays the host's.
  echo "the host's own" >"$hosts/Tavo Scan/Framework.dll"
  sums "$hosts/Tavo Scan" >"$work/first-host.sums"
  install "$hosts/Tavo Scan" || fail "the install into C:\\Hosts\\Tavo Scan failed: $(cat "$work/setup.err")"
  w reg add "$plugin_key\\Private" /v Format /t REG_DWORD /d 2 /f >/dev/null
  # A file of the first folder that will not go (here a folder in its place): the move is refused,
  # nothing goes into the second folder, and the installation stays where it was.
  cp -p "$hosts/Tavo Scan/DUDERIZ.dll" "$work/DUDERIZ.dll.first"
  rm "$hosts/Tavo Scan/DUDERIZ.dll" && mkdir -p "$hosts/Tavo Scan/DUDERIZ.dll/in use"
  install "$hosts/Second Host"; status=$?
  [ $status = 6 ] || fail "a move whose first folder keeps a file: status $status, expected 6"
  grep -qF 'DUDERIZ11 setup: The installation in C:\Hosts\Tavo Scan could not be moved: C:\Hosts\Tavo Scan\DUDERIZ.dll would not go' "$work/setup.err" \
    || fail "a move whose first folder keeps a file says: $(cat "$work/setup.err")"
  [ "$(ls "$hosts/Second Host")" = Pagenta.exe ] || fail "a refused move put $(ls "$hosts/Second Host" | tr '\n' ' ') into the second folder"
  [ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Hosts\Tavo Scan' ] && [ -f "$hosts/Tavo Scan/Uninstall DUDERIZ11.exe" ] \
    || fail "a refused move left InstallLocation \"$(reg_value "$uninstall_key" InstallLocation)\" and the first folder with $(ls "$hosts/Tavo Scan" | tr '\n' ' ')"
  rm -r "$hosts/Tavo Scan/DUDERIZ.dll" && cp -p "$work/DUDERIZ.dll.first" "$hosts/Tavo Scan/DUDERIZ.dll"
  install "$hosts/Second Host"; status=$?
  [ $status = 0 ] || fail "the install into a second folder: status $status: $(cat "$work/setup.err")"
  grep -qxF 'DUDERIZ11 setup: moved the installation from C:\Hosts\Tavo Scan to C:\Hosts\Second Host' "$work/setup.out" \
    || fail "the install into a second folder does not say that it moved: $(cat "$work/setup.out" "$work/setup.err")"
  [ "$(plugin_folders)" = 'C:\Hosts\Second Host' ] || fail "after the move the plug-in is in $(plugin_folders | tr '\n' ' ')"
  (cd "$hosts/Tavo Scan" && md5sum --quiet -c "$work/first-host.sums") >&2 && [ "$(sums "$hosts/Tavo Scan")" = "$(cat "$work/first-host.sums")" ] \
    || fail "after the move the first folder holds $(ls "$hosts/Tavo Scan" | tr '\n' ' '), expected only the host's Pagenta.exe and Framework.dll as they were"
  for f in "${shipped[@]}" DUDERIZ11Check.exe "Uninstall DUDERIZ11.exe"; do
    cmp -s "$work/package/files/$f" "$hosts/Second Host/$f" || cmp -s "$work/package/tools/$f" "$hosts/Second Host/$f" \
      || [ "$f" = "Uninstall DUDERIZ11.exe" -a -f "$hosts/Second Host/$f" ] || fail "after the move the second folder has no $f of the package"
  done
  [ "$(reg_value "$plugin_key\\Private" Format)" = 0x2 ] || fail "the move lost the stored Format: $(reg_value "$plugin_key\\Private" Format)"
  [ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Hosts\Second Host' ] || fail "after the move InstallLocation is $(reg_value "$uninstall_key" InstallLocation)"
  # The same folder in other letters is no second folder.
  run_setup 'wine /S {D}' 'c:\hosts\second host'; status=$?
  [ $status = 0 ] && ! grep -q moved "$work/setup.out" && [ "$(plugin_folders)" = 'C:\Hosts\Second Host' ] \
    || fail "installing again into c:\\hosts\\second host: status $status, $(cat "$work/setup.out"), the plug-in in $(plugin_folders)"
  uninstall "$hosts/Second Host" || fail "the uninstall after the move failed"
  rm "$hosts/Tavo Scan/Framework.dll"
  snapshot after-options
  same_as before-options after-options "the installer's cases"
  passed "a second folder moves the installation (the first folder's files and uninstaller gone, the host's own DLL and the settings kept), or, while a file of the first will not go, is refused (6); the uninstall leaves the prefix as before"
  rm -rf "$hosts" "$drive/Program Files/Pagenta"
}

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
  [ "$(ls "$work/package/tools")" = DUDERIZ11Check.exe ] || fail "the package's tools are $(ls "$work/package/tools" | tr '\n' ' '), expected DUDERIZ11Check.exe"
  passed "the package holds exactly $expected, and the install check DUDERIZ11Check.exe in its tools"

  # A fresh prefix: not the build's, nothing of the plug-in in it.
  export WINEPREFIX="$work/prefix" HOME="$work/home" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$HOME"
  wineboot -i </dev/null >/dev/null 2>&1
  # A console program has run, as on any Windows machine: Wine makes HKCU\Console at the first one.
  wine start /min /wait cmd /c exit </dev/null >/dev/null 2>&1
  wineserver -w
  drive="$WINEPREFIX/drive_c"
  local host_dir="$drive/Program Files/Pagenta" f status line

  [ "$variant" = "${wanted[0]}" ] && test_installer_options "$host_program"

  # 1. A folder without a host (so forced): every shipped file is the package's.
  mkdir -p "$drive/Plain Host"
  snapshot before-plain
  install "$drive/Plain Host" /FORCE || fail "the silent install into an empty host folder failed: $(cat "$work/setup.err")"
  for f in "${shipped[@]}" DUDERIZ11Check.exe "Uninstall DUDERIZ11.exe"; do
    [ -f "$drive/Plain Host/$f" ] || fail "install: no $f in the host's folder"
  done
  for f in "${shipped[@]}"; do
    cmp -s "$work/package/files/$f" "$drive/Plain Host/$f" || fail "install: $f is not the package's"
  done
  cmp -s "$work/package/tools/DUDERIZ11Check.exe" "$drive/Plain Host/DUDERIZ11Check.exe" || fail "install: DUDERIZ11Check.exe is not the package's"
  # key  value  expected data (0xN: a DWORD); every stored setting's default (settings-table.py
  # --check fails when a value of the schema has no row here)
  local row key value data got
  for row in \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11|Path|C:\Plain Host\DUDERIZ.dll' \
    "HKCU\\Software\\Pagenta\\Plugins\\DUDERIZ11|Version|$(sed -n 's/^project(DUDERIZ VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|Format|0x0' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|Send to|' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|Primary Language|1,Simplified Chinese,0' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|0|' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|1|' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|2|' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|3|' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|Page Single File|0x0' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|PagesToFile|0x1' \
    'HKCU\Software\Pagenta\Plugins\DUDERIZ11\Private|PDFA|0x1' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DUDERIZ11|UninstallString|"C:\Plain Host\Uninstall DUDERIZ11.exe"' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DUDERIZ11|InstallLocation|C:\Plain Host'; do
    IFS='|' read -r key value data <<<"$row"
    got=$(reg_value "$key" "$value") || got="(missing)"
    [ "$got" = "$data" ] || fail "install: $key\\$value is \"$got\", expected \"$data\""
  done
  passed "installed into C:\\Plain Host: ${shipped[*]}, DUDERIZ11Check.exe, Uninstall DUDERIZ11.exe, the plug-in's key and the uninstall entry"
  # No engine is registered: the check says so and fails.
  wine "$drive/Plain Host/DUDERIZ11Check.exe" </dev/null >"$work/check-plain.out" 2>&1; status=$?
  sed -i 's/\r$//' "$work/check-plain.out"
  [ $status = 1 ] || fail "the install check without an engine: status $status, expected 1"
  for line in 'host folder: C:\Plain Host (Pagenta.exe MISSING)' \
    'engine root HKCU\Software\Pagenta\Engines: MISSING (an engine'"'"'s installer registers "DUDERIZ11 1" below it)' \
    'adaptor: C:\Plain Host\ZELOCR.dll MISSING' 'apiInit -> 0' \
    'not ready: the plug-in found no engine that starts (0 engine file(s) found)'; do
    grep -qxF -- "$line" "$work/check-plain.out" || fail "the install check without an engine prints no line \"$line\": $(cat "$work/check-plain.out")"
  done
  passed "the install check without an engine: status 1, \"$(tail -1 "$work/check-plain.out")\""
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

  # The install check, as docs/INTEGRATING.md shows it: the plug-in, the adaptor, the engine with
  # the languages register.sh listed, apiInit's result and the descriptor.
  wine "$host_dir/DUDERIZ11Check.exe" </dev/null >"$work/check.out" 2>&1; status=$?
  sed -i 's/\r$//' "$work/check.out"
  [ $status = 0 ] || fail "the install check in the host's folder: status $status, expected 0"
  local version
  version=$(sed -n 's/^project(DUDERIZ VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  local check_lines=(
    'host folder: C:\Program Files\Pagenta (Pagenta.exe present)'
    "plug-in: C:\\Program Files\\Pagenta\\DUDERIZ.dll, present, file version $version"
    'adaptor: C:\Program Files\Pagenta\ZELOCR.dll present'
    'engine 1: HKCU\Software\Pagenta\Engines\DUDERIZ11 1, Exe RegPath = C:\Program Files\Pagenta\Engine, QUEN_OCR32_DLL.dll present'
    'apiInit -> 1'
    'descriptor pagesPerDocument: 0'
    'output extension: txt'
    'ready: the host can scan with this plug-in and engine'
  )
  mapfile -t -O ${#check_lines[@]} check_lines < <(sed -n 's/^\(  language [0-9]*: [^(]*\) (.*/\1/p' "$work/register.log")
  grep -q '^  language 1: ' "$work/check.out" || fail "the install check lists no language"
  for line in "${check_lines[@]}"; do
    grep -qxF -- "$line" "$work/check.out" || fail "the install check prints no line \"$line\": $(cat "$work/check.out")"
  done
  passed "the install check in the host's folder: status 0, $(grep -c '^  language' "$work/check.out") language(s), \"$(tail -1 "$work/check.out")\""

  printf 'Invoice for seven lanterns\n\nPaid in full on the first of March.\n' >"$work/page.txt"
  tools/render-page.sh --size half "$work/page.txt" "$work/page.png"
  mkdir -p "$work/out"
  # A host that faults waits for Wine's debugger, which nobody answers: the scan gets 5 minutes.
  timeout 300 wine "$host_dir/Pagenta.exe" ocr "$(w winepath -w "$work/page.png")" --out "$(w winepath -w "$work/out")\\scan" \
    </dev/null >"$work/scan.log" 2>&1
  status=$?
  local word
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
