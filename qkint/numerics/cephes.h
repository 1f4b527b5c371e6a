// The few routines of the math library that the distribution functions call,
// under their customary names. Errors go to mtherr, never as exceptions.
#pragma once

inline constexpr double MACHEP = 0x1p-53;
inline constexpr double PI = 3.14159265358979323846;
inline constexpr double MINLOG = -744.4400719213812;  // ln of the smallest denormal

// Continued fractions of the regularised incomplete beta integral: incbcf in
// x, incbd in x / (1 - x). Both give 1 / (1 + d1 / (1 + d2 / (1 + ...))).
double incbcf(double a, double b, double x);
double incbd(double a, double b, double x);
// The inverse of the regularised incomplete beta integral in y.
double incbi(double a, double b, double y);
// The standard normal quantile; y outside (0, 1) is a domain error.
double ndtri(double y);

// The error hook: codes 1 domain, 2 singularity, 3 overflow, 4 underflow,
// 5 total and 6 partial loss of precision. Returns 1.
int mtherr(const char* name, int code);
