// The contour plots' grids: the regular-arrangement test, the size and
// range rules, inverse-distance gridding of scattered points, the cut to
// fixed ranges and the spline refinement. Grids run row by row, y outer.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "qkgsys.h"

namespace {

constexpr int32_t kAutoGridLow = 3;
constexpr int32_t kAutoGridHigh = 50;
constexpr int32_t kSplineLow = 3;
constexpr int32_t kSplineHigh = 200;
// Size codes as QkSplineSizeRule reads them: this one derives the size from the data grid, the
// next takes the data grid's size unchanged. Other codes use the given count.
constexpr int16_t kSplineAuto = 1;
constexpr int16_t kSplineDataGrid = 2;

// An empty vector passes, so callers that need values test for that separately.
bool AllFinite(const std::vector<float>& values) {
  return std::none_of(values.begin(), values.end(), GsysIsMissingValue);
}

// The negated test refuses equal neighbours and NaNs as well as falling values. The spline divides
// by these differences, so they must be above zero.
bool Ascending(const std::vector<float>& values) {
  for (size_t i = 1; i < values.size(); ++i)
    if (!(values[i] > values[i - 1])) return false;
  return true;
}

// Stops at the first vector that cannot be stored. Those stored before it keep their new values.
int StoreThree(CQkPlotBase* plot, const int16_t targets[3], const std::vector<float>& x, const std::vector<float>& y,
               const std::vector<float>& z) {
  return plot->StoreDerivedVector(targets[0], x) && plot->StoreDerivedVector(targets[1], y) &&
                 plot->StoreDerivedVector(targets[2], z)
             ? 1
             : 0;
}

// Needs count of at least 2, since count - 1 divides. The last node is set to high itself so that
// rounding cannot move the end: 0 to 10 with 5 nodes gives 0, 2.5, 5, 7.5, 10.
std::vector<float> EvenNodes(float low, float high, int32_t count) {
  std::vector<float> nodes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    nodes[static_cast<size_t>(i)] =
        i == count - 1 ? high : static_cast<float>(low + (static_cast<double>(high) - low) * i / (count - 1));
  return nodes;
}

// The natural cubic spline through (x, y) sampled at the outputs: second
// derivatives by the tridiagonal sweep, zero at both ends.
void NaturalSpline(const std::vector<double>& x, const std::vector<double>& y, const std::vector<float>& at,
                   std::vector<double>* out) {
  // Needs at least two nodes in strictly ascending x. With exactly two, the sweep below does
  // nothing, both second derivatives stay zero and the result is a straight line.
  size_t n = x.size();
  std::vector<double> y2(n, 0.0), u(n, 0.0);
  for (size_t i = 1; i + 1 < n; ++i) {
    double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    double p = sig * y2[i - 1] + 2.0;
    // Until the back substitution, y2 holds the sweep's factor for the next node and not yet a
    // second derivative.
    y2[i] = (sig - 1.0) / p;
    // The change of slope at node i, which is zero where three points lie on a line.
    double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  // Runs from node n - 2 down to 0, each step using the finished value above it. y2[n - 1] stays
  // zero, and y2[0] comes out zero because its factor and u[0] are both zero.
  for (size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
  out->resize(at.size());
  for (size_t j = 0; j < at.size(); ++j) {
    double t = at[j];
    size_t hi = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), t) - x.begin());
    // The clamp puts an output on the last node into the last segment. Outputs outside the nodes
    // are carried on from the nearest end segment, as happens when SplineLine has dropped a
    // missing end.
    hi = std::clamp<size_t>(hi, 1, n - 1);
    size_t lo = hi - 1;
    double h = x[hi] - x[lo];
    // a and b are the weights of the two nodes and sum to 1. At t = x[lo] they are 1 and 0, the
    // cubic terms vanish and the node's own value comes back.
    double a = (x[hi] - t) / h, b = (t - x[lo]) / h;
    (*out)[j] = a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6.0;
  }
}

bool Missing(double v) { return GsysIsMissingValue(static_cast<float>(v)); }

// One line of values splined onto the outputs through its present nodes,
// so no spline runs through a missing value; fewer than two give missing
// values.
void SplineLine(const std::vector<double>& at, const std::vector<double>& values, const std::vector<float>& to,
                std::vector<double>* out) {
  std::vector<double> px, pv;
  for (size_t k = 0; k < values.size(); ++k)
    if (!Missing(values[k])) px.push_back(at[k]), pv.push_back(values[k]);
  if (px.size() < 2) {
    // One point fixes no slope, so the whole line is given up.
    out->assign(to.size(), kGsysMissing);
    return;
  }
  NaturalSpline(px, pv, to, out);
}

