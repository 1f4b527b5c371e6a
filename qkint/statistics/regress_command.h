// REGRESS and ANOVA: one parser of their command texts, the regression run
// with its output, and the POLYREG built-in.
#pragma once

#include <cstdint>

#include "qkdsys.h"
#include "qknum.h"

// Parses and runs a REGRESS ('R') or ANOVA ('A') text at the script line and
// column: 1 when it failed, 0 otherwise. Failures are reported.
int RunRegressAnovaCommand(const char* text, int line, int column, char kind);

// Fits the list's last item on the others and writes the results into the
// sheet; levels (fractions) and rangeSpec {count, from, to, by} may be null
// and are taken over. Failures are reported at the command's line and column.
void RunRegression(const ColumnRefList* list, int32_t sheet, int16_t order, int16_t hasConstant,
                   int16_t wantResiduals, int16_t wantPredicted, int16_t wantCorrelations, int16_t curveType,
                   FLOATMAT* levels, FLOATMAT* rangeSpec, int line, int column);

// ANOVA of the list's last item on the factors before it (statistics/anova.cpp).
void RunAnova(const ColumnRefList* list, int32_t sheet, int line, int column);
