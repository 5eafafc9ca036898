#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian packages. Safe to run again.
set -euo pipefail

packages=(
  cmake make git
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386
  xvfb xauth x11-utils
  googletest
  imagemagick
  # The native build and the reference engine: the text core and its fuzzers, the recogniser over
  # Tesseract, its language data, the readers that read results back, the font test pages use.
  clang-14 libclang-rt-14-dev pkg-config
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu tesseract-ocr-fra
  libtesseract-dev libleptonica-dev libxlsxwriter-dev zlib1g-dev libjpeg-dev
  poppler-utils unrtf xlsx2csv python3 python3-openpyxl
  fonts-dejavu-core
  # Wine's own fonts (title-bar buttons, system dialogs), a Recommends of wine.
  fonts-wine
  # Orientation detection, and a language beyond the main job's for the language mapping.
  tesseract-ocr-osd tesseract-ocr-rus
  # PDF/A conversion and its checks; the Windows installer; the MSVC-ABI toolchain with Wine's
  # Windows and C runtime headers.
  ghostscript qpdf nsis
  clang-16 lld-16 libwine-dev
  # The recognition bench's comparison (bench/recognition-bench.sh).
  ocrmypdf
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: not root and no sudo; install these Debian packages by hand: ${packages[*]}" >&2
    echo "setup: (after 'dpkg --add-architecture i386' and 'apt-get update')" >&2
    exit 1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  missing+=(wine32:i386)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get update -q || ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "setup: apt-get could not install: ${missing[*]}" >&2
    echo "setup: this project needs Debian 12's package archive with the i386 architecture enabled" >&2
    exit 1
  fi
else
  echo "setup: all packages present"
fi