// The source cell (its lower node) of each output node along one axis.
std::vector<size_t> SourceCells(const std::vector<float>& nodes, const std::vector<float>& outputs) {
  std::vector<size_t> cells(outputs.size());
  for (size_t k = 0; k < outputs.size(); ++k) {
    size_t hi = static_cast<size_t>(std::upper_bound(nodes.begin(), nodes.end(), outputs[k]) - nodes.begin());
    // The last node belongs to the last cell: for nodes 0, 1, 2 and output 2, hi is 3, is clamped
    // to 2, and the cell is 1. The cell plus one is thus a valid node.
    cells[k] = std::clamp<size_t>(hi, 1, nodes.size() - 1) - 1;
  }
  return cells;
}

// Distinct values ascending, and where each source row falls among them.
bool Positions(const std::vector<float>& values, std::vector<float>* distinct) {
  // On a missing position the output vector is left untouched.
  if (!AllFinite(values)) return false;
  *distinct = values;
  std::sort(distinct->begin(), distinct->end());
  distinct->erase(std::unique(distinct->begin(), distinct->end()), distinct->end());
  return true;
}

// v must be one of the sorted values, compared exactly. The callers look up values from the vector
// that the sorted list was made from.
size_t IndexOf(const std::vector<float>& sorted, float v) {
  return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
}

// Stands in for positions when z comes alone: 3 gives 1, 2, 3.
std::vector<float> Counting(int32_t n) {
  std::vector<float> values(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) values[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  return values;
}

// A nonzero code is an automatic size and accepts any n. A given size must match exactly.
bool Agrees(QkCountCode given, size_t n) { return given.code != 0 || given.count == static_cast<int32_t>(n); }

}  // namespace

// z has to match in length but may hold missing values, while x and y may not. The outputs are
// written only when the test succeeds.
int QkIsRegularGrid(CQkPlotBase* plot, int16_t xVector, int16_t yVector, int16_t zVector, int32_t* nx, int32_t* ny) {
  if (!plot) return 0;
  std::vector<float> x = plot->ReadVector(xVector), y = plot->ReadVector(yVector), z = plot->ReadVector(zVector);
  if (x.empty() || x.size() != y.size() || x.size() != z.size() || !AllFinite(x) || !AllFinite(y)) return 0;
  std::set<float> xs(x.begin(), x.end()), ys(y.begin(), y.end());
  std::set<std::pair<float, float>> pairs;
  for (size_t i = 0; i < x.size(); ++i) pairs.emplace(x[i], y[i]);
  // Each pair lies somewhere on the lattice of distinct x by distinct y, so as many different
  // pairs as cells must fill it. Six rows with 3 x values and 2 y values pass; if one pair
  // repeats, just five pairs remain and the test fails.
  if (pairs.size() != x.size() || xs.size() * ys.size() != x.size()) return 0;
  if (nx) *nx = static_cast<int32_t>(xs.size());
  if (ny) *ny = static_cast<int32_t>(ys.size());
  return 1;
}

int QkGridSizeRule(QkCountCode xSize, QkCountCode ySize, int32_t n, int32_t* nx, int32_t* ny) {
  // The automatic size is the rounded square root of the point count, held to the limits: 100
  // points give 10, while 5 points give 2 and are raised to 3. A negative count is taken as 0.
  int32_t automatic =
      std::clamp(static_cast<int32_t>(std::lround(std::sqrt(std::max(n, 0)))), kAutoGridLow, kAutoGridHigh);
  int32_t sizes[2];
  const QkCountCode* given[2] = {&xSize, &ySize};
  for (int k = 0; k < 2; ++k) {
    sizes[k] = given[k]->code != 0 ? automatic : given[k]->count;
    // The automatic size is at least 3, so a refusal here comes from a given size. Nothing has
    // been written to the outputs yet.
    if (sizes[k] < 2) return 0;
  }
  if (nx) *nx = sizes[0];
  if (ny) *ny = sizes[1];
  return 1;
}

int QkGridRangeRule(CQkPlotBase* plot, int16_t vector, QkFloatCode low, QkFloatCode high, float* minimum,
                    float* maximum) {
  // A nonzero code marks an automatic end, read from the vector's data below. With both ends
  // given, the plot is not used and may be null.
  float lo = low.value, hi = high.value;
  if (low.code != 0 && (!plot || !plot->GetVectorMinimum(vector, &lo, 0))) return 0;
  if (high.code != 0 && (!plot || !plot->GetVectorMaximum(vector, &hi, 0))) return 0;
  // Written this way round, the test also refuses equal ends and NaNs.
  if (!(lo < hi)) return 0;
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
  return 1;
}

