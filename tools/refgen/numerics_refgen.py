#!/usr/bin/python3
"""Writes the reference fixtures of the numerics tests.

Run with Debian's python3-scipy, python3-numpy and python3-statsmodels (only
to regenerate the files; the build and the tests read the CSVs alone):

    /usr/bin/python3 tools/refgen/numerics_refgen.py qkint/numerics/tests/data

Inputs of routines that take floats are rounded to float32 first. Every file
starts with comment lines naming the library versions.
"""
import os
import sys

import numpy as np
import scipy
import scipy.special as sp
import statsmodels
import statsmodels.api as sm

OUT = sys.argv[1] if len(sys.argv) > 1 else "qkint/numerics/tests/data"
HEADER = (f"# made by tools/refgen/numerics_refgen.py with scipy {scipy.__version__}, "
          f"numpy {np.__version__}, statsmodels {statsmodels.__version__}\n")
rng = np.random.default_rng(20240613)


def write(name, columns, rows, note=""):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(HEADER)
        if note:
            f.write(f"# {note}\n")
        f.write(",".join(columns) + "\n")
        for row in rows:
            f.write(",".join(repr(float(v)) for v in row) + "\n")


def f32(x):
    return float(np.float32(x))


# The standard normal tails: x, upper (1) or lower (0), the tail area.
rows = []
for x in np.concatenate([np.linspace(-9, 9, 121), rng.uniform(-6, 6, 40), [1.28, -1.28, 1.2799, 1.2801]]):
    for upper in (0, 1):
        rows.append((x, upper, sp.ndtr(-x) if upper else sp.ndtr(x)))
write("normal_tail.csv", ["x", "upper", "p"], rows)

# ln Gamma(x) for x above 0.
xs = np.concatenate([np.geomspace(1e-3, 1e3, 90), [0.5, 1, 2, 6.999, 7, 7.001, 10]])
write("log_gamma.csv", ["x", "lgamma"], [(x, sp.gammaln(x)) for x in xs])

# Gamma(x) on both sides of 0, away from the poles.
xs = np.concatenate([np.linspace(0.01, 35, 70), -np.linspace(0.05, 9.95, 34) - 0.013, [0.25, 0.5, 0.75, 3.5]])
write("gamma.csv", ["x", "gamma"], [(x, sp.gamma(x)) for x in xs])

# Upper tail of chi-square below the normal approximation's threshold.
rows = []
for _ in range(150):
    df = float(rng.choice([1, 2, 3, 5, 10, 30, 100, 300])) if rng.uniform() < 0.5 else rng.uniform(0.2, 200)
    x = rng.uniform(0, 1) * (df + 6 * np.sqrt(2 * df) + 5)
    rows.append((x, df, sp.chdtrc(df, x)))
write("chisq_upper.csv", ["x", "df", "q"], rows)

# The regularised incomplete beta integral, a and b from 0.1 to 200, on both
# sides of a / (a + b) so that both orientations and both fractions are used.
rows = []
for _ in range(240):
    a = float(np.exp(rng.uniform(np.log(0.1), np.log(200))))
    b = float(np.exp(rng.uniform(np.log(0.1), np.log(200))))
    mid = a / (a + b)
    x = rng.uniform(0.02, 1) * mid if rng.uniform() < 0.5 else mid + rng.uniform(0, 0.98) * (1 - mid)
    rows.append((a, b, x, sp.betainc(a, b, x)))
write("incbet.csv", ["a", "b", "x", "i"], rows)

# Student t distribution P(T <= t) for integer k.
rows = []
for _ in range(120):
    k = int(rng.choice([1, 2, 3, 4, 5, 7, 10, 25, 100, 1000, 32767]))
    t = rng.uniform(-8, 8)
    rows.append((k, t, sp.stdtr(k, t)))
write("stdtr.csv", ["k", "t", "p"], rows)

# Complemented F distribution for integer degrees of freedom.
rows = []
for _ in range(120):
    d1 = int(rng.choice([1, 2, 3, 5, 10, 40, 200]))
    d2 = int(rng.choice([1, 2, 3, 5, 10, 40, 200]))
    x = float(np.exp(rng.uniform(np.log(0.01), np.log(50))))
    rows.append((d1, d2, x, sp.fdtrc(d1, d2, x)))
