#!/usr/bin/python3
"""Writes the NIST reference fixtures of the regression and ANOVA tests.

Run with Debian's python3-scipy and python3-statsmodels installed (only to
regenerate the files; the build and the tests read the CSVs alone), from the
repository's top, with the project's shared folder beside it:

    /usr/bin/python3 tools/refgen/nist_refgen.py qkint/numerics/tests/data [SHARED/nist]

Each file names its source, then holds the certified values as comment lines
"# certified NAME: v1 v2 ...", then a header and the data. Sources:
- Norris, SiRstv, SmLs01: the NIST files that python3-scipy ships in
  scipy/stats/tests/data/nist_linregress and nist_anova;
- Longley: the data of statsmodels' datasets/longley/longley.csv, with the
  certified values NIST publishes (as the shared folder's linear/Longley.csv
  holds them);
- Wampler1 and Wampler2: their defining polynomials at x = 0..20
  (y = 1 + x + ... + x^5 and y = 1 + 0.1 x + ... + 0.00001 x^5), whose
  certified coefficients are the polynomials' own and whose fit is exact;
- Pontius, Filip, Wampler3-5: the shared folder's linear/*.csv, whose first
  line holds the certified values as JSON.
"""
import csv
import json
import os
import re
import sys

import scipy
import statsmodels

OUT = sys.argv[1] if len(sys.argv) > 1 else "qkint/numerics/tests/data"
SHARED = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "../../../../shared/nist")
SCIPY_DATA = os.path.join(os.path.dirname(scipy.__file__), "stats/tests/data")
LONGLEY = os.path.join(os.path.dirname(statsmodels.__file__), "datasets/longley/longley.csv")
NUMBER = r"[-+]?\d*\.?\d+(?:[eE][-+]?\d+)?"


def write(name, source, certified, columns, rows):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(f"# made by tools/refgen/nist_refgen.py from {source}\n")
        for key, values in certified.items():
            values = values if isinstance(values, list) else [values]
            f.write(f"# certified {key}: " + " ".join(repr(float(v)) for v in values) + "\n")
        f.write(",".join(columns) + "\n")
        for row in rows:
            f.write(",".join(str(v) for v in row) + "\n")


def dat_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def dat_data(lines):
    start = [i for i, l in enumerate(lines) if l.startswith("Data:")][-1] + 1
    return [l.split() for l in lines[start:] if l.strip()]


def numbers_after(lines, label):
    """The numbers after the label on the first line where only numbers follow it."""
    for line in lines:
        if label in line:
            rest = line.split(label, 1)[1]
            values = re.findall(NUMBER, rest)
            if values and not re.sub(r"[A-Za-z ]", "", re.sub(NUMBER, "", rest)):
                return [float(v) for v in values]
    raise ValueError(label)


# Norris: y on x.
lines = dat_lines(os.path.join(SCIPY_DATA, "nist_linregress/Norris.dat"))
b0 = numbers_after(lines, "B0")
b1 = numbers_after(lines, "B1")
write("nist_norris.csv", "scipy's nist_linregress/Norris.dat",
      {"b": [b0[0], b1[0]], "se": [b0[1], b1[1]],
       "sd": numbers_after(lines, "Standard Deviation   ")[0], "r2": numbers_after(lines, "R-Squared")[0]},
      ["y", "x"], dat_data(lines))

# The ANOVA sets: factor level, then the response.
for name in ["SiRstv", "SmLs01"]:
    lines = dat_lines(os.path.join(SCIPY_DATA, f"nist_anova/{name}.dat"))
    between = numbers_after(lines, "Between")
    within = numbers_after(lines, "Within")
    write(f"nist_{name.lower()}.csv", f"scipy's nist_anova/{name}.dat",
          {"between": between, "within": within, "r2": numbers_after(lines, "Certified R-Squared")[0],
           "sd": numbers_after(lines, "Standard Deviation")[0]},
          ["level", "y"], dat_data(lines))

# Longley: Employed on the other six.
with open(os.path.join(SHARED, "linear/Longley.csv")) as f:
    certified = json.loads(f.readline().split("certified values: ", 1)[1])
with open(LONGLEY) as f:
    rows = [[r["TOTEMP"], r["GNPDEFL"], r["GNP"], r["UNEMP"], r["ARMED"], r["POP"], r["YEAR"]]
            for r in csv.DictReader(f)]
write("nist_longley.csv", "statsmodels' datasets/longley/longley.csv (certified values as NIST publishes them)",
      {k: certified[k] for k in ["b", "se", "sd", "r2"]}, ["y", "x1", "x2", "x3", "x4", "x5", "x6"], rows)

# Wampler1 and Wampler2 from their polynomials.
for name, base in [("wampler1", 1), ("wampler2", 10)]:
    coefficients = [1.0 / base ** i for i in range(6)]
    rows = []
    for x in range(21):
        y = sum(round(c * x ** i, 10) for i, c in enumerate(coefficients))
        rows.append([repr(round(y, 10)), x])
    write(f"nist_{name}.csv", f"its defining polynomial at x = 0..20",
          {"b": coefficients, "se": [0] * 6, "sd": 0, "r2": 1}, ["y", "x"], rows)

# The shared folder's sets.
for name in ["Pontius", "Filip", "Wampler3", "Wampler4", "Wampler5"]:
    with open(os.path.join(SHARED, f"linear/{name}.csv")) as f:
        certified = json.loads(f.readline().split("certified values: ", 1)[1])
        rows = list(csv.reader(f))
    write(f"nist_{name.lower()}.csv", f"the shared folder's nist/linear/{name}.csv",
          {k: certified[k] for k in ["b", "se", "sd", "r2"]}, rows[0], rows[1:])
