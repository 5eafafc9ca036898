#!/usr/bin/env bash
# Assembles a reference engine installation, the way a real one looks, and registers it in the
# build's Wine prefix:
#   DIR/                 host stand-in Pagenta.exe with its DLLs, the plug-in DUDERIZ.dll with its
#                        resource module, the reference adaptor ZELOCR.dll, register.sh
#   DIR/Engine/          QUEN_OCR32_DLL.dll, ReferenceEngine.conf, the recogniser ocr-bridge
#   DIR/PdfA/            the PDF/A library PdfAConverter.dll (Ghostscript) with PdfAIntent.ps
# Installs the Debian packages it needs and builds what is missing. The folder can be zipped and
# moved as a whole; run DIR/register.sh (with WINE set to a runner) where it lands.
# --languages LIST,LIST,... chooses the engine's languages (codes 1 to 7 in that order, each a
# Tesseract language list such as deu+eng); by default the installed ones (see languages.sh).
# Usage: scripts/install-reference-engine.sh [--dest DIR] [--engine-root KEY] [--languages LISTS]
#                                            [--no-setup]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dest=build/reference-engine
root='HKCU\Software\Pagenta\Engines'
setup=1
languages=
while [ $# -gt 0 ]; do
  case "$1" in
    --dest) dest=$2; shift 2 ;;
    --engine-root) root=$2; shift 2 ;;
    --languages) languages=$2; shift 2 ;;
    --no-setup) setup=0; shift ;;
    *) echo "install-reference-engine: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ $setup = 1 ]; then
  bash scripts/setup.sh
  cmake --preset native >/dev/null
  cmake --preset mingw-i686 >/dev/null
fi
cmake --build --preset native --target ocr-bridge
cmake --build --preset mingw-i686 --target Pagenta DUDERIZ DudeRiz11Res ZELOCR_Reference QUEN_OCR32_DLL_Reference \
  PdfAConverter

bin=build/mingw-i686/bin
rm -rf "$dest"
mkdir -p "$dest/Engine" "$dest/PdfA"
cp "$bin"/Pagenta.exe "$bin"/Framework.dll "$bin"/TavoCommonLib.dll "$bin"/libgcc_s_dw2-1.dll \
   "$bin"/libstdc++-6.dll "$bin"/libwinpthread-1.dll "$bin"/DUDERIZ.dll "$bin"/DudeRiz11Res.dll "$dest/"
cp "$bin"/reference/ZELOCR.dll "$dest/"
cp "$bin"/reference/QUEN_OCR32_DLL.dll "$bin"/reference/ReferenceEngine.conf \
   build/native/bin/ocr-bridge "$dest/Engine/"
cp "$bin"/reference/PdfAConverter.dll "$bin"/reference/PdfAIntent.ps "$dest/PdfA/"
cp testbed/reference-adaptor/register.sh testbed/reference-adaptor/languages.sh "$dest/"
"$dest/languages.sh" "$dest/Engine/ReferenceEngine.conf" "$languages"
echo "reference engine installed in $dest"

WINE="$PWD/build/mingw-i686/winerun.sh" "$dest/register.sh" --engine-root "$root"
