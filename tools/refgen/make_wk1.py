#!/usr/bin/python3
"""Writes the old-format worksheet fixtures byte by byte, from the record
layout alone (all values little-endian):

    record   opcode (16-bit), data length (16-bit), data
    BOF 0    version 1030 (WK1) or 1028 (WKS)
    EOF 1
    cells    format byte, column (16-bit), row (16-bit), then
      13 INTEGER  16-bit signed integer
      14 NUMBER   8-byte double
      15 LABEL    prefix character, zero-terminated text
      16 FORMULA  8-byte value, 16-bit formula size, formula bytes
      51 STRING   zero-terminated text (the formula before it)

A date cell is a FORMULA of 11 formula bytes: 5 year, 5 month, 5 day (16-bit
integer constants, year - 1900), 54 (the date function), 3 (the end).

    /usr/bin/python3 tools/refgen/make_wk1.py OUT-DIR

writes every fixture into OUT-DIR; copy each into the golden scripts'
NAME.dir/ (the list below says which). ssconvert's reading of the files is
committed beside them as tests/scripts/import/wk1_ssconvert/*.csv (made with
`ssconvert FILE.wk1 FILE.csv`).
"""
import datetime
import os
import struct
import sys


def record(opcode, data):
    return struct.pack("<HH", opcode, len(data)) + data


def cell(opcode, row, column, body):
    return record(opcode, struct.pack("<BHH", 0xFF, column, row) + body)


def label(row, column, text, prefix=b"'"):
    return cell(15, row, column, prefix + text + b"\0")


def number(row, column, value):
    return cell(14, row, column, struct.pack("<d", value))


def integer(row, column, value):
    return cell(13, row, column, struct.pack("<h", value))


def date(row, column, y, m, d):
    # The value is the worksheet's own serial day (1 = 1900-01-01), which is
    # what other readers show.
    serial = (datetime.date(1900 + y, m, d) - datetime.date(1899, 12, 30)).days
    code = struct.pack("<BhBhBhBB", 5, y, 5, m, 5, d, 54, 3)
    return cell(16, row, column, struct.pack("<dH", serial, len(code)) + code)


def text_formula(row, column, text):
    code = struct.pack("<BB", 1, 3)  # any formula other than the date one
    formula = cell(16, row, column, struct.pack("<dH", 0.0, len(code)) + code)
    return formula + cell(51, row, column, text + b"\0")


def sheet(cells, version=1030):
    return record(0, struct.pack("<H", version)) + b"".join(cells) + record(1, b"")


def l1_cells():
    return [
        [label(0, 0, b"x"), label(0, 1, b"name"), label(0, 2, b"when")],
        [number(1, 0, 1.5), label(1, 1, b"abc"), date(1, 2, 94, 12, 31)],
        [integer(2, 0, 2), label(2, 1, b"de"), date(2, 2, 95, 1, 2)],
    ]


def unterminated():
    # A LABEL whose text has no zero inside its record, followed by a record
    # whose bytes are no part of it.
    body = struct.pack("<BHH", 0xFF, 0, 1) + b"'" + b"abc"
    return record(15, body) + record(0x99, b"XYZ\0")


FIXTURES = {
    # l1: labels, NUMBER and INTEGER, a text column and two dates.
    "l1.wk1": sheet([c for row in l1_cells() for c in row]),
    # l2: a date in a number column and in a text column.
    "l2.wk1": sheet([
        label(0, 0, b"n"), label(0, 1, b"t"),
        number(1, 0, 5), label(1, 1, b"x"),
        date(2, 0, 94, 12, 31), date(2, 1, 94, 12, 31),
    ]),
    # l1's cells column by column.
    "l_col.wk1": sheet([row[k] for k in range(3) for row in l1_cells()]),
    # An old release's file; a gap, a text formula, a long label, a name with
    # a blank and a comma, names past 31 bytes (one cut inside a character),
    # and a text that is not UTF-8.
    "l3.wks": sheet([
        label(0, 0, b"first col"), label(0, 1, b"a,b"),
        label(0, 2, b"a_name_that_is_longer_than_thirty_one"),
        label(0, 3, b"a" * 30 + "\u00e9".encode()),
        number(1, 0, -3.25), text_formula(1, 1, b"from formula"),
        label(1, 2, b"x" * 40), number(1, 3, 1),
        label(2, 1, b"caf\xe9"), number(2, 2, 7),
    ], version=1028),
    # A label running to the end of its record with no zero (then EOF).
    "l_unterminated.wk1": record(0, struct.pack("<H", 1030)) + label(0, 0, b"v")
    + unterminated() + record(1, b""),
    # Not a worksheet at all.
    "not_wk1.wk1": b"x,y\n1,2\n",
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_wk1.py OUT-DIR")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
