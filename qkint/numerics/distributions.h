// Distribution functions and special functions of the statistics code and
// the script built-ins. Results are doubles unless stated; domain errors of
// the math-library forms are reported through mtherr and give the missing
// value.
#pragma once

#include <cstdint>

// Returned (not reported) by GammaFn and ChiSqUpperTail.
inline constexpr int16_t kNumArgumentOutOfRange = 10348;

// P(Z > x) when upper is 1, P(Z <= x) when it is 0 (AS 66).
double NormalTailArea(double x, int16_t upper);
// P(a, x), the regularised lower incomplete gamma function, by its series.
double IncGammaSeries(double a, double x, double tolerance);
// Gamma(x) for small x from the series of 1 / Gamma.
double GammaSmallSeries(double x);
// Gamma(x); sets *code to 10348 (result 0) where it is not computed.
double GammaFn(double x, int16_t* code);
// ln Gamma(x) for x above 0; 0 otherwise.
double LogGamma(double x);
// P(chi-square(df) > x); sets *code to 10348 (result 0) for x < 0 or df <= 0.
double ChiSqUpperTail(double x, double df, int16_t* code);
// The t with P(T <= t) = p for df degrees of freedom (above 32767: 32767).
float StudentTInverse(float p, float df);
// The x with P(Z <= x) = p.
float NormalInverse(float p);
double IncBetaOfArgs(double x, double a, double b);
// Upper tails; a degree of freedom above 32767 counts as 32767.
double FUpperTail(double x, int32_t df1, int32_t df2);
double StudentTUpperTail(double t, int32_t df);

// The complemented F distribution, the regularised incomplete beta integral
// I_x(a, b) and the Student t distribution P(T <= t).
double fdtrc(int16_t df1, int16_t df2, double x);
double incbet(double a, double b, double x);
double stdtr(int16_t k, double t);
