#!/usr/bin/env bash
# A host killed mid-document, found as a person finds it (the process named Pagenta.exe): the warm
# recogniser that its engine start left running ends with it and leaves no partial file. An
# installation and keys of its own, as user.scan has.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${DUDERIZ_BUILD:-build/mingw-i686}
work="$build/user-tests/host-kill"
rm -rf "$work" && mkdir -p "$work/out"
export DUDERIZ_SCAN_INSTALL="$work/install" DUDERIZ_SCAN_KEY='HKCU\Software\DudeRizHostKillTest'
trap '"$build/winerun.sh" reg delete "$DUDERIZ_SCAN_KEY" /f </dev/null >/dev/null 2>&1' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

{ for i in $(seq 1 40); do printf 'Line %d of the long report: the harbour master counted the boats again.\n' "$i"; done; } >"$work/page.txt"
tools/render-page.sh "$work/page.txt" "$work/page.png" || exit 1
# One page first, so that the set-up is done before the timed run.
bash scripts/scan.sh "$work/page.png" --out "$work/out/first" --format txt >"$work/first.log" 2>&1 ||
  { fail "the first scan failed: $(cat "$work/first.log")"; exit 1; }
install=$(realpath "$work/install")

pages=()
for i in $(seq 1 60); do pages+=("$work/page.png"); done
bash scripts/scan.sh "${pages[@]}" --out "$work/out/long" --format txt >"$work/long.log" 2>&1 &
scan=$!

# The host is the Wine process named Pagenta.exe of this installation; the server, its recogniser.
host= server=
for _ in $(seq 1 600); do
  for p in $(pgrep -x Pagenta.exe); do tr '\0' ' ' </proc/$p/cmdline 2>/dev/null | grep -q 'host-kill' && host=$p; done
  for p in $(pgrep -f -- "$install/Engine/ocr-bridge --serve"); do server=$p; done
  # Mid-document: the server's workers are running.
  [ -n "$host" ] && [ -n "$server" ] && [ "$(ls /proc/$server/task 2>/dev/null | wc -l)" -gt 1 ] && break
  sleep 0.05
done
if [ -z "$host" ] || [ -z "$server" ]; then
  fail "no host ($host) or warm recogniser ($server) found mid-document"
else
  start=$(date +%s%N)
  kill -KILL "$host"
  gone() { [ ! -e /proc/$server ] || grep -q '^State:.*Z' /proc/$server/status 2>/dev/null; }
  for _ in $(seq 1 2000); do gone && break; sleep 0.005; done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if gone; then echo "the warm recogniser ended $ms ms after its host was killed"; else
    fail "the warm recogniser runs on ${ms} ms after its host was killed"; kill -KILL "$server"; fi
fi
wait "$scan"
[ -z "$(ls -A "$work/out" | grep -v '^first.txt$')" ] || fail "the killed scan left files: $(ls -A "$work/out")"
ls /tmp/ocr-bridge-page-* >/dev/null 2>&1 && echo "note: page copies in /tmp (other runs may have made them)"
[ "$failures" = 0 ] && echo "host kill: passed"
exit $((failures > 0))
