// The columns a fit writes: summary labels and values, term names,
// coefficients with their statistics, the computed columns the record hands
// over, and on request the correlation matrix.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"
#include "statistics/result_columns.h"

namespace {

// The suffix of the labels column: the curve type's form with the model tag.
void LabelSuffix(const RegressionResult* record, char* suffix, size_t size) {
  // An order above 0 marks a polynomial. Curve type 1 gives "_EXP_REG" with order 0 and
  // "_EXP_POLYREG" with order 2, while type 0 with order 0 takes the longer "_REGRESS".
  const char* tag = record->order > 0 ? "_POLYREG" : "_REG";
  switch (record->curveType) {
    case 1: std::snprintf(suffix, size, "_EXP%s", tag); break;
    case 2: std::snprintf(suffix, size, "_LOG%s", tag); break;
    case 3: std::snprintf(suffix, size, "_LN%s", tag); break;
    case 4: std::snprintf(suffix, size, "_POW%s", tag); break;
    default: std::snprintf(suffix, size, "%s", record->order > 0 ? "_POLYREG" : "_REGRESS"); break;
  }
}

// A level's part of a bound's name: the level times 1000, half away from 0.
int LevelPart(float level) { return static_cast<int>(std::round(double(level) * 1000.0)); }

}  // namespace

// Writes the result columns one after another and returns at the first failure; columns already
// written stay in the sheet. Optional parts are skipped when the record does not hold them.
void WriteRegressionResults(RegressionResult* record, const ColumnRefList* list, int32_t sheet,
                            int16_t wantResiduals, int16_t wantPredicted, int16_t wantCorrelations, int16_t* code) {
  if (!list || list->count < 1 || !record) {
    *code = kCodeInternal;
    return;
  }
  // Polled before the first write, so a break at this point leaves the sheet unchanged.
  if (UtlPollUserBreak()) {
    *code = kCodeUserBreak;
    return;
  }
  char base[kResultNameSize];
  // The last item of the list is the dependent, and its name or number starts the name of every
  // result column.
  ColumnNameOrNumber(list->sheets[list->count - 1], list->columns[list->count - 1], base);
  // Each column is named from a fresh copy of the dependent's name.
  auto named = [&base](char* name) { std::memcpy(name, base, sizeof base); };
  char name[kResultNameSize];
  char suffix[24];

  LabelSuffix(record, suffix, sizeof suffix);
  named(name);
  if (MakeResultColName(suffix, name) || !WriteRegressionSummaryLabels(name, sheet)) return;

  // Passed by address to each writer, so it is set back to 0 before every further column;
  // otherwise the next one would be sent to the place of the last.
  int16_t column = 0;
  named(name);
  if (WriteFloatsAsResultColumn(sheet, &column, 'F', name, "_SUMMARY", record->summary, kSummarySize, code) < 0)
    return;

  // Kept apart from column because the correlation matrix at the end needs to know where the term
  // names were written.
  int16_t varsColumn = 0;
  named(name);
  if (MakeResultColName("_VARS", name)) {
    *code = kCodeReported;
    return;
  }
  int32_t written = record->order > 0
                        ? WritePolyTermNamesColumn(list, sheet, record->order, &varsColumn, record->hasConstant, name, code)
                        : WriteVariableNamesColumn(list, sheet, &varsColumn, name, true, record->hasConstant, code);
  if (written < 0) return;

  if (record->coefficients) {
    const struct {
      const char* suffix;
      const DoubleMatrix* values;
    } statistics[] = {{"_COEFS", record->coefficients},
                      {"_STDERR", record->stdErrors},
                      {"_TVALS", record->tValues},
                      {"_PROBT", record->pValues}};
    // Statistics the fit did not supply are left out; each of the others is the first column of
    // its matrix.
    for (const auto& s : statistics) {
      if (!s.values) continue;
      column = 0;
      named(name);
      if (WriteMatrixColumnAsResult(sheet, &column, name, s.suffix, s.values, 1, code) < 0) return;
    }
  }

  // Passes the address of the record's own pointer, so that StoreResultColumn can take the column
  // over instead of copying it.
  auto store = [&](const char* suffix, COL** held) {
    column = 0;
    named(name);
    return StoreResultColumn(sheet, &column, name, suffix, held, code) >= 0;
  };
  // A prediction range brings the predicted column out even when it was not asked for, together
  // with the x values it belongs to.
  if ((wantPredicted || record->rangeUsed) && record->predicted && !store("_PRED", &record->predicted)) return;
  if (record->rangeUsed && record->predictionX && !store("_PREDX", &record->predictionX)) return;
  if (ConfidenceBounds* bounds = record->bounds) {
    for (int32_t i = 0; i < bounds->count && bounds->levels; ++i) {
      // A level of 0.95 gives 950 and the names "_UP950" and "_DN950"; 0.05 is padded to "_UP050".
      // The rounding matters because 0.95 as a float lies slightly below its decimal value and
      // would be cut to 949.
      const int part = LevelPart(bounds->levels->Values()[i]);
      char up[16], down[16];
      std::snprintf(up, sizeof up, "_UP%03d", part);
      std::snprintf(down, sizeof down, "_DN%03d", part);
      // The upper and lower lists are checked separately, so a bound missing on one side does not
      // hold back the other.
      if (i < bounds->upper->count && bounds->upper->columns[i] && !store(up, &bounds->upper->columns[i])) return;
      if (i < bounds->lower->count && bounds->lower->columns[i] && !store(down, &bounds->lower->columns[i])) return;
    }
  }
  if (wantResiduals && record->residuals && !store("_RESID", &record->residuals)) return;

  // Comes last because it refers back to the term names through varsColumn; its own failures reach
  // the caller through code.
  if (wantCorrelations && record->correlations)
    WriteCorrelationColumns(record->correlations, sheet, list, varsColumn, base, record->hasConstant, code);
}
