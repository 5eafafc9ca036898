# Sourced by every script that starts Wine: Wine maps file names through the Unix locale, and
# without a UTF-8 one every non-ASCII file name fails. Keeps the caller's locale when it is UTF-8.
duderiz_utf8_locale() {
  local current
  current=$(locale charmap 2>/dev/null || true)
  if [ "$current" != "UTF-8" ]; then
    export LANG=C.UTF-8
    export LC_ALL=C.UTF-8
  fi
}
duderiz_utf8_locale
