#!/usr/bin/python3
"""Reads a result file back with the readers people use and prints its text as UTF-8.

  pdf    the text layer, by pdftotext
  rtf    the text, by unrtf (its HTML output: its plain-text output cuts characters to 8 bits);
         a page break reads as a form feed
  xlsx   the workbook, by openpyxl: "# <sheet>" before each sheet, one line per row, cells
         separated by TAB
  cells  the workbook cell by cell: sheet TAB row TAB column TAB type (n number, s text) TAB value

Usage: read-back.py KIND FILE [OUT]   (without OUT the text goes to standard output)

Debian's own python3 (python3-openpyxl), whatever python3 comes first on PATH.
"""
import html
import re
import subprocess
import sys


def pdf(path):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], check=True,
                          capture_output=True).stdout.decode("utf-8")


def rtf(path):
    out = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
    page = out.decode("utf-8", "replace")
    body = re.search(r"<body>(.*)</body>", page, re.S)
    text = body.group(1) if body else page
    text = text.replace("\n", "")
    text = re.sub(r"<br>", "\n", text)
    text = re.sub(r"<p><hr><p>", "\f", text)
    text = re.sub(r"<[^>]*>", "", text)
    return html.unescape(text)


def workbook(path):
    import io
    import openpyxl
    # A file object: openpyxl refuses a file whose name ends in .xls, whatever it holds.
    with open(path, "rb") as f:
        return openpyxl.load_workbook(io.BytesIO(f.read()), data_only=True)


def text_of(value):
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def xlsx(path):
    lines = []
    for sheet in workbook(path).worksheets:
        lines.append("# " + sheet.title)
        for row in sheet.iter_rows(values_only=True):
            cells = ["" if v is None else text_of(v) for v in row]
            while cells and cells[-1] == "":
                cells.pop()
            lines.append("\t".join(cells))
    return "\n".join(lines) + "\n"


def cells(path):
    lines = []
    for sheet in workbook(path).worksheets:
        for r, row in enumerate(sheet.iter_rows(), start=1):
            for c, cell in enumerate(row, start=1):
                if cell.value is None:
                    continue
                kind = "n" if isinstance(cell.value, (int, float)) else "s"
                lines.append("\t".join([sheet.title, str(r), str(c), kind, text_of(cell.value)]))
    return "\n".join(lines) + "\n"


def main():
    readers = {"pdf": pdf, "rtf": rtf, "xlsx": xlsx, "cells": cells}
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in readers:
        sys.stderr.write(__doc__)
        return 2
    text = readers[sys.argv[1]](sys.argv[2])
    if len(sys.argv) == 4:
        with open(sys.argv[3], "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
