// The moments of a main-effects design of indicator variables, built from
// counts and sums, and the partial sums of squares of its factors.
//
// Factor j's levels are taken from its smallest valid value base_j: a value
// x is level trunc(x - base_j); level 0 is the reference, levels 1..L_j get
// one indicator each. The design is the constant, the indicators of each
// factor in list order, then the dependent. Positions below count from 1.
#pragma once

#include <cstdint>

#include "qkdsys.h"
#include "qknum.h"

inline constexpr int32_t kMaxIndicators = 88;

// B (n x m) at rows r.., columns c.. of the square M and its transpose at
// rows c.., columns r..; 211 M not square, 202 a block beyond M.
void PutSymmetricBlock(DoubleMatrix* m, int32_t r, int32_t c, const DoubleMatrix* block, int16_t* code);
// The same for n x m counts given row after row.
void PutSymmetricCountBlock(DoubleMatrix* m, int32_t r, int32_t c, const int32_t* counts, int32_t n, int32_t k,
                            int16_t* code);
// M[r+i][r+i], M[r+i][1] and M[1][r+i] = counts[i], i = 0..L-1; 202 when M is
// not square or the block lies beyond it.
void PutLevelCounts(DoubleMatrix* m, int32_t r, int32_t levels, const int32_t* counts, int16_t* code);
// Per level d >= 1 of the rows the mask counts: counts[d-1] and the
// dependent's sum sums[d-1] (both added to). 195 for a factor that is not a
// float column.
void LevelCountsAndSums(COL* factor, COL* mask, float base, COL* dependent, int32_t levels, int32_t* counts,
                        double* sums, int16_t* code);
// counts[(da-1) Lb + db-1] += 1 for each counted row with both levels >= 1.
void CellCounts(COL* a, float baseA, int32_t levelsA, COL* b, float baseB, int32_t levelsB, COL* mask,
                int32_t* counts);
// The design's augmented moment matrix over the mask; levels[0..k-1] get
// L_1..L_k. 158, 195, 210 (a factor without spread), 214 (more than 88
// indicators), 20273, 20046; null on failure.
DoubleMatrix* BuildAnovaMoments(const ColumnList* list, COL* mask, double* levels, int16_t* code);
// (k+1) x 1: SS_i = b_i' A_i^-1 b_i of each factor's coefficients b_i and
// its diagonal block A_i of the inverse, then the SSE.
DoubleMatrix* FactorSumsOfSquares(const DoubleMatrix* inverse, const DoubleMatrix* coefficients, int32_t k,
                                  const double* levels, double sse, int16_t* code);
// Each F_i becomes FUpperTail(F_i, df_i, denominator df), the degrees of
// freedom truncated; 202 for shapes that do not fit.
DoubleMatrix* FTailDoubleMatrix(const DoubleMatrix* f, const DoubleMatrix* df, double denominatorDf, int16_t* code);
