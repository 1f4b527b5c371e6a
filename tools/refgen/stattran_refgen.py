#!/usr/bin/python3
"""Writes the translated-import fixtures s.sav and s.por (PSPP) and s.dta
(pandas) into each directory named on the command line. Run with Debian's
pspp and python3-pandas (only to regenerate the files; the tests read the
files alone):

    /usr/bin/python3 tools/refgen/stattran_refgen.py DIR...

The three files hold the same data: x = 1.5, 1e30, -2; a date d of
1994-12-31, 1995-01-02 and a missing date; name = Ann, Bob, Cy.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

SYNTAX = """DATA LIST LIST /x (F8.2) d (ADATE10) name (A8).
BEGIN DATA
1.5 12/31/1994 Ann
1e30 01/02/1995 Bob
-2 . Cy
END DATA.
SAVE OUTFILE='{sav}'.
EXPORT OUTFILE='{por}'.
"""


def write(out):
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        sav, por = os.path.join(tmp, "s.sav"), os.path.join(tmp, "s.por")
        syntax = os.path.join(tmp, "s.sps")
        with open(syntax, "w") as f:
            f.write(SYNTAX.format(sav=sav, por=por))
        subprocess.run(["pspp", "-b", "-O", "format=txt", "-o", os.path.join(tmp, "log.txt"), syntax], check=True)
        shutil.copy(sav, os.path.join(out, "s.sav"))
        shutil.copy(por, os.path.join(out, "s.por"))
    frame = pd.DataFrame({
        "x": [1.5, 1e30, -2.0],
        "d": pd.to_datetime(["1994-12-31", "1995-01-02", None]),
        "name": ["Ann", "Bob", "Cy"],
    })
    frame.to_stata(os.path.join(out, "s.dta"), write_index=False, convert_dates={"d": "td"}, version=117)


for directory in sys.argv[1:] or ["."]:
    write(directory)