// The distinct values must number exactly count, so an axis that no longer matches its grid size
// is refused and not stored.
int QkBuildGridAxis(CQkPlotBase* plot, int16_t target, int16_t source, int32_t count) {
  if (!plot) return 0;
  std::vector<float> values = plot->ReadVector(source);
  if (!AllFinite(values)) return 0;
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (static_cast<int32_t>(values.size()) != count) return 0;
  return plot->StoreDerivedVector(target, values);
}

// A source of several columns ends up as one, since ReadVector joins them. An empty source returns
// 0 and leaves the target as it was.
int QkCopyVector(CQkPlotBase* plot, int16_t source, int16_t target) {
  if (!plot) return 0;
  std::vector<float> values = plot->ReadVector(source);
  if (values.empty()) return 0;
  return plot->StoreDerivedVector(target, values);
}

// Three layouts are accepted: z alone, one x, y, z triple per value, or one x per grid column with
// one y per grid row. The stored result has ascending axes with x running fastest.
int QkArrangeRegularGrid(CQkPlotBase* plot, const int16_t sources[3], QkCountCode xSize, QkCountCode ySize,
                         const int16_t targets[3], int32_t* nxOut, int32_t* nyOut) {
  if (!plot) return 0;
  std::vector<float> x = plot->ReadVector(sources[0]), y = plot->ReadVector(sources[1]),
                     z = plot->ReadVector(sources[2]);
  const size_t n = z.size();
  if (n == 0) return 0;
  std::vector<float> gx, gy, gz;
  if (x.empty() && y.empty()) {
    // Z alone: its sizes are given, or are those of its columns.
    size_t nx = 0, ny = 0;
    if (xSize.code == 0 && ySize.code == 0) {
      // A negative size becomes 0 and is refused by the product test below, before the cast could
      // turn it into a huge number.
      nx = static_cast<size_t>(std::max<int16_t>(xSize.count, 0));
      ny = static_cast<size_t>(std::max<int16_t>(ySize.count, 0));
    } else if (xSize.code == 0 && xSize.count > 0) {
      // The division may leave a remainder, which the product test catches: 10 values with nx 3
      // give ny 3, and 9 is not 10.
      nx = static_cast<size_t>(xSize.count), ny = n / nx;
    } else if (ySize.code == 0 && ySize.count > 0) {
      ny = static_cast<size_t>(ySize.count), nx = n / ny;
    } else {
      // Each column of z is one line of constant y, so the columns give ny and the rows nx. The
      // read of z above has already brought the vector up to date for this count.
      int32_t columns = plot->GetVectorColumnCount(sources[2]);
      if (columns < 2) return 0;
      ny = static_cast<size_t>(columns);
      // This is the length of the longest column, so columns of unequal length fail the product
      // test.
      nx = static_cast<size_t>(plot->GetVectorRowCount(sources[2]));
    }
    if (nx == 0 || ny == 0 || nx * ny != n) return 0;
    gx = Counting(static_cast<int32_t>(nx));
    gy = Counting(static_cast<int32_t>(ny));
    gz = std::move(z);
  } else {
    // If just one of x and y is empty, its axis has no nodes, the product is 0 and the size test
    // refuses the data.
    if (!Positions(x, &gx) || !Positions(y, &gy)) return 0;
    const size_t nx = gx.size(), ny = gy.size();
    if (nx * ny != n || !Agrees(xSize, nx) || !Agrees(ySize, ny)) return 0;
    gz.assign(n, kGsysMissing);
    if (x.size() == n && y.size() == n) {
      // Triples in any order, each pair once.
      std::vector<bool> seen(n, false);
      for (size_t k = 0; k < n; ++k) {
        // x moves by one cell and y by nx cells: with nx 3, the second x and the second y give 1 +
        // 3 * 1 = 4.
        size_t cell = IndexOf(gx, x[k]) + nx * IndexOf(gy, y[k]);
        // There are as many triples as cells, so without a repeat each cell gets filled.
        if (seen[cell]) return 0;
        seen[cell] = true;
        gz[cell] = z[k];
      }
    } else if (x.size() == nx && y.size() == ny) {
      // Positions, each once, with z x fastest in their order.
      for (size_t j = 0; j < ny; ++j)
        for (size_t i = 0; i < nx; ++i) gz[IndexOf(gx, x[i]) + nx * IndexOf(gy, y[j])] = z[i + nx * j];
    } else {
      // The lengths fit neither layout, for example when x or y holds repeated positions.
      return 0;
    }
  }
  if (nxOut) *nxOut = static_cast<int32_t>(gx.size());
  if (nyOut) *nyOut = static_cast<int32_t>(gy.size());
  return StoreThree(plot, targets, gx, gy, gz);
}

