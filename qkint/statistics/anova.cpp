// ANOVA: a main-effects analysis of variance fitted as a regression on the
// factors' indicator variables, written as a table with the fit's summary.
#include <cstring>
#include <vector>

#include "numerics/anova_moments.h"
#include "numerics/column_walks.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "qkdsys.h"
#include "qkutl.h"
#include "statistics/regress_command.h"
#include "statistics/result_columns.h"

namespace {

// The matrices and columns of one run, freed on every path.
struct AnovaRun {
  ColumnList* columns = nullptr;
  COL* mask = nullptr;
  DoubleMatrix* moments = nullptr;
  RegressionResult* record = nullptr;
  DoubleMatrix* ss = nullptr;
  DoubleMatrix* df = nullptr;
  DoubleMatrix* ms = nullptr;
  DoubleMatrix* f = nullptr;
  DoubleMatrix* probF = nullptr;
  // Analyse can return at any step, so those members it had not reached are still null here.
  ~AnovaRun() {
    for (DoubleMatrix** m : {&moments, &ss, &df, &ms, &f, &probF}) FreeDoubleMatrix(m);
    FreeRegressionResult(&record);
    if (mask) DsReleaseObject(&mask);
    DsFreeColumnList(&columns);
  }
};

// The last column of the list gives the results their base name; the columns before it are the
// factors.
int16_t WriteAnovaTable(AnovaRun& run, const ColumnRefList* list, int32_t sheet) {
  char base[kResultNameSize];
  ColumnNameOrNumber(list->sheets[list->count - 1], list->columns[list->count - 1], base);
  char name[kResultNameSize];
  // Starts from the base each time, since MakeResultColName builds the full name in the same
  // buffer.
  auto named = [&](const char* suffix) {
    std::memcpy(name, base, sizeof base);
    return MakeResultColName(suffix, name) == 0;
  };
  if (!named("_ANOVA") || !WriteRegressionSummaryLabels(name, sheet)) return kCodeReported;
  int16_t code = 0;
  int16_t column = 0;
  std::memcpy(name, base, sizeof base);
  if (WriteFloatsAsResultColumn(sheet, &column, 'F', name, "_SUMMARY", run.record->summary, kSummarySize, &code) < 0)
    return code;
  column = 0;
  if (!named("_SOURCE")) return kCodeReported;
  if (WriteVariableNamesColumn(list, sheet, &column, name, false, false, &code) < 0) return code;
  // With three factors the list counts 4, so "Error" stands in row 4, level with the error entry
  // that closes the sums of squares, degrees of freedom and mean squares. F and its probability
  // have rows for the factors only.
  if (int status = DsSetCellString(sheet, column, list->count, "Error")) return static_cast<int16_t>(status);
  const struct {
    const char* suffix;
    const DoubleMatrix* values;
  } tables[] = {{"_SUMSQ", run.ss}, {"_DF", run.df}, {"_MEANSQ", run.ms}, {"_F", run.f}, {"_PROBF", run.probF}};
  for (const auto& t : tables) {
    column = 0;
    std::memcpy(name, base, sizeof base);
    if (WriteMatrixColumnAsResult(sheet, &column, name, t.suffix, t.values, 1, &code) < 0) return code;
  }
  return 0;
}

int16_t Analyse(AnovaRun& run, const ColumnRefList* list, int32_t sheet) {
  int16_t code = 0;
  if (int status = DsColumnListFromRefs(list, &run.columns)) return static_cast<int16_t>(status);
  int32_t validRows = 0;
  if (!(run.mask = ValidRowMaskOfCOLs(run.columns, &validRows, &code))) return code;
  const int32_t k = list->count - 1;
  // One entry per factor and a spare one at the end, which later takes the error's degrees of
  // freedom.
  std::vector<double> levels(size_t(k) + 1, 0.0);
  if (!(run.moments = BuildAnovaMoments(run.columns, run.mask, levels.data(), &code))) return code ? code : kCodeReported;
  run.record = SolveRegression(run.moments, 1, validRows, &code);
  if (!run.record) return code;
  // A record can come back together with a code; it already belongs to the run, which frees it.
  if (code) return code;
  const double sse = run.record->summary[kSumResidualSS];
  const double dfError = run.record->summary[kSumDegreesOfFreedom];
  if (!(run.ss = FactorSumsOfSquares(run.record->inverseXtX, run.record->coefficients, k, levels.data(), sse, &code)))
    return code ? code : kCodeReported;
  // Only now, after the sums of squares have been computed from the array, is the last entry
  // filled; the whole array then becomes the column of divisors for the mean squares.
  levels[size_t(k)] = dfError;
  if (!(run.df = DoubleMatrixFromArray(levels.data(), k + 1, 1)) ||
      !(run.ms = DivideDoubleMatrixElements(run.ss, run.df, &code)))
    return code ? code : kCodeReported;
  // The last mean square is the error's. An error sum of 20 on 10 degrees of freedom gives 2, and
  // a factor with mean square 6 then has F = 6 * (1 / 2) = 3.
  const double mse = run.ms->data[k];
  DoubleMatrix* factorsMs = k > 0 ? SubDoubleMatrix(run.ms, 1, k, 1, 1, &code) : nullptr;
  if (k > 0 && !factorsMs) return code ? code : kCodeReported;
  // A mean square that is no number fails this test too and leads to missing values.
  if (mse > 0.0) {
    run.f = ScaleDoubleMatrix(factorsMs, 1.0 / mse);
    run.probF = run.f ? FTailDoubleMatrix(run.f, run.df, dfError, &code) : nullptr;
  } else {
    // No error left to judge the factors by.
    run.f = FilledDoubleMatrix(k, 1, NumMissingDouble());
    run.probF = FilledDoubleMatrix(k, 1, NumMissingDouble());
  }
  // This matrix is not a member of the run, so it is freed here, ahead of the return below.
  FreeDoubleMatrix(&factorsMs);
  // When a step fails without setting a code, kCodeReported stands in, so that failure is not
  // taken for success.
  if (!run.f || !run.probF) return code ? code : kCodeReported;
  return WriteAnovaTable(run, list, sheet);
}

}  // namespace

void RunAnova(const ColumnRefList* list, int32_t sheet, int line, int column) {
  AnovaRun run;
  int16_t code = Analyse(run, list, sheet);
  // kCodeReported stops the run without a further message here. The run's matrices and columns are
  // freed after this line, when `run` goes out of scope.
  if (code && code != kCodeReported) UtlReportMessage(code, "ANOVA", line, column);
}
