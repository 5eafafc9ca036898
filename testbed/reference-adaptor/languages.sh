#!/usr/bin/env bash
# Writes the language table of a reference engine configuration: the engine codes 1 to 7 (the codes
# the plug-in passes) for Tesseract language lists, and the default language, from what is asked
# for or, by default, from the installed Tesseract languages.
# Usage: languages.sh CONF [LIST,LIST,...]
#   LIST is a Tesseract language list ("rus", "deu+eng"); at most 7, each installed. Without them:
#   the installed languages among English, German, French, Russian, Spanish, Italian, Portuguese,
#   Dutch and Polish, then each of them with English, up to 7.
#   TESSERACT names the tesseract command (default: tesseract).
set -euo pipefail
conf=$1
asked=${2:-}
tesseract=${TESSERACT:-tesseract}
[ -f "$conf" ] || { echo "languages: no configuration $conf" >&2; exit 1; }

name_of() {
  case "$1" in
    eng) echo English ;; deu) echo German ;; fra) echo French ;; rus) echo Russian ;;
    spa) echo Spanish ;; ita) echo Italian ;; por) echo Portuguese ;; nld) echo Dutch ;;
    pol) echo Polish ;; *) echo "$1" ;;
  esac
}
# "deu+eng" is "German and English".
list_name() {
  local out="" part
  IFS=+ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do out+="${out:+ and }$(name_of "$part")"; done
  printf '%s' "$out"
}

installed=" $("$tesseract" --list-langs 2>/dev/null | tail -n +2 | tr '\n' ' ') "
is_installed() {
  local part
  IFS=+ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do [[ "$installed" == *" $part "* ]] || return 1; done
}

lists=()
if [ -n "$asked" ]; then
  IFS=, read -r -a lists <<<"$asked"
  for l in "${lists[@]}"; do
    [[ "$l" =~ ^[A-Za-z0-9_]+(\+[A-Za-z0-9_]+)*$ ]] || { echo "languages: not a Tesseract language list: $l" >&2; exit 2; }
    is_installed "$l" || { echo "languages: $l is not installed (tesseract --list-langs)" >&2; exit 1; }
  done
else
  singles=()
  for l in eng deu fra rus spa ita por nld pol; do is_installed "$l" && singles+=("$l"); done
  lists=("${singles[@]}")
  for l in "${singles[@]}"; do
    [ "$l" != eng ] && is_installed eng && lists+=("$l+eng")
  done
  lists=("${lists[@]:0:7}")
fi
[ ${#lists[@]} -ge 1 ] || { echo "languages: no Tesseract language installed" >&2; exit 1; }
[ ${#lists[@]} -le 7 ] || { echo "languages: the plug-in passes 7 language codes at most, not ${#lists[@]}" >&2; exit 2; }

default=${lists[0]}
is_installed eng && [[ " ${lists[*]} " == *" eng "* ]] && default=eng
{
  grep -v -E '^[[:space:]]*(default-language|language [0-9]+)[[:space:]]*=|^# The languages of this installation' "$conf"
  echo "# The languages of this installation (codes 1 to 7):"
  echo "default-language = $default"
  code=0
  for l in "${lists[@]}"; do
    code=$((code + 1))
    echo "language $code = $(list_name "$l"), $l"
  done
} >"$conf.new"
mv "$conf.new" "$conf"