int QkGridScattered(CQkPlotBase* plot, int32_t n, float xMinimum, float xMaximum, int32_t nx, float yMinimum,
                    float yMaximum, int32_t ny, int16_t power, const int16_t sources[3], const int16_t targets[3]) {
  // nx - 1, ny - 1 and both spans divide below, so none of them may be zero. The negated
  // comparisons also stop NaN limits.
  if (!plot || n <= 0 || nx < 2 || ny < 2 || !(xMinimum < xMaximum) || !(yMinimum < yMaximum)) return 0;
  std::vector<float> x = plot->ReadVector(sources[0]), y = plot->ReadVector(sources[1]),
                     z = plot->ReadVector(sources[2]);
  // Vectors of unequal length are read as far as the shortest one.
  size_t rows = std::min({static_cast<size_t>(n), x.size(), y.size(), z.size()});
  struct Point {
    double x, y, z;
  };
  // Points outside the grid's range are kept. They fall outside 0 to 1 on the unit square but
  // still pull on the nodes near them.
  std::vector<Point> points;
  // Distances are measured on the unit square, so neither axis's units win.
  double xSpan = static_cast<double>(xMaximum) - xMinimum, ySpan = static_cast<double>(yMaximum) - yMinimum;
  for (size_t i = 0; i < rows; ++i)
    if (!GsysIsMissingValue(x[i]) && !GsysIsMissingValue(y[i]) && !GsysIsMissingValue(z[i]))
      points.push_back({(x[i] - xMinimum) / xSpan, (y[i] - yMinimum) / ySpan, z[i]});
  if (points.empty()) return 0;
  double exponent = power > 0 ? power : 2.0;
  std::vector<float> gx = EvenNodes(xMinimum, xMaximum, nx), gy = EvenNodes(yMinimum, yMaximum, ny);
  std::vector<float> gz(static_cast<size_t>(nx) * ny);
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      // The node's place on the unit square comes from its index, so the first and last nodes lie
      // exactly at 0 and 1.
      double u = static_cast<double>(i) / (nx - 1), v = static_cast<double>(j) / (ny - 1);
      double weights = 0, sum = 0;
      bool exact = false;
      for (const Point& p : points) {
        double d2 = (p.x - u) * (p.x - u) + (p.y - v) * (p.y - v);
        // A point right on the node would give an infinite weight, so its value is taken as it is.
        // Of several such points the first in row order counts.
        if (d2 == 0) {
          sum = p.z;
          exact = true;
          break;
        }
        // d2 is already a square, so half the exponent gives the distance to the full power: d2 =
        // 0.25 with exponent 2 weighs 4, which is 1 / 0.5².
        double w = std::pow(d2, -exponent / 2);
        weights += w;
        sum += w * p.z;
      }
      gz[static_cast<size_t>(j) * nx + i] = static_cast<float>(exact ? sum : sum / weights);
    }
  return StoreThree(plot, targets, gx, gy, gz);
}

// Whole grid lines are kept or dropped by their positions, limits included. Nothing is
// interpolated at the cut, so the new edge is the last line within the limit and may lie short of
// it.
int QkCutGrid(CQkPlotBase* plot, const int16_t sources[3], QkFloatCode xLow, QkFloatCode xHigh, QkFloatCode yLow,
              QkFloatCode yHigh, const int16_t targets[3]) {
  if (!plot) return 0;
  std::vector<float> x = plot->ReadVector(sources[0]), y = plot->ReadVector(sources[1]),
                     z = plot->ReadVector(sources[2]);
  if (x.empty() || y.empty() || z.size() != x.size() * y.size()) return 0;
  // An automatic end cuts nothing on its side.
  auto inside = [](float v, QkFloatCode low, QkFloatCode high) {
    return (low.code != 0 || v >= low.value) && (high.code != 0 || v <= high.value);
  };
  std::vector<size_t> keepX, keepY;
  for (size_t i = 0; i < x.size(); ++i)
    if (inside(x[i], xLow, xHigh)) keepX.push_back(i);
  for (size_t j = 0; j < y.size(); ++j)
    if (inside(y[j], yLow, yHigh)) keepY.push_back(j);
  if (keepX.empty() || keepY.empty()) return 0;
  std::vector<float> cx, cy, cz;
  for (size_t i : keepX) cx.push_back(x[i]);
  for (size_t j : keepY) cy.push_back(y[j]);
  // y stays the outer loop so that the cut grid keeps the row order that its readers expect.
  for (size_t j : keepY)
    for (size_t i : keepX) cz.push_back(z[j * x.size() + i]);
  return StoreThree(plot, targets, cx, cy, cz);
}

