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

# Box hinges and medians: R's type 8 quantiles of x_i = i^2 / 7 (i = 1..n,
# as float32) for n = 1..40 at the coverages 0.5 and 0.8 (the fractions
# (1 + c) / 2, 1/2 and (1 - c) / 2). "clamped" is 1 where the box plot's
# weight f = p n + (p + 1) / 3 - j, j = min(trunc(p n + 0.5), n - 1), falls
# outside [0, 1], so that its value may differ from type 8's.
rows <- list()
for (n in 1:40) {
  v <- f32((1:n)^2 / 7)
  for (cover in f32(c(0.5, 0.8))) {
    for (p in c(0.5 * (1 + cover), 0.5, 0.5 * (1 - cover))) {
      j <- min(trunc(p * n + 0.5), n - 1)
      f <- p * n + (p + 1) / 3 - j
      rows[[length(rows) + 1]] <- data.frame(n = n, coverage = cover, p = p,
                                             type8 = unname(quantile(v, p, type = 8)),
                                             clamped = as.integer(f < 0 || f > 1))
    }
  }
}
write_csv("box_quantiles.csv", do.call(rbind, rows), "quantile(x, p, type = 8) of x_i = i^2/7 (float32), i = 1..n")

# Contour crossings: contourLines over three grids (z x fastest, as R's
# column-major matrices are), one row a point of a line, lines numbered
# within their grid and level.
crossings <- function(name, x, y, z, levels) {
  lines <- contourLines(x, y, z, levels = levels)
  rows <- lapply(seq_along(lines), function(k) {
    l <- lines[[k]]
    data.frame(grid = name, level = l$level, line = k, x = l$x, y = l$y)
  })
  do.call(rbind, rows)
}
gk <- matrix(f32(c(0, 1, 4, 9, 2, 3, 6, 11, 4, 5, 8, 13)), nrow = 4)
sx <- 1:25
sy <- 1:20
sz <- matrix(f32(outer(sx, sy, function(a, b) sin(a / 3) * cos(b / 4) + a / 10)), nrow = 25)
saddle <- matrix(f32(c(0, 1, 0, 1, 0.5, 1, 0, 1, 0)), nrow = 3)
all <- rbind(crossings("K", 0:3, 0:2, gk, c(2.5, 5.5)),
             crossings("sine", sx, sy, sz, f32(seq(-1.1, 3.3, by = 0.4))),
             crossings("saddle", 0:2, 0:2, saddle, c(0.25, 0.75)))
con <- file(file.path(out, "contour_crossings.csv"), "w")
writeLines(header, con)
writeLines("# contourLines: grid K (levels 2.5, 5.5); sin(x/3)cos(y/4) + x/10 on 1..25 x 1..20; a 3 x 3 saddle", con)
writeLines("grid,level,line,x,y", con)
writeLines(paste(all$grid, trimws(formatC(all$level, digits = 9, format = "g")), all$line,
                 trimws(formatC(all$x, digits = 17, format = "g")), trimws(formatC(all$y, digits = 17, format = "g")),
                 sep = ","), con)
close(con)

# The histogram: 200 values to three decimals (none within 1e-4 of a bar
# edge, where the plot's nudge of its bar index would part from R), and
# R's counts and densities of bars half a unit wide from -4 to 4, closed
# on the left and the last one on both sides.
set.seed(20261228)
hv <- f32(pmin(pmax(round(rnorm(200), 3), -3.999), 3.999))
write_csv("histogram_values.csv", data.frame(v = hv))
hb <- hist(hv, breaks = seq(-4, 4, by = 0.5), right = FALSE, include.lowest = TRUE, plot = FALSE)
write_csv("histogram_bins.csv", data.frame(left = head(hb$breaks, -1), count = hb$counts, density = hb$density),
          "hist(v, breaks=seq(-4, 4, 0.5), right=FALSE, include.lowest=TRUE)")
# Check 14's twelve values: counts and densities of bars 1 wide from -3 to 3.
tv <- f32(c(-2.3, -1.7, -1.2, -0.5, -0.5, 0, 0.3, 0.5, 1.1, 1.5, 2.2, 3))
tb <- hist(tv, breaks = -3:3, right = FALSE, include.lowest = TRUE, plot = FALSE)
write_csv("histogram_twelve.csv", data.frame(left = head(tb$breaks, -1), count = tb$counts, density = tb$density),
          "hist(v, breaks=-3:3, right=FALSE, include.lowest=TRUE)")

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
