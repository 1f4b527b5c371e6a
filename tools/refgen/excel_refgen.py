#!/usr/bin/python3
"""Writes the Excel import fixtures into the directory named on the command
line (default "."): e.xls with python3-xlwt, e2.xls the same workbook
written again by gnumeric's ssconvert. Run with Debian's python3-xlwt and
gnumeric (only to regenerate the files; the tests read the files alone):

    /usr/bin/python3 tools/refgen/excel_refgen.py DIR

The first worksheet holds x, name, when; 1.5, abc, 1994-12-31; 2, de,
1995-01-02 (the dates as dates). A second worksheet, which is not read,
holds one text.
"""
import datetime
import os
import subprocess
import sys

import xlwt


def write(out):
    os.makedirs(out, exist_ok=True)
    book = xlwt.Workbook()
    sheet = book.add_sheet("first")
    dates = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    rows = [("x", "name", "when"), (1.5, "abc", datetime.date(1994, 12, 31)), (2, "de", datetime.date(1995, 1, 2))]
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if isinstance(value, datetime.date):
                sheet.write(r, c, value, dates)
            else:
                sheet.write(r, c, value)
    book.add_sheet("second").write(0, 0, "not read")
    e = os.path.join(out, "e.xls")
    book.save(e)
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", e, os.path.join(out, "e2.xls")],
                   check=True, stderr=subprocess.DEVNULL)


write(sys.argv[1] if len(sys.argv) > 1 else ".")