int QkSplineSizeRule(QkCountCode xSize, QkCountCode ySize, int32_t nx, int32_t ny, int32_t* outX, int32_t* outY) {
  if (nx < 2 || ny < 2) return 0;
  auto size = [](QkCountCode given, int32_t n) {
    // The data grid's own size is returned without the limits, so it may be 2 or exceed 200.
    if (given.code == kSplineDataGrid) return n;
    // 2n - 1 puts one new node between each two evenly spaced ones: 10 gives 19. Large grids are
    // capped, so 150 gives 299 and then 200.
    int32_t s = given.code == kSplineAuto ? 2 * n - 1 : given.count;
    return std::clamp(s, kSplineLow, kSplineHigh);
  };
  if (outX) *outX = size(xSize, nx);
  if (outY) *outY = size(ySize, ny);
  return 1;
}

int QkSplineGrid(CQkPlotBase* plot, const int16_t sources[3], int32_t nxOut, int32_t nyOut, const int16_t targets[3]) {
  if (!plot || nxOut < 2 || nyOut < 2) return 0;
  std::vector<float> x = plot->ReadVector(sources[0]), y = plot->ReadVector(sources[1]),
                     z = plot->ReadVector(sources[2]);
  size_t nx = x.size(), ny = y.size();
  // Both axes must rise strictly, because the spline divides by the gaps and finds its segments by
  // binary search.
  if (nx < 2 || ny < 2 || z.size() != nx * ny || !AllFinite(x) || !AllFinite(y) || !Ascending(x) || !Ascending(y))
    return 0;
  std::vector<float> ox = EvenNodes(x.front(), x.back(), nxOut), oy = EvenNodes(y.front(), y.back(), nyOut);
  std::vector<double> xs(x.begin(), x.end()), ys(y.begin(), y.end());
  // Along X row by row, then along Y column by column.
  std::vector<double> rows(static_cast<size_t>(nxOut) * ny), line, out;
  // The first pass widens each source row to nxOut values, so rows is a grid of nxOut by ny that
  // the second pass reads.
  for (size_t j = 0; j < ny; ++j) {
    line.assign(z.begin() + static_cast<std::ptrdiff_t>(j * nx), z.begin() + static_cast<std::ptrdiff_t>((j + 1) * nx));
    SplineLine(xs, line, ox, &out);
    std::copy(out.begin(), out.end(), rows.begin() + static_cast<std::ptrdiff_t>(j) * nxOut);
  }
  std::vector<float> oz(static_cast<size_t>(nxOut) * nyOut);
  for (int32_t i = 0; i < nxOut; ++i) {
    line.resize(ny);
    // Neighbours along y lie nxOut values apart in the intermediate grid.
    for (size_t j = 0; j < ny; ++j) line[j] = rows[j * static_cast<size_t>(nxOut) + static_cast<size_t>(i)];
    SplineLine(ys, line, oy, &out);
    // Results of a magnitude that reads as missing are written as the one marker value, which
    // keeps the stored grid uniform.
    for (int32_t j = 0; j < nyOut; ++j)
      oz[static_cast<size_t>(j) * nxOut + i] =
          GsysIsMissingValue(static_cast<float>(out[j])) ? kGsysMissing : static_cast<float>(out[j]);
  }
  // A node whose source cell has a missing corner is missing.
  std::vector<size_t> cellX = SourceCells(x, ox), cellY = SourceCells(y, oy);
  // The splines bridged the gaps, so this pass opens them again from the source z. A missing node
  // inside the grid blanks the outputs of the four cells that touch it.
  for (int32_t j = 0; j < nyOut; ++j)
    for (int32_t i = 0; i < nxOut; ++i) {
      size_t ci = cellX[static_cast<size_t>(i)], cj = cellY[static_cast<size_t>(j)];
      if (GsysIsMissingValue(z[cj * nx + ci]) || GsysIsMissingValue(z[cj * nx + ci + 1]) ||
          GsysIsMissingValue(z[(cj + 1) * nx + ci]) || GsysIsMissingValue(z[(cj + 1) * nx + ci + 1]))
        oz[static_cast<size_t>(j) * nxOut + i] = kGsysMissing;
    }
  return StoreThree(plot, targets, ox, oy, oz);
}
