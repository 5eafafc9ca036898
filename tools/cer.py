#!/usr/bin/python3
"""Character error rate of recognised text against the text that was rendered.

Usage: cer.py [--skip-prefix TEXT] OUTPUT REFERENCE...

OUTPUT is UTF-8 text; each REFERENCE a page description as tools/render-page.sh takes it (TABs
separate table cells). Both sides are compared after NFC normalisation, with every run of white
space (line ends, TABs, form feeds) as one space. Lines of OUTPUT that start with TEXT are left
out (a reader's own headings). Prints the rate, the edit distance and the reference length.
"""
import re
import sys
import unicodedata


def normalise(text):
    return re.sub(r"\s+", " ", unicodedata.normalize("NFC", text)).strip()


def edit_distance(a, b):
    """Levenshtein distance by the bit-parallel algorithm of Myers and Hyyrö (one big integer per
    column instead of a table)."""
    if not a:
        return len(b)
    m = len(a)
    full = (1 << m) - 1
    top = 1 << (m - 1)
    peq = {}
    for i, c in enumerate(a):
        peq[c] = peq.get(c, 0) | (1 << i)
    pv, mv, score = full, 0, m
    for c in b:
        eq = peq.get(c, 0)
        xv = eq | mv
        xh = (((eq & pv) + pv) ^ pv) | eq
        ph = mv | (~(xh | pv) & full)
        mh = pv & xh
        if ph & top:
            score += 1
        elif mh & top:
            score -= 1
        ph = ((ph << 1) | 1) & full
        mh = (mh << 1) & full
        pv = mh | (~(xv | ph) & full)
        mv = ph & xv
    return score


def main(args):
    skip = None
    if len(args) >= 2 and args[0] == "--skip-prefix":
        skip, args = args[1], args[2:]
    if len(args) < 2:
        sys.stderr.write(__doc__)
        return 2
    with open(args[0], encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    if skip is not None:
        lines = [l for l in lines if not l.startswith(skip)]
    output = normalise("\n".join(lines))
    reference = normalise(" ".join(open(p, encoding="utf-8").read() for p in args[1:]))
    distance = edit_distance(reference, output)
    rate = 100.0 * distance / max(1, len(reference))
    print("%.2f %% (%d edits in %d characters)" % (rate, distance, len(reference)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
