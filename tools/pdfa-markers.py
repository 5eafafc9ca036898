#!/usr/bin/python3
"""The PDF/A markers of a PDF file, one line each, read by qpdf, pdffonts and pdfinfo:

  pdfaid:part 2                  the XMP metadata's PDF/A part (none: no such entry)
  pdfaid:conformance B           its conformance level
  output intent GTS_PDFA1 with an ICC profile (N 3)   per output intent of the catalog
  fonts embedded: all of 1       or "fonts embedded: 1 of 2"
  encrypted: no
  qpdf --check: clean            or "qpdf --check: errors"

Usage: pdfa-markers.py [--check] FILE.pdf [OUT]   (without OUT the lines go to standard output)

With --check the exit status says whether the file is PDF/A-2b by every marker: 0 when it is,
1 when it is not (each missing marker named on standard error), 2 for a wrong command line.
Without it the status is 0 for any file whose markers could be listed.
"""
import json
import re
import subprocess
import sys


def run(args):
    return subprocess.run(args, capture_output=True)


def resolve(objects, value):
    if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
        entry = objects.get("obj:" + value, {})
        return entry.get("value", entry.get("stream", {}).get("dict"))
    return value


def markers(path):
    lines = []
    meta = run(["pdfinfo", "-meta", path]).stdout.decode("utf-8", "replace")
    for key in ("part", "conformance"):
        # As an attribute (pdfaid:part='2') or an element (<pdfaid:part>2</pdfaid:part>).
        m = re.search(r"pdfaid:%s\s*=\s*['\"]([^'\"]*)['\"]|<pdfaid:%s>([^<]*)<" % (key, key), meta)
        lines.append("pdfaid:%s %s" % (key, (m.group(1) or m.group(2)) if m else "none"))

    doc = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", path]).stdout or b"{}")
    objects = doc.get("qpdf", [{}, {}])[1] if isinstance(doc.get("qpdf"), list) else {}
    trailer = objects.get("trailer", {}).get("value", {})
    catalog = resolve(objects, trailer.get("/Root")) or {}
    intents = resolve(objects, catalog.get("/OutputIntents")) or []
    if not intents:
        lines.append("output intent: none")
    for ref in intents:
        intent = resolve(objects, ref) or {}
        profile = resolve(objects, intent.get("/DestOutputProfile"))
        subtype = str(intent.get("/S", "")).lstrip("/")
        if profile is None:
            lines.append("output intent %s without an ICC profile" % subtype)
        else:
            lines.append("output intent %s with an ICC profile (N %s)" % (subtype, profile.get("/N", "?")))

    fonts = run(["pdffonts", path]).stdout.decode("utf-8", "replace").splitlines()[2:]
    embedded = 0
    for row in fonts:
        # name, type (one or two words), encoding, emb, sub, uni, object ID (two numbers): emb is fifth from the end.
        cells = row.split()
        if len(cells) >= 7 and cells[-5] == "yes":
            embedded += 1
    lines.append("fonts embedded: %s of %d" % ("all" if embedded == len(fonts) else str(embedded), len(fonts)))

    info = run(["pdfinfo", path]).stdout.decode("utf-8", "replace")
    m = re.search(r"^Encrypted:\s*(\S+)", info, re.M)
    lines.append("encrypted: %s" % (m.group(1) if m else "unknown"))
    lines.append("qpdf --check: %s" % ("clean" if run(["qpdf", "--check", path]).returncode == 0 else "errors"))
    return "\n".join(lines) + "\n"


def missing(text):
    """What keeps the markers in text from saying PDF/A-2b, one reason each."""
    lines = text.splitlines()
    faults = []
    if "pdfaid:part 2" not in lines:
        faults.append("the XMP metadata does not say PDF/A part 2")
    if "pdfaid:conformance B" not in lines:
        faults.append("the XMP metadata does not say conformance B")
    if not any(re.fullmatch(r"output intent GTS_PDFA1 with an ICC profile \(N \d+\)", l) for l in lines):
        faults.append("no GTS_PDFA1 output intent with an ICC profile")
    if not any(re.fullmatch(r"fonts embedded: all of \d+", l) for l in lines):
        faults.append("a font is not embedded")
    if "encrypted: no" not in lines:
        faults.append("encrypted, or its encryption could not be read")
    if "qpdf --check: clean" not in lines:
        faults.append("qpdf --check finds errors")
    return faults


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) not in (1, 2) or args[0].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    text = markers(args[0])
    if len(args) == 2:
        with open(args[1], "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if not check:
        return 0
    faults = missing(text)
    for fault in faults:
        sys.stderr.write("pdfa-markers: %s: not PDF/A-2b: %s\n" % (args[0], fault))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
