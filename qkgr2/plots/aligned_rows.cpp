/*
 * Reads plot vectors at a fixed length and stores derived ones, either as one column per part or
 * in position-by-position order. The reads pad with the missing value, and the long form builds on
 * them by filling a matrix with one series per row and transposing it. Both storing routines
 * answer 0 and store the target vector empty when they fail.
 */
#include "plots/aligned_rows.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "plots/plot_model.h"
#include "qkdsys.h"
#include "qknum.h"

std::vector<float> QkReadAlignedVector(CQkPlotBase& plot, int16_t vector, int32_t count) {
  std::vector<float> values = plot.ReadVector(vector);
  values.resize(count > 0 ? static_cast<size_t>(count) : 0, kGsysMissing);
  // NaN and infinities become the missing value too, so callers need only one test.
  for (float& v : values)
    if (GsysIsMissingValue(v) || !std::isfinite(v)) v = kGsysMissing;
  return values;
}

namespace {

// A new float column of the values (one use, the caller's), or null.
COL* FloatColumn(std::span<const float> values) {
  COL* column = DsNewUnfilledColumn(static_cast<int32_t>(values.size()), 'F');
  if (!column) return nullptr;
  // The column's cells lie in separate blocks, so at carries the offset into the values from one
  // block to the next.
  for (int32_t b = 0, at = 0, blocks = DsGetBlockCount(column); b < blocks; ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    const int32_t n = DsGetBlockLength(column, b);
    if (!cells) {
      DsReleaseObject(&column);
      return nullptr;
    }
    std::copy_n(values.data() + at, n, cells);
    DsUnlockBlock(column, b);
    at += n;
  }
  return column;
}

}  // namespace

int16_t QkStoreVectorColumns(CQkPlotBase& plot, int16_t vector, std::initializer_list<std::span<const float>> parts) {
  std::vector<COL*> columns;
  ColumnList* list = DsNewColumnList(static_cast<int32_t>(parts.size()));
  bool made = list != nullptr;
  for (std::span<const float> part : parts) {
    if (!made || part.empty()) continue;
    COL* column = FloatColumn(part);
    made = column != nullptr;
    // Kept before the append, so that a column whose append fails is still released below.
    if (made) columns.push_back(column);
    made = made && DsAppendToColumnList(list, column) == 0;
  }
  const int stored = made && plot.StoreDerivedColumns(vector, list);
  for (COL*& column : columns) DsReleaseObject(&column);
  if (list) DsFreeColumnList(&list);
  if (stored) return 1;
  plot.StoreDerivedVector(vector, {});
  return 0;
}

int16_t QkBuildLongVector(CQkPlotBase& plot, int16_t source, int16_t target, int32_t positions, int32_t values) {
  FLOATMAT* matrix = nullptr;
  FLOATMAT* turned = nullptr;
  auto fail = [&]() -> int16_t {
    FreeFLOATMAT(&matrix);
    FreeFLOATMAT(&turned);
    plot.StoreDerivedVector(target, {});
    return 0;
  };
  if (positions <= 0 || values < positions || values >= kQkPlotPointLimit) return fail();
  try {
    // Integer division drops an unfinished series: 7 values over 3 positions give 2 groups and 6
    // used values.
    const int32_t groups = values / positions, used = groups * positions;
    matrix = NewFLOATMAT(groups, positions);
    if (!matrix) return fail();
    // Row g holds series g; an X source is the same for every series.
    const bool repeated = source == 0 || source == 11;
    const std::vector<float> read = QkReadAlignedVector(plot, source, repeated ? positions : used);
    float* cells = matrix->Values();
    for (int32_t g = 0; g < groups; ++g)
      for (int32_t k = 0; k < positions; ++k)
        cells[g * positions + k] = read[static_cast<size_t>(repeated ? k : g * positions + k)];
    // Transposing turns rows of series into rows of positions: with 3 positions, 1 2 3 4 5 6
    // becomes 1 4 2 5 3 6.
    turned = TransposeFLOATMAT(matrix);
    if (!turned || turned->rows != positions) return fail();
    const int stored = plot.StoreDerivedVector(target, {turned->Values(), static_cast<size_t>(used)});
    FreeFLOATMAT(&matrix);
    FreeFLOATMAT(&turned);
    if (!stored) return fail();
    return 1;
  } catch (const std::bad_alloc&) {
    return fail();
  }
}
