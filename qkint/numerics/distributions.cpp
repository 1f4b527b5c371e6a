/*
 * Computes tail areas and inverses of the normal, chi-square, F and Student t distributions from
 * gamma and incomplete beta routines. Chi-square goes through the incomplete gamma series and
 * LogGamma, while F and t rest on incbet, apart from the finite sums stdtr uses for t from -1 up.
 * Failure travels in two ways: GammaFn and ChiSqUpperTail write *code and otherwise leave it
 * untouched, so the caller must clear it first, whereas DomainError reports a message and hands
 * back the missing value.
 */
#include "numerics/distributions.h"

#include <cmath>
#include <utility>

#include "numerics/cephes.h"
#include "numerics/num_frame.h"
#include "qkutl.h"

namespace {

// A degree of freedom as the 16-bit routines take it: capped at 32767, and
// anything below 1 kept invalid instead of wrapping into range.
int16_t NarrowDf(int32_t df) {
  // A plain cast would turn 65537 into 1 and give a believable answer for the wrong distribution.
  // The 0 given for invalid input is refused later by fdtrc and stdtr.
  if (df > 32767) return 32767;
  if (df < 1) return 0;
  return static_cast<int16_t>(df);
}

double DomainError(const char* name) {
  mtherr(name, 1);
  return NumMissingDouble();
}

}  // namespace

// Codes 1 to 6 index the table, whose last two numbers are not in ascending order; any other code
// reports nothing.
int mtherr(const char*, int code) {
  static constexpr int kMessages[] = {10257, 10258, 10259, 10260, 10262, 10261};
  if (code >= 1 && code <= 6) UtlReportMessage(kMessages[code - 1], "", kUtlNoPosition, kUtlNoPosition);
  return 1;
}

// Works on |x| and swaps the wanted side for a negative x: x = -1.5 with upper 1 becomes the lower
// area at 1.5, returned as 1 - tail.
double NormalTailArea(double x, int16_t upper) {
  constexpr double ltone = 7.0, utzero = 14.0, con = 1.28;
  constexpr double p = 0.398942280444, q = 0.399903438504, r = 0.398942280385;
  constexpr double a1 = 5.75885480458, a2 = 2.62433121679, a3 = 5.92885724438;
  constexpr double b1 = -29.8213557808, b2 = 48.6959930692;
  constexpr double c1 = -3.8052e-08, c2 = 0.000398064794, c3 = -0.151679116635, c4 = 4.8385912808,
                   c5 = 0.742380924027, c6 = 3.99019417011;
  constexpr double d1 = 1.00000615302, d2 = 1.98615381364, d3 = 5.29330324926, d4 = -15.1508972451,
                   d5 = 30.789933034;

  bool up = upper != 0;
  double z = x;
  if (z < 0.0) {
    up = !up;
    z = -z;
  }
  if (up && z > ltone) return 0.0;
  if (!up && z > utzero) return 1.0;
  double y = 0.5 * z * z;
  double tail;
  if (z > con) {
    tail = r * std::exp(-y) /
           (z + c1 + d1 / (z + c2 + d2 / (z + c3 + d3 / (z + c4 + d4 / (z + c5 + d5 / (z + c6))))));
  } else {
    tail = 0.5 - z * (p - q * y / (y + a1 + b1 / (y + a2 + b2 / (y + a3))));
  }
  return up ? tail : 1.0 - tail;
}

// Each term is the previous one times x / (a + k), until a term is no larger than tolerance times
// the sum. For a = 1, x = 1 the sum 1 + 1/2 + 1/6 + ... = 1.718 times exp(-1) gives 0.632.
double IncGammaSeries(double a, double x, double tolerance) {
  if (a < 0.0 || x <= 0.0) return 0.0;
  // The series starts with 1/a; at a = 0 the function is 1 for every x > 0.
  if (a == 0.0) return 1.0;
  double term = 1.0 / a;
  double sum = term;
  double divisor = a;
  while (tolerance * std::fabs(sum) < std::fabs(term)) {
    divisor += 1.0;
    term = term * x / divisor;
    sum += term;
  }
  return sum * std::exp(a * std::log(x) - LogGamma(a) - x);
}

