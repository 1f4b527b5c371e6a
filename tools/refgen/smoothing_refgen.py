#!/usr/bin/python3
"""Writes the reference fixtures of the spline, smoother and sorting tests.

Run with Debian's python3-scipy and python3-numpy, and r-base-core for
Rscript (only to regenerate the files; the build and the tests read the
files alone):

    /usr/bin/python3 tools/refgen/smoothing_refgen.py qkint/numerics/tests/data

LOWESS references are R's lowess(x, y, f, iter, delta = 0); splines are
scipy's CubicSpline; the Savitzky-Golay table is scipy's savgol_coeffs;
sorted orders are Python's sorted. Inputs are rounded to float32 first.
"""
import os
import subprocess
import sys

import numpy as np
import scipy
from scipy.interpolate import CubicSpline
from scipy.signal import savgol_coeffs

OUT = sys.argv[1] if len(sys.argv) > 1 else "qkint/numerics/tests/data"
R_VERSION = subprocess.run(["Rscript", "-e", "cat(R.version.string)"], capture_output=True, text=True,
                           check=True).stdout.strip()
HEADER = (f"# made by tools/refgen/smoothing_refgen.py with scipy {scipy.__version__}, "
          f"numpy {np.__version__}, {R_VERSION}\n")
rng = np.random.default_rng(20240721)


def write(name, columns, rows, note=""):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(HEADER)
        if note:
            f.write(f"# {note}\n")
        f.write(",".join(columns) + "\n")
        for row in rows:
            f.write(",".join(repr(float(v)) for v in row) + "\n")


def f32(values):
    return np.asarray(values, dtype=np.float32).astype(np.float64)


def r_lowess(x, y, f, it):
    """R's lowess of sorted x at delta 0, through Rscript."""
    text = "\n".join(f"{a!r},{b!r}" for a, b in zip(x, y))
    script = (f"d <- read.csv(file('stdin'), header = FALSE); "
              f"r <- lowess(d[[1]], d[[2]], f = {f!r}, iter = {it}, delta = 0); "
              f"cat(sprintf('%.17g', r$y), sep = '\\n')")
    out = subprocess.run(["Rscript", "-e", script], input=text, capture_output=True, text=True, check=True).stdout
    return [float(v) for v in out.split()]


# LOWESS of 200 noisy points, f = 0.3, 3 robustness steps; x sorted with
# ties, y with a few outliers.
x = f32(np.sort(np.round(rng.uniform(0, 50, 200), 1)))
y = f32(np.sin(x / 6) * 10 + rng.normal(0, 1.5, 200) + np.where(rng.uniform(size=200) < 0.04, 25, 0))
write("lowess_200.csv", ["x", "y", "ys"], zip(x, y, r_lowess(x, y, 0.3, 3)),
      "R lowess(x, y, f = 0.3, iter = 3, delta = 0)")

# Cubic splines: each case's points (role 0) and its samples (role 1) at
# nout evenly spaced abscissas from the first x to the last; natural ends,
# or the first derivatives given.
rows, ends = [], []
cases = [
    (f32(np.sort(rng.uniform(0, 10, 12))), None, 41),
    (f32(np.cumsum(rng.uniform(0.2, 2.0, 30))), (0.5, -1.25), 97),
    (f32(np.arange(8.0)), (0.0, 0.0), 15),
]
for case, (xs, slopes, nout) in enumerate(cases):
    ys = f32(np.cos(xs) * 3 + xs * 0.25 + rng.normal(0, 0.2, len(xs)))
    bc = "natural" if slopes is None else ((1, slopes[0]), (1, slopes[1]))
    spline = CubicSpline(xs, ys, bc_type=bc)
    ends.append((case, 1 if slopes is None else 0, 0 if slopes is None else slopes[0],
                 0 if slopes is None else slopes[1], nout))
    rows += [(case, 0, a, b) for a, b in zip(xs, ys)]
    xo = xs[0] + np.arange(nout) * ((xs[-1] - xs[0]) / (nout - 1))
    xo[-1] = xs[-1]
    rows += [(case, 1, a, b) for a, b in zip(xo, spline(xo))]
write("spline_points.csv", ["case", "role", "x", "y"], rows, "scipy CubicSpline")
write("spline_ends.csv", ["case", "natural", "yp1", "ypn", "nout"], ends)

# The Savitzky-Golay coefficients of windows 5 to 13 for the smoothing
# (quadratic), first and second derivative, in window order, per unit step.
rows = []
for order, poly in ((0, 2), (1, 2), (2, 2)):
    for window in range(5, 14, 2):
        c = savgol_coeffs(window, poly, deriv=order, use="dot")
        rows += [(order, window, j, v) for j, v in enumerate(c)]
write("savgol_coeffs.csv", ["order", "window", "j", "coefficient"], rows, "scipy savgol_coeffs(use='dot')")

# Fifty noisy points for the two robust local line fits to agree on.
x = f32(np.sort(rng.uniform(0, 20, 50)))
y = f32(x * 0.7 + np.sin(x) * 2 + rng.normal(0, 0.5, 50) + np.where(rng.uniform(size=50) < 0.08, -6, 0))
write("robust_50.csv", ["x", "y"], zip(x, y))

# Texts sorted without regard to ASCII case (equal ones in their order),
# and rows sorted by a float key ascending (missing first) and a second
# float key descending.
words = ["banana", "Apple", "cherry", "apple2", "Zebra", "zeal", "MANGO", "mango!", "kiwi", "Kiwi2", "a", "B",
         "_under", "1st", "~tilde", "Date", "date9", "ELDER", "fig", "Fig0", "grape", "GRAPEFRUIT", "h", "Hh"]
words += ["".join(rng.choice(list("abcXYZ019_"), rng.integers(1, 12))) for _ in range(40)]


def folded(t):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in t.encode())


# Distinct after folding, so that the order is one.
words = list({folded(w): w for w in reversed(words)}.values())[::-1]


with open(os.path.join(OUT, "sort_texts.txt"), "w") as f:
    f.write("\n".join(words) + "\n")
order = sorted(range(len(words)), key=lambda i: folded(words[i]))
write("sort_texts.csv", ["index"], [(i,) for i in order], "Python sorted, A-Z folded to a-z")

keys = []
for i in range(60):
    k1 = float("nan") if rng.uniform() < 0.15 else float(np.float32(rng.integers(0, 8) * 0.5))
    keys.append((k1, float(np.float32(rng.integers(-20, 20) * 0.25)), i))
distinct = {}
for row in keys:
    distinct.setdefault((str(row[0]), row[1]), row)
keys = list(distinct.values())
ordered = sorted(keys, key=lambda r: (0 if np.isnan(r[0]) else 1, 0 if np.isnan(r[0]) else r[0], -r[1]))
write("sort_keys.csv", ["k1", "k2", "row", "sorted_row"], [k + (o[2],) for k, o in zip(keys, ordered)],
      "Python sorted by k1 ascending (nan first), then k2 descending")
