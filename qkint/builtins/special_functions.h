// Special functions and distribution tails of the script language (the
// handlers are in opcode_handlers.h): Bessel functions of the first and
// second kind, gamma and log gamma, the regularised incomplete gamma and
// beta functions, and the tails and inverses of the normal, chi-square,
// Student t and F distributions, each over scalars and over float columns.
//
// Each built-in has one per-value routine of float arguments. A missing
// argument (the exact test) gives a missing result without a message before
// the routine runs; an argument out of a routine's range gives 10348 at the
// current line and missing, once for every row that has it. A NaN a routine
// makes is stored as missing.
#pragma once

#include <cstdint>

// Written by a handler before its walk and read by the element routines for
// every value.
struct SpecialFunctionCells {
  double savedScalar;        // the scalar of the mixed CDFCHIC and CDFTC forms; CDFFC's df1
  double secondSavedScalar;  // CDFFC's df2
  double tolerance;          // INCGAMMA's relative tolerance
  int16_t besselOrder;
  int16_t besselKind;  // 1 first kind, 2 second kind
};
extern SpecialFunctionCells g_specialCells;

// J or Y of the order (kind 1 or 2); 227 "illegal order, bessel" for an
// order below 0, 227 "illegal kind, bessel" for another kind, and missing.
float BesselValue(float x, int16_t order, int16_t kind);
float ChiSqTailOfValues(float x, float df);
float FTailOfValues(float x, float df1, float df2);
float GammaOfValue(float x);
float LogGammaOfValue(float x);
// P(a, x) to the tolerance cell (a negative tolerance counts as 0).
float IncGammaOfValues(float a, float x);
float IncBetaOfValues(float x, float a, float b);