double GammaSmallSeries(double x) {
  // The series of 1 / Gamma(x) after its first term x, in single precision.
  static constexpr double g[21] = {
      0.5772156715393066,     -0.6558780670166016,     -0.04200263321399689,   0.16653861105442047,
      -0.042197734117507935,  -0.009621971286833286,   0.007218943443149328,   -0.0011651675449684262,
      -0.00021524167095776647, 0.00012805027654394507, -2.0134853912168182e-05, -1.2504934829848935e-06,
      1.13302724003006e-06,   -2.0563383884564246e-07, 6.116095185859649e-09,  5.002007696930377e-09,
      -1.1812746336659075e-09, 1.0434270114600963e-10, 7.78229997805413e-12,   -3.6967998107151345e-12,
      5.099999944384835e-14};
  double sum = 0.0;
  for (int j = 20; j >= 0; --j) sum = sum * x + g[j];
  return 1.0 / (x + sum * x * x);
}

double GammaFn(double x, int16_t* code) {
  constexpr double pi = 3.141592653589799;
  constexpr double eps = 1e-20;
  if (x > 35.04 || std::fabs(x) < eps || (x < 0.0 && std::fabs(x - std::floor(x + 0.5)) < eps)) {
    *code = kNumArgumentOutOfRange;
    return 0.0;
  }
  if (std::fabs(x - 1.0) < eps) return 1.0;
  if (x > 0.0) {
    // Gamma(x) = (x - 1) Gamma(x - 1) brings x down to at most 1: 4.5 gives f = 3.5 * 2.5 * 1.5 *
    // 0.5 and leaves 0.5 for the series, while 5 ends at 1 with f = 24.
    double f = 1.0;
    while (x > 1.0) {
      x -= 1.0;
      f *= x;
    }
    if (std::fabs(x - 1.0) < eps) return f;
    // Reflection moves x into the range below 0.5, so this recursion goes one level deep.
    if (x > 0.5) return f * pi / (GammaFn(1.0 - x, code) * std::sin(pi * x));
    return f * GammaSmallSeries(x);
  }
  if (x < 0.0) return -pi / (GammaFn(-x, code) * std::sin(pi * x) * x);
  return x;  // NaN
}

double LogGamma(double x) {
  if (x <= 0.0) return 0.0;
  double z = x;
  double product = 1.0;
  // Stirling's series needs a large argument, so x is raised to at least 7 and the factors are
  // taken off again as log(product): 5.5 becomes 7.5 with product 5.5 * 6.5.
  while (z < 7.0) {
    product *= z;
    z += 1.0;
  }
  double m = 1.0 / (z * z);
  return (((-0.000595238095238 * m + 0.000793650793651) * m - 0.002777777777778) * m + 0.083333333333333) / z +
         (z - 0.5) * std::log(z) - z + 0.918938533204673 - std::log(product);
}

double ChiSqUpperTail(double x, double df, int16_t* code) {
  if (x < 0.0 || df <= 0.0) {
    *code = kNumArgumentOutOfRange;
    return 0.0;
  }
  if (x == 0.0) return 1.0;
  // Fisher's normal approximation stands in for large values, where the series would need many
  // terms.
  if (x >= 1000.0 || df >= 1000.0) return NormalTailArea(std::sqrt(2.0 * x) - std::sqrt(2.0 * df - 1.0), 1);
  return 1.0 - IncGammaSeries(df / 2.0, x / 2.0, 1e-7);
}

// Uses I_x(n/2, 1/2) = 2e with x = n / (n + t^2), e being the smaller tail, and solves for t. With
// p = 0.75 and df = 1, x is 0.5, t2 is 1 and t is 1.
float StudentTInverse(float p, float df) {
  if (UtlIsMissing(p)) return UtlMissingValue();
  // Outside these the t would be infinite or the degrees of freedom none.
  if (!(df >= 1.0f) || !(p > 0.0f && p < 1.0f)) return NumStoreFloat(DomainError("StudentTInverse"));
  double n = df > 32767.0f ? 32767.0 : std::trunc(static_cast<double>(df));
  if (p == 0.5f) return 0.0f;
  double e = p >= 0.5f ? 1.0 - p : static_cast<double>(p);
  double x = incbi(n / 2.0, 0.5, 2.0 * e);
  double t2 = (1.0 / x - 1.0) * n;
  if (t2 < 0.0) return UtlMissingValue();
  double t = std::sqrt(t2);
  return NumStoreFloat(p < 0.5f ? -t : t);
}

