#!/bin/bash
# Checks that each shipped module of a build loads on Windows XP SP3: OS and subsystem version 5.01
# in its header, and every function it imports from outside the shipped modules listed in the
# exports list with a minimum version of 5.1 or lower.
# Usage: xp-imports.sh BIN_DIR [EXPORTS_LIST]
set -u
bin=${1:?usage: xp-imports.sh BIN_DIR [EXPORTS_LIST]}
list=${2:-$(dirname "$0")/xp-exports.txt}
modules=(DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll)
objdump=$(command -v i686-w64-mingw32-objdump || command -v llvm-objdump-16 || echo objdump)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

declare -A minimum
while read -r dll function version _; do
  [[ -z "$dll" || "$dll" == \#* ]] && continue
  minimum["${dll,,} $function"]=$version
done < "$list"

shipped=" ${modules[*],,} "
for module in "${modules[@]}"; do
  file=$bin/$module
  [[ -f "$file" ]] || { fail "$module: not in $bin"; continue; }
  header=$("$objdump" -p "$file") || { fail "$module: unreadable"; continue; }
  for field in OSystem Subsystem; do
    major=$(awk -v f="Major${field}Version" '$1 == f { print $2 }' <<< "$header")
    minor=$(awk -v f="Minor${field}Version" '$1 == f { print $2 }' <<< "$header")
    [[ "$major.$minor" == 5.1 ]] || fail "$module: ${field} version $major.$minor, not 5.01"
  done
  count=0
  while read -r dll function; do
    [[ "$shipped" == *" $dll "* ]] && continue
    count=$((count + 1))
    version=${minimum["$dll $function"]:-}
    if [[ -z "$version" ]]; then
      fail "$module imports $dll!$function, which the list does not have"
    elif awk -v v="$version" 'BEGIN { exit !(v > 5.1) }'; then
      fail "$module imports $dll!$function, which needs Windows $version"
    fi
  done < <(awk '/DLL Name:/ { dll = tolower($3); next } /^$/ { dll = "" }
                dll && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print dll, $3 }' <<< "$header")
  echo "$module: OS and subsystem 5.01, $count imports from system DLLs and the runtime checked"
done
if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