write("fdtrc.csv", ["df1", "df2", "x", "q"], rows)

# Inverses, with float32 probabilities in and the float32 rounding of the
# exact answer out.
rows = []
for _ in range(80):
    p = f32(rng.uniform(0.001, 0.999))
    df = int(rng.choice([1, 2, 3, 5, 10, 30, 100, 1000]))
    rows.append((p, df, f32(sp.stdtrit(df, p))))
write("student_t_inverse.csv", ["p", "df", "t"], rows)
rows = [(p, f32(sp.ndtri(p))) for p in (f32(v) for v in np.concatenate([rng.uniform(1e-6, 1, 46), [0.025, 0.5, 0.975, 1e-6]]))]
write("normal_inverse.csv", ["p", "x"], rows)

# Ordinary least squares on x = 1..5: parameters and summary values.
x = np.arange(1, 6, dtype=float)
y = np.array([np.float32(v) for v in (2.1, 3.9, 6.2, 7.8, 10.1)], dtype=float)
fit = sm.OLS(y, sm.add_constant(x)).fit()
write("ols_linear.csv", ["b0", "b1", "se0", "se1", "t0", "t1", "p0", "p1"],
      [list(fit.params) + list(fit.bse) + list(fit.tvalues) + list(fit.pvalues)],
      "y = 2.1, 3.9, 6.2, 7.8, 10.1 on x = 1..5")
ss_total = float(np.sum((y - y.mean()) ** 2))
write("ols_linear_summary.csv",
      ["mean", "n", "missing", "sst", "sse", "s", "r2", "adjr2", "df", "k", "f", "pf"],
      [[y.mean(), 5, 0, ss_total, fit.ssr, np.sqrt(fit.scale), fit.rsquared, fit.rsquared_adj,
        fit.df_resid, 2, fit.fvalue, fit.f_pvalue]])
pred = fit.get_prediction(sm.add_constant(x)).summary_frame(alpha=0.05)
write("ols_linear_bounds.csv", ["x", "predicted", "upper", "lower"],
      [(xi, m, u, l) for xi, m, u, l in zip(x, pred["mean"], pred["obs_ci_upper"], pred["obs_ci_lower"])],
      "bounds of a new observation at level 0.95")

# The exponential model, fitted on ln y.
x = np.arange(1, 7, dtype=float)
y = np.array([np.float32(v) for v in (2.7, 4.6, 8.8, 14.1, 25.0, 40.5)], dtype=float)
logfit = sm.OLS(np.log(y), sm.add_constant(x)).fit()
predicted = np.exp(logfit.params[0] + logfit.params[1] * x.astype(np.float32))
write("exp_fit.csv", ["a", "b", "mean", "sst", "sse", "r2", "r2_log"],
      [[np.exp(logfit.params[0]), logfit.params[1], y.mean(), np.sum((y - y.mean()) ** 2),
        np.sum((y - predicted) ** 2), np.corrcoef(y, predicted)[0, 1] ** 2, logfit.rsquared]],
      "y = 2.7, 4.6, 8.8, 14.1, 25.0, 40.5 on x = 1..6")

# A polynomial of order 2 without a constant term: bounds of a new
# observation at level 0.9.
x = np.arange(1, 8, dtype=float)
y = np.array([np.float32(v) for v in (1.2, 4.1, 9.8, 15.2, 26.1, 35.0, 50.3)], dtype=float)
design = np.column_stack([x, x * x])
fit = sm.OLS(y, design).fit()
pred = fit.get_prediction(design).summary_frame(alpha=0.10)
write("poly_no_constant_bounds.csv", ["x", "predicted", "upper", "lower"],
      [(xi, m, u, l) for xi, m, u, l in zip(x, pred["mean"], pred["obs_ci_upper"], pred["obs_ci_lower"])],
      "y = 1.2, 4.1, 9.8, 15.2, 26.1, 35.0, 50.3 on x, x^2 (x = 1..7), no constant, level 0.9")