float NormalInverse(float p) {
  if (UtlIsMissing(p)) return UtlMissingValue();
  return NumStoreFloat(ndtri(p));
}

double IncBetaOfArgs(double x, double a, double b) { return incbet(a, b, x); }

double FUpperTail(double x, int32_t df1, int32_t df2) { return fdtrc(NarrowDf(df1), NarrowDf(df2), x); }

double StudentTUpperTail(double t, int32_t df) {
  double lower = stdtr(NarrowDf(df), t);
  // Only NaN differs from itself; it is passed on unchanged.
  return lower != lower ? lower : 1.0 - lower;
}

double fdtrc(int16_t df1, int16_t df2, double x) {
  if (df1 < 1 || df2 < 1 || x < 0.0) return DomainError("fdtrc");
  double a = df1, b = df2;
  // The upper tail is computed directly, not as 1 minus the lower one, which keeps very small
  // probabilities accurate.
  return incbet(b / 2.0, a / 2.0, b / (b + a * x));
}

double incbet(double a, double b, double x) {
  if (a <= 0.0 || b <= 0.0) return DomainError("incbet");
  if (x <= 0.0 || x >= 1.0) {
    if (x == 0.0) return 0.0;
    if (x == 1.0) return 1.0;
    return DomainError("incbet");
  }
  bool reversed = false;
  double xc = 1.0 - x;
  // Beyond a / (a + b) the fractions converge slowly, so I_x(a, b) = 1 - I_(1-x)(b, a) is used.
  // After the swap xc is still 1 minus the new x.
  if (x > a / (a + b)) {
    reversed = true;
    std::swap(a, b);
    xc = x;
    x = 1.0 - x;
  }
  // m picks the continued fraction; a = 1 would divide by zero and is sent to incbcf. The incbd
  // form carries an extra 1 / (1 - x), hence b - 1 in its tail.
  double m = a != 1.0 ? (a + b - 2.0) / (a - 1.0) * x : 0.5;
  double w, tail;
  if (m >= 1.0) {
    w = incbd(a, b, x);
    tail = (b - 1.0) * std::log(xc);
  } else {
    w = incbcf(a, b, x);
    tail = b * std::log(xc);
  }
  double y = a * std::log(x) - LogGamma(b) - LogGamma(a) + LogGamma(a + b) + std::log(w / a) + tail;
  // Below MINLOG the exponential would underflow, so the area counts as 0, or 1 when reversed.
  if (y >= MINLOG) {
    double t = std::exp(y);
    return reversed ? 1.0 - t : t;
  }
  return reversed ? 1.0 : 0.0;
}

double stdtr(int16_t k, double t) {
  if (k <= 0) return DomainError("stdtr");
  if (t == 0.0) return 0.5;
  double rk = k;
  // In the lower tail 0.5 * (1 - s) would cancel, so the incomplete beta function is used there.
  if (t < -1.0) return 0.5 * incbet(0.5 * rk, 0.5, rk / (rk + t * t));
  double x = std::fabs(t);
  double z = 1.0 + x * x / rk;
  double s;
  // Both branches make s = P(|T| <= |t|), by an arctangent plus a sum for odd k and by a sum alone
  // for even k. For k = 1, t = 1: atan(1) * 2 / PI = 0.5, so the result is 0.75.
  if (k % 2 == 1) {
    double xsqk = x / std::sqrt(rk);
    s = std::atan(xsqk);
    if (k > 1) {
      double f = 1.0, u = 1.0;
      for (int j = 3; j <= k - 2 && u / f > MACHEP; j += 2) {
        u *= (j - 1) / (z * j);
        f += u;
      }
      s += f * xsqk / z;
    }
    s *= 2.0 / PI;
  } else {
    double f = 1.0, u = 1.0;
    for (int j = 2; j <= k - 2 && u / f > MACHEP; j += 2) {
      u *= (j - 1) / (z * j);
      f += u;
    }
    s = f * x / std::sqrt(z * rk);
  }
  return t >= 0.0 ? 0.5 * (1.0 + s) : 0.5 * (1.0 - s);
}
