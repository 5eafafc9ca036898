#!/usr/bin/python3
"""Measures how tables come back in the recogniser's workbook.

  dump WORKBOOK
      every cell as it shows: sheet TAB row TAB column TAB type (n number, s text) TAB number
      format TAB the value as the format shows it
  retention TEXT WORKBOOK [PAGE]
      the words of the text file that the workbook's first sheet holds: KEPT TAB ALL; with the
      page's own text (table-page.sh's OUT.txt) also, of the text file's words that are words of
      the page, those the workbook holds and their count, and the page's words that the text file
      holds and their count
  measure [--bridge PROGRAM] [--keep DIR] KIND...
      renders each table page (tools/table-page.sh KIND), reads it with the recogniser into a
      workbook and a text file with the settings that ship in ReferenceEngine.conf (page
      segmentation 3, table page segmentation 6, orientation and deskew on), and prints per page:
      the table's rows found in order, its cells right (text as text, numbers as numbers showing
      the printed decimals), rows written twice, the share of the text file's words that the
      workbook holds (a word read differently counts as lost), and the shares of the page's own
      words that the text file and the workbook hold

Debian's own python3 (python3-openpyxl).
"""
import collections
import io
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED = ["--psm", "3", "--table-psm", "6", "--orient", "--deskew"]


def printed_number(text):
    """(value, decimals) of a number as tables print one, as the recogniser reads it (a decimal
    point or comma, groups of three, no leading zero), or None for a text."""
    m = re.match(r"^([-+\u2212]?)(\d[\d.,]*\d|\d)$", text)
    if not m:
        return None
    sign, body = m.groups()
    dots, commas = body.count("."), body.count(",")
    if dots and commas:
        decimal = "." if body.rfind(".") > body.rfind(",") else ","
    elif dots or commas:
        sep = "." if dots else ","
        last = body.rfind(sep)
        three = len(body) - last - 1 == 3
        decimal = None if (dots + commas > 1 or (three and sep == ",")) else sep
    else:
        decimal = None
    integer, fraction = (body.rsplit(decimal, 1) if decimal else (body, ""))
    group = [c for c in ".," if c != decimal and c in integer]
    if len(group) > 1 or (decimal and decimal in integer):
        return None
    if group:
        parts = integer.split(group[0])
        if not 1 <= len(parts[0]) <= 3 or any(len(p) != 3 for p in parts[1:]):
            return None
        integer = "".join(parts)
    if len(integer) > 1 and integer[0] == "0":
        return None
    value = float(integer + ("." + fraction if fraction else ""))
    return (-value if sign in ("-", "\u2212") else value), len(fraction)


def shown(value, number_format):
    """The value as a spreadsheet shows it with the format (the formats the recogniser writes)."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return str(value)
    m = re.match(r"^(#,##)?0(\.(0+))?$", number_format or "")
    if not m:
        return str(int(value)) if float(value).is_integer() else repr(float(value))
    decimals = len(m.group(3) or "")
    return f"{value:,.{decimals}f}" if m.group(1) else f"{value:.{decimals}f}"


def cells(path):
    import openpyxl
    # A file object: openpyxl refuses a file whose name ends in .xls, whatever it holds.
    with open(path, "rb") as f:
        book = openpyxl.load_workbook(io.BytesIO(f.read()))
    out = []
    for sheet in book.worksheets:
        for r, row in enumerate(sheet.iter_rows(), start=1):
            for c, cell in enumerate(row, start=1):
                if cell.value is None:
                    continue
                kind = "n" if isinstance(cell.value, (int, float)) and not isinstance(cell.value, bool) else "s"
                out.append((sheet.title, r, c, kind, cell.number_format, shown(cell.value, cell.number_format),
                            cell.value))
    return out


def dump(path):
    for cell in cells(path):
        print("\t".join(str(x) for x in cell[:6]))


def sheet_rows(path):
    """Rows of the first sheet: lists of (type, shown text, number format, value), empty cells as
    None."""
    rows = collections.defaultdict(dict)
    for sheet, r, c, kind, number_format, text, value in cells(path):
        if sheet == "Page 1":
            rows[r][c] = (kind, text, number_format, value)
    if not rows:
        return []
    out = []
    for r in range(1, max(rows) + 1):
        row = rows.get(r, {})
        out.append([row.get(c) for c in range(1, max(row, default=0) + 1)])
    return out


def cell_right(truth, got):
    if truth == "":
        return got is None
    if got is None:
        return False
    kind, text, number_format, value = got
    number = printed_number(truth)
    if number is None:
        return kind == "s" and text == truth
    # A number shows its printed decimals, with whatever separator the reader's locale has.
    return kind == "n" and abs(value - number[0]) < 1e-9 and format_decimals(number_format) == number[1]


def row_score(truth, row):
    """The table row's cells that the sheet row has right."""
    return sum(cell_right(t, row[i] if i < len(row) else None) for i, t in enumerate(truth))


def same_row(truth, row):
    return row_score(truth, row) == len(truth) and all(c is None for c in row[len(truth):])


