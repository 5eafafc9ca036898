# Sourced by the Wine scripts: the build tree's own prefix and home (DUDERIZ_BUILD selects another
# build tree; DUDERIZ_WINEPREFIX another prefix, as the scan tests use), a 32-bit prefix, quiet Wine, no Mono or Gecko, and a UTF-8 locale.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/locale.sh"
build=${DUDERIZ_BUILD:-$here/../build/mingw-i686}
mkdir -p "$build/wine/home"
build=$(cd "$build" && pwd)
export WINEPREFIX="${DUDERIZ_WINEPREFIX:-$build/wine/prefix}"
export HOME="$build/wine/home"
export WINEARCH=win32
export WINEDEBUG=${DUDERIZ_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
