#!/usr/bin/env bash
# Builds the release package for a Windows host: the plug-in's files, stripped, with only the
# runtime DLLs of the build that they import (followed from import to import), in
# build/package/files/; the install check DUDERIZ11Check.exe in build/package/tools/; and the
# installer build/package/DUDERIZ11-Setup-VERSION.exe (NSIS), which puts them into the host's
# folder, writes the plug-in's keys and an uninstall entry (docs/INTEGRATING.md). Prints each
# file's size and the DLLs imported but not shipped.
# Usage: scripts/package.sh [--bin DIR] [--out DIR]
#   --bin DIR  the build's binaries: build/msvc-i686/bin (the default, built as needed) for hosts
#              built by Visual C++ on the 2008 runtime; build/mingw-i686/bin (built as needed) for
#              hosts built by mingw-w64 against this framework layer
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=build/msvc-i686/bin
out=build/package
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --help|-h) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$(realpath -m "$bin")" in
  "$PWD/build/msvc-i686/bin"|"$PWD/build/mingw-i686/bin")
    preset=$(basename "$(dirname "$(realpath -m "$bin")")")
    log=$(mktemp)
    cmake --preset "$preset" >"$log" 2>&1 && cmake --build --preset "$preset" --target DUDERIZ DudeRiz11Res DUDERIZ11Check >>"$log" 2>&1 ||
      { cat "$log" >&2; rm -f "$log"; echo "package: building the $preset preset failed" >&2; exit 1; }
    rm -f "$log" ;;
esac
command -v makensis >/dev/null || { echo "package: makensis is missing (Debian package nsis)" >&2; exit 1; }
version=$(sed -n 's/^project(DUDERIZ VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The plug-in and its resource module (loaded by name, so no import names it), then every DLL of
# the build that one of them or the install check imports; system DLLs are the host's Windows'.
tools=(DUDERIZ11Check.exe)
files=(DUDERIZ.dll DudeRiz11Res.dll)
for f in "${files[@]}" "${tools[@]}"; do [ -f "$bin/$f" ] || { echo "package: no $bin/$f" >&2; exit 1; }; done
objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
imports() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p'; }
i=0
while [ $i -lt ${#files[@]} ]; do
  while read -r name; do
    [ -f "$bin/$name" ] || continue
    case " ${files[*]} " in *" $name "*) ;; *) files+=("$name") ;; esac
  done < <(imports "$bin/${files[$i]}"; [ $i != 0 ] || for t in "${tools[@]}"; do imports "$bin/$t"; done)
  i=$((i + 1))
done

# What they import from outside the build, Windows' own DLLs aside: a GCC runtime DLL that the
# build does not hold would leave the plug-in unloadable.
not_shipped=()
while read -r name; do
  case " ${files[*]} " in *" $name "*) continue ;; esac
  case "${name,,}" in
    msvcr90.dll) not_shipped+=("$name") ;;
    libgcc_s_*.dll|libstdc++*.dll|libwinpthread*.dll) echo "package: $name is imported but not in $bin" >&2; exit 1 ;;
  esac
done < <(for f in "${files[@]}" "${tools[@]}"; do imports "$bin/$f"; done | sort -fu)

rm -rf "$out" && mkdir -p "$out/files" "$out/tools"
strip=$(command -v i686-w64-mingw32-strip || command -v strip)
nm=$(command -v i686-w64-mingw32-nm || command -v nm)
shipped() { case " ${tools[*]} " in *" $1 "*) echo "$out/tools/$1" ;; *) echo "$out/files/$1" ;; esac; }
for f in "${files[@]}" "${tools[@]}"; do
  cp "$bin/$f" "$(shipped "$f")"
  # A module without symbols (lld-link keeps its debug information in the .pdb) ships as linked:
  # rewriting it would gain nothing and change what the build's tests ran.
  if [ "$("$nm" "$bin/$f" 2>/dev/null | wc -l)" -gt 0 ]; then
    "$strip" --strip-unneeded "$(shipped "$f")" || { echo "package: cannot strip $f" >&2; exit 1; }
  fi
done

# The installer's module list, kept apart from the script (installing, moving and uninstalling
# walk the same one): the runtime DLLs may already be the host's.
{
  for f in "${files[@]}"; do
    case "$f" in
      DUDERIZ.dll|DudeRiz11Res.dll) echo "\${Module} plugin \"$f\"" ;;
      *) echo "\${Module} shared \"$f\"" ;;
    esac
  done
  for f in "${tools[@]}"; do echo "\${Module} tool \"$f\""; done
} >"$out/modules.nsh"
python3 scripts/settings-table.py --nsis >"$out/defaults.nsh"
makensis -V2 -DVERSION="$version" -DFILES="$(realpath "$out/files")" -DTOOLS="$(realpath "$out/tools")" \
  -DLISTS="$(realpath "$out")" -DOUTFILE="$(realpath "$out")/DUDERIZ11-Setup-$version.exe" installer/DUDERIZ11.nsi

echo "package: files for the host's folder (from $bin):"
total=0
for f in "${files[@]}" "${tools[@]}"; do
  size=$(stat -c %s "$(shipped "$f")") before=$(stat -c %s "$bin/$f")
  total=$((total + size))
  if [ "$size" = "$before" ] && cmp -s "$bin/$f" "$(shipped "$f")"; then note="as linked, no symbols"; else note="stripped, $before before"; fi
  case " ${tools[*]} " in *" $f "*) note="$note; the install check, in tools/" ;; esac
  printf '  %-22s %10d bytes (%s)\n' "$f" "$size" "$note"
done
printf '  %-22s %10d bytes\n' "together" "$total"
for name in "${not_shipped[@]}"; do
  echo "package: not shipped: $name, imported by the package's modules: the Visual C++ 2008 C runtime, which is the host's (Windows gets it from that runtime's own installer; Wine has its own)"
done
printf 'package: installer %s (%d bytes)\n' "$out/DUDERIZ11-Setup-$version.exe" "$(stat -c %s "$out/DUDERIZ11-Setup-$version.exe")"
