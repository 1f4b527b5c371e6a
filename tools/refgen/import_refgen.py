#!/usr/bin/python3
"""Writes the CSV fixture of the import golden script pandas_frame.

Run with Debian's python3-pandas (only to regenerate the file; the tests
read the CSV alone):

    /usr/bin/python3 tools/refgen/import_refgen.py tests/scripts/import/pandas_frame.dir

pandas writes the file as a spreadsheet export would: CR LF line ends, every
text quoted, a missing value as an empty quoted text.
"""
import csv
import os
import sys

import numpy as np
import pandas as pd

OUT = sys.argv[1] if len(sys.argv) > 1 else "tests/scripts/import/pandas_frame.dir"

frame = pd.DataFrame({
    "station": ["S01", "S02", "S03", "S04", "S05"],
    "place": ["Portland, OR", "Zürich HB, Nordseite, Gleis 1–2", "Santa Fe", "Nome", "São Tomé"],
    "height": [15.25, np.nan, 2194.0, -3.5, 1.5e-05],
    "rain": [3.5, 0.125, np.nan, 1250000.0, 0.0],
    "count": [12, 7, 0, 31, 4],
})
with open(os.path.join(OUT, "frame.csv"), "w", newline="") as f:
    frame.to_csv(f, index=False, quoting=csv.QUOTE_NONNUMERIC, lineterminator="\r\n")
