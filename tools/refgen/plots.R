#!/usr/bin/Rscript
# Writes the reference fixtures of the plot tests with R (r-base-core; only
# to regenerate the files, the build and the tests read the CSVs alone):
#
#     Rscript tools/refgen/plots.R qkgr2/plots/tests/data
#
# Inputs are rounded to float32 first, as the plots store them. Every file
# starts with a comment line naming the R version.
# Clamped-end splines need SciPy's CubicSpline and are not written here.
args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) > 0) args[1] else "qkgr2/plots/tests/data"
header <- paste0("# made by tools/refgen/plots.R with ", R.version.string)

f32 <- function(v) readBin(writeBin(as.double(v), raw(), size = 4), "double", size = 4, n = length(v))

write_csv <- function(name, frame, note = "") {
  con <- file(file.path(out, name), "w")
  writeLines(header, con)
  if (nchar(note) > 0) writeLines(paste("#", note), con)
  writeLines(paste(names(frame), collapse = ","), con)
  cells <- vapply(frame, function(col) trimws(formatC(col, digits = 17, format = "g")), character(nrow(frame)))
  if (is.null(dim(cells))) cells <- matrix(cells, nrow = 1)
  writeLines(apply(cells, 1, paste, collapse = ","), con)
  close(con)
}

# Group statistics: ten positions of three replicates; the centre and spread
# values of each position (geometric mean of positive data).
set.seed(20261227)
m <- matrix(f32(round(runif(30, 1, 10), 3)), nrow = 10)
s <- apply(m, 1, sd)
n <- ncol(m)
write_csv("group_stats.csv", data.frame(
  a = m[, 1], b = m[, 2], c = m[, 3],
  mean = rowMeans(m), geo_mean = exp(rowMeans(log(m))), median = apply(m, 1, median),
  std_dev = s, std_err = s / sqrt(n),
  ci95 = qt(1 - (1 - 0.95) / 2, n - 1) * s / sqrt(n), ci90 = qt(1 - (1 - f32(0.9)) / 2, n - 1) * s / sqrt(n)),
  "replicates a, b, c; one row a position; ci90 at the float level 0.9")

# The smoothing checks' data: x = 1..20.
x <- 1:20
y <- f32(c(3.1, 4.5, 2.8, 5.9, 6.2, 5.1, 7.4, 8.0, 6.9, 9.3, 10.1, 9.4, 11.8, 12.2, 11.0, 13.5, 14.1, 13.2, 15.8, 16.4))

# LOWESS at span 0.5 with one robustness step, then a natural spline of 100
# points through it; and the natural spline through the data themselves
# (what a LOWESS that reproduces the points gives).
lw <- spline(x, lowess(x, y, f = 0.5, iter = 1, delta = 0)$y, n = 100, method = "natural")
direct <- spline(x, y, n = 100, method = "natural")
write_csv("lowess_curve.csv", data.frame(x = lw$x, lowess_spline = lw$y, data_spline = direct$y),
          "spline(x, lowess(x, y, f=0.5, iter=1, delta=0)$y, n=100, natural); spline(x, y, n=100, natural)")

# The same data with y7 missing: the natural spline of 100 points through
# the 19 others.
keep <- x != 7
sm <- spline(x[keep], y[keep], n = 100, method = "natural")
write_csv("spline_missing.csv", data.frame(x = sm$x, y = sm$y), "spline(x[-7], y[-7], n=100, natural)")

# The inputs themselves, as the tests store them.
write_csv("smoothing_data.csv", data.frame(x = x, y = y))

# Curve fits. Linear: lm with predict(interval = "prediction") at 0.99 and
# 0.95 over 20 evenly spaced X from the smallest to the largest, for the ten
# points of the probe checks and for 200 seeded points (a straight line and a
# quadratic). Nonlinear: nls of a*exp(b*x) from a = 1, b = 0.5 over the same
# kind of range, for the six points of the probe checks and 50 seeded points.
fit_rows <- function(name, x, y, order) {
  m <- if (order == 1) lm(y ~ x) else lm(y ~ poly(x, order, raw = TRUE))
  cx <- seq(min(x), max(x), length.out = 20)
  nd <- data.frame(x = cx)
  p99 <- predict(m, nd, interval = "prediction", level = 0.99)
  p95 <- predict(m, nd, interval = "prediction", level = 0.95)
  data.frame(case = name, order = order, x = cx, fit = p99[, "fit"], lwr99 = p99[, "lwr"], upr99 = p99[, "upr"],
             lwr95 = p95[, "lwr"], upr95 = p95[, "upr"])
}
fx <- 1:10
fy <- f32(c(5.3, 7.9, 11.2, 13.8, 17.1, 20.2, 22.8, 26.1, 29.0, 31.9))
set.seed(4601)
sx <- f32(sort(runif(200, 0, 50)))
sy <- f32(3 - 0.4 * sx + 0.02 * sx^2 + rnorm(200, 0, 2))
write_csv("linear_fit_data.csv", data.frame(x = sx, y = sy), "200 points: 3 - 0.4 x + 0.02 x^2 + N(0, 2), seed 4601")
write_csv("linear_fit.csv", rbind(fit_rows("ten", fx, fy, 1), fit_rows("seeded", sx, sy, 1),
                                  fit_rows("seeded", sx, sy, 2)),
          "lm, predict(interval = prediction) at 0.99 and 0.95, 20 curve points over the data")
nls_rows <- function(name, x, y) {
  m <- nls(y ~ a * exp(b * x), start = list(a = 1, b = 0.5))
  cx <- seq(min(x), max(x), length.out = 20)
  data.frame(case = name, a = coef(m)[["a"]], b = coef(m)[["b"]], x = cx, fit = predict(m, data.frame(x = cx)))
}
nx <- 0:5
ny <- f32(c(2.1, 2.9, 4.6, 7.3, 11.8, 19.5))
set.seed(4602)
mx <- f32(sort(runif(50, 0, 4)))
my <- f32(1.5 * exp(0.6 * mx) * exp(rnorm(50, 0, 0.05)))
write_csv("nonlinear_fit_data.csv", data.frame(x = mx, y = my), "50 points: 1.5 exp(0.6 x) exp(N(0, 0.05)), seed 4602")
write_csv("nonlinear_fit.csv", rbind(nls_rows("six", nx, ny), nls_rows("seeded", mx, my)),
          "nls(y ~ a exp(b x), start a = 1, b = 0.5), 20 curve points over the data")
