#!/usr/bin/python3
"""Writes the dBASE import fixtures with python3-dbf (dBASE III tables) into
the directory named on the command line (default "."). Run with Debian's
python3-dbf (only to regenerate the files; the tests read the files alone):

    /usr/bin/python3 tools/refgen/dbase_refgen.py DIR

p.dbf      NAME C(10), AGE N(6,1), BORN D, OK L: Ann, -12.5, 1994-12-31, T
           and Bob, blank, blank, F.
m.dbf      version 0x83 (with memo; m.dbt beside it): NAME C(10), NOTE M,
           N N(4,0).
p_del.dbf  p.dbf with Bob flagged deleted (not packed).
bad.dbf    p.dbf with a record length one more than its fields.
"""
import datetime
import os
import sys

import dbf


def table(path, spec, rows):
    t = dbf.Table(path, spec, dbf_type="db3")
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    return t


def write(out):
    os.makedirs(out, exist_ok=True)
    people = [("Ann", -12.5, datetime.date(1994, 12, 31), True), ("Bob", None, None, False)]
    spec = "NAME C(10); AGE N(6,1); BORN D; OK L"
    table(os.path.join(out, "p.dbf"), spec, people).close()
    t = table(os.path.join(out, "p_del.dbf"), spec, people)
    dbf.delete(t[1])
    t.close()
    table(os.path.join(out, "m.dbf"), "NAME C(10); NOTE M; N N(4,0)", [("Ann", "a memo", 7), ("Bob", "", 8)]).close()
    with open(os.path.join(out, "p.dbf"), "rb") as f:
        data = bytearray(f.read())
    length = data[10] | data[11] << 8
    data[10:12] = (length + 1).to_bytes(2, "little")
    with open(os.path.join(out, "bad.dbf"), "wb") as f:
        f.write(data)


write(sys.argv[1] if len(sys.argv) > 1 else ".")
