#!/usr/bin/env bash
# Builds the release package for a Windows host: the plug-in's files, stripped, with only the
# runtime DLLs they import (followed from import to import), in build/package/files/, and the
# installer build/package/DUDERIZ11-Setup-VERSION.exe (NSIS), which puts them into the host's folder,
# writes the plug-in's keys and an uninstall entry. Prints each file's size.
# Usage: scripts/package.sh [--bin DIR] [--out DIR]
#   --bin DIR  the build's binaries (default build/mingw-i686/bin; an MSVC-ABI build names its own)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=build/mingw-i686/bin
out=build/package
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --help|-h) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [ "$bin" = build/mingw-i686/bin ]; then
  cmake --preset mingw-i686 >/dev/null
  cmake --build --preset mingw-i686 --target DUDERIZ DudeRiz11Res >/dev/null
fi
command -v makensis >/dev/null || { echo "package: makensis is missing (Debian package nsis)" >&2; exit 1; }
version=$(sed -n 's/^project(DUDERIZ VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The plug-in and its resource module (loaded by name, so no import names it), then every DLL of
# the build that one of them imports; system DLLs are the host's Windows'.
files=(DUDERIZ.dll DudeRiz11Res.dll)
for f in "${files[@]}"; do [ -f "$bin/$f" ] || { echo "package: no $bin/$f" >&2; exit 1; }; done
objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
i=0
while [ $i -lt ${#files[@]} ]; do
  while read -r name; do
    [ -f "$bin/$name" ] || continue
    case " ${files[*]} " in *" $name "*) ;; *) files+=("$name") ;; esac
  done < <("$objdump" -p "$bin/${files[$i]}" | sed -n 's/^\tDLL Name: //p')
  i=$((i + 1))
done

rm -rf "$out" && mkdir -p "$out/files"
strip=$(command -v i686-w64-mingw32-strip || command -v strip)
for f in "${files[@]}"; do
  cp "$bin/$f" "$out/files/$f"
  "$strip" --strip-unneeded "$out/files/$f" 2>/dev/null || true
done

# The installer's file list, kept apart from the script: the runtime DLLs may already be the host's.
{
  for f in "${files[@]}"; do
    case "$f" in
      DUDERIZ.dll|DudeRiz11Res.dll) echo "!insertmacro PluginFile \"$f\"" ;;
      *) echo "!insertmacro SharedFile \"$f\"" ;;
    esac
  done
} >"$out/files.nsh"
for f in "${files[@]}"; do
  case "$f" in DUDERIZ.dll|DudeRiz11Res.dll) ;; *) echo "!insertmacro UnSharedFile \"$f\"" ;; esac
done >"$out/unfiles.nsh"
python3 scripts/settings-table.py --nsis >"$out/defaults.nsh"
makensis -V2 -DVERSION="$version" -DFILES="$(realpath "$out/files")" -DLISTS="$(realpath "$out")" \
  -DOUTFILE="$(realpath "$out")/DUDERIZ11-Setup-$version.exe" installer/DUDERIZ11.nsi

echo "package: files for the host's folder ($bin, stripped):"
total=0
for f in "${files[@]}"; do
  size=$(stat -c %s "$out/files/$f") before=$(stat -c %s "$bin/$f")
  total=$((total + size))
  printf '  %-22s %10d bytes (%d unstripped)\n' "$f" "$size" "$before"
done
printf '  %-22s %10d bytes\n' "together" "$total"
printf 'package: installer %s (%d bytes)\n' "$out/DUDERIZ11-Setup-$version.exe" "$(stat -c %s "$out/DUDERIZ11-Setup-$version.exe")"