def compare(truth_rows, rows):
    """(rows found in order, cells right, cells, rows written twice)"""
    found = right = total = 0
    at = 0
    matched = collections.Counter()
    for truth in truth_rows:
        total += len(truth)
        best, best_at = 0, None
        for i in range(at, len(rows)):
            s = row_score(truth, rows[i])
            if s > best:
                best, best_at = s, i
        if best_at is not None and best * 2 >= len(truth):
            found += 1
            right += best
            at = best_at + 1
        # the same row again further on: a duplicate
        for row in rows:
            if same_row(truth, row):
                matched[tuple(truth)] += 1
    twice = sum(n - 1 for n in matched.values() if n > 1)
    return found, right, total, twice


def words(text):
    """The words of a text; a number stands for its value and printed decimals, as a sheet keeps it
    ("312,50" and a cell of 312.5 shown with two decimals are the same word)."""
    out = []
    for w in text.split():
        number = printed_number(w)
        out.append(("number", round(number[0], 9), number[1]) if number else w)
    return out


def format_decimals(number_format):
    m = re.match(r"^(#,##)?0(\.(0+))?$", number_format or "")
    return len(m.group(3) or "") if m else 0


def sheet_words(rows):
    have = collections.Counter()
    for row in rows:
        for cell in row:
            if not cell:
                continue
            kind, text, number_format, value = cell
            if kind == "n":
                have[("number", round(float(value), 9), format_decimals(number_format))] += 1
            else:
                have.update(words(text))
    return have


def held(want, have):
    return sum(min(n, have[w]) for w, n in want.items()), sum(want.values())


def retention(txt, rows, page=None):
    """(words of the text file the workbook holds, words of the text file); with the page's own
    words also (of the text file's words that are the page's, those the workbook holds; their
    count; the page's words the text file holds; the page's words)."""
    want, have = collections.Counter(words(txt)), sheet_words(rows)
    if page is None:
        return held(want, have)
    truth = collections.Counter(words(page))
    right = want & truth
    return held(want, have) + held(right, have) + held(truth, want)


def line(name, figures):
    found, rows, right, total, twice, kept, all_words, txt_right, book_right, page_words = figures

    def share(a, b):
        return 100.0 * a / max(1, b)
    return (f"{name:<13} {found:>3}/{rows:<3} {right:>4}/{total:<4} {share(right, total):5.1f} % {twice:>5}"
            f" {kept:>4}/{all_words:<4} {share(kept, all_words):5.1f} %"
            f" {share(txt_right, page_words):16.1f} % {share(book_right, page_words):7.1f} %")


def measure(args):
    bridge = os.path.join(HERE, "build", "native", "bin", "ocr-bridge")
    keep = None
    while args and args[0].startswith("--"):
        if args[0] == "--bridge":
            bridge = args[1]
        elif args[0] == "--keep":
            keep = args[1]
        else:
            sys.stderr.write(__doc__)
            return 2
        args = args[2:]
    kinds = args or ["grid", "box", "rules", "plain", "framed", "spaced", "stacked", "letter", "receipt", "till", "receipt-photo", "grey", "photo"]
    work = keep or tempfile.mkdtemp(prefix="table-accuracy.")
    os.makedirs(work, exist_ok=True)
    print("settings: " + " ".join(SHIPPED))
    print(f"{'page':<13} {'rows':>7} {'cells right':>16} {'twice':>5} {'text words kept':>17}"
          f" {'page words: text':>18} {'workbook':>9}")
    sums = [0] * 10
    for kind in kinds:
        image = os.path.join(work, kind + (".jpg" if kind.endswith("photo") else ".png"))
        subprocess.run([os.path.join(HERE, "tools", "table-page.sh"), kind, image], check=True)
        base = os.path.splitext(image)[0]
        book, text = base + ".result.xlsx", base + ".result.txt"
        for fmt, path in (("xlsx", book), ("text", text)):
            subprocess.run([bridge, "--jobs", "1"] + SHIPPED + ["eng", fmt, path, image], check=True,
                           stderr=subprocess.DEVNULL)
        with open(base + ".cells", encoding="utf-8") as f:
            truth = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        with open(text, encoding="utf-8") as f:
            txt = f.read()
        rows = sheet_rows(book)
        found, right, total, twice = compare(truth, rows)
        with open(base + ".txt", encoding="utf-8") as f:
            page = f.read()
        kept, all_words, _, _, txt_right, page_words = retention(txt, rows, page)
        book_right, _ = held(collections.Counter(words(page)), sheet_words(rows))
        figures = (found, len(truth), right, total, twice, kept, all_words, txt_right, book_right, page_words)
        print(line(kind, figures))
        sums = [a + b for a, b in zip(sums, figures)]
    print(line("all", sums))
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
        return 0
    if len(sys.argv) in (4, 5) and sys.argv[1] == "retention":
        with open(sys.argv[2], encoding="utf-8") as f:
            txt = f.read()
        page = None
        if len(sys.argv) == 5:
            with open(sys.argv[4], encoding="utf-8") as f:
                page = f.read()
        print("\t".join(str(n) for n in retention(txt, sheet_rows(sys.argv[3]), page)))
        return 0
    if len(sys.argv) >= 2 and sys.argv[1] == "measure":
        return measure(sys.argv[2:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
