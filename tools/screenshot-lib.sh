# Shared by the scripts that take the README's pictures; sourced after they set build=BUILD_DIR.
# winpath FILE: FILE as a Windows path; wine_run PROGRAM ARGS: a program of the build under Wine;
# reg_add ARGS: reg add, quietly; window_id TITLE: the X window of a top-level Wine window.
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
wine_run() { "$build/winerun.sh" "$@" </dev/null; }
reg_add() { wine_run reg add "$@" /f >/dev/null 2>&1; }

# Waits up to 30 s for the window to be mapped.
window_id() {
  local title=$1 id
  for _ in $(seq 1 300); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\": (" | awk '{print $1; exit}')
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "$(basename "$0"): no window \"$title\"" >&2
  return 1
}
