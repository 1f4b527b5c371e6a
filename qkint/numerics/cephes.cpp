// The only unit that includes Boost.Math: its errors are routed to mtherr
// through a policy of user handlers, so nothing throws out of the numerics.
#include "numerics/cephes.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "numerics/num_frame.h"

namespace {

namespace bmp = boost::math::policies;
using ErrorPolicy =
    bmp::policy<bmp::domain_error<bmp::user_error>, bmp::pole_error<bmp::user_error>,
                bmp::overflow_error<bmp::user_error>, bmp::evaluation_error<bmp::user_error>,
                bmp::indeterminate_result_error<bmp::user_error>, bmp::underflow_error<bmp::ignore_error>,
                bmp::denorm_error<bmp::ignore_error>, bmp::rounding_error<bmp::ignore_error>>;

// Bounds the work: if the fraction has not settled after this many terms, the value reached so far
// is used and no error is raised.
constexpr int kMaxTerms = 300;

// 1 / (1 + d(1) / (1 + d(2) / (1 + ...))) by the modified Lentz method.
template <class Term>
double UnitContinuedFraction(Term d) {
  // Stands in for an exact zero in either recurrence, because both dd and c are divided by in the
  // next steps.
  constexpr double tiny = 1e-300;
  double value = 1.0;
  double c = 1.0;
  double dd = 0.0;
  // Here c and dd follow the ratios of successive numerators and denominators, and their product
  // corrects value by one more term. With every d(j) = 1 the steps are 2 and 0.75, so value runs
  // 2, 1.5 = 1 + 1 / (1 + 1), and so on.
  for (int j = 1; j <= kMaxTerms; ++j) {
    double dj = d(j);
    dd = 1.0 + dj * dd;
    if (dd == 0.0) dd = tiny;
    c = 1.0 + dj / c;
    if (c == 0.0) c = tiny;
    dd = 1.0 / dd;
    double step = c * dd;
    value *= step;
    // The limit is about 3.3e-16, so the loop ends when a step differs from 1 by no more than
    // rounding.
    if (std::fabs(step - 1.0) < 3.0 * MACHEP) break;
  }
  // The loop built the denominator 1 + d(1) / (...), hence the reciprocal.
  return 1.0 / value;
}

}  // namespace

namespace boost::math::policies {

// Boost calls these handlers for the error kinds marked user_error in the policy, and what they
// return becomes the result of the failed evaluation. They must stand in this namespace under
// these names to be found.
template <class T>
T user_domain_error(const char* function, const char*, const T&) {
  mtherr(function, 1);
  return std::numeric_limits<T>::quiet_NaN();
}
template <class T>
T user_pole_error(const char* function, const char*, const T&) {
  mtherr(function, 2);
  return std::numeric_limits<T>::quiet_NaN();
}
template <class T>
T user_overflow_error(const char* function, const char*, const T& val) {
  mtherr(function, 3);
  return val;
}
// Unlike a domain error, this keeps the value Boost had reached, so the caller gets an estimate
// along with the error code.
template <class T>
T user_evaluation_error(const char* function, const char*, const T& val) {
  mtherr(function, 6);
  return val;
}
template <class T>
T user_indeterminate_result_error(const char* function, const char*, const T&) {
  mtherr(function, 1);
  return std::numeric_limits<T>::quiet_NaN();
}

}  // namespace boost::math::policies

// For a = 2, b = 3, x = 0.5 the first terms are -5/6 and 1/12. With a whole b the even term at m =
// b is 0, which makes the step exactly 1 and ends the loop.
double incbcf(double a, double b, double x) {
  return UnitContinuedFraction([=](int j) {
    double m = j / 2;
    if (j % 2 == 1) return -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
    return m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
  });
}

double incbd(double a, double b, double x) {
  // Needs x below 1; x = 0.75 gives z = 3.
  double z = x / (1.0 - x);
  return UnitContinuedFraction([=](int j) {
    double m = j / 2;
    if (j % 2 == 1) return -(a + m) * (b - 1 - m) * z / ((a + 2 * m) * (a + 2 * m + 1));
    return m * (a + b - 1 + m) * z / ((a + 2 * m - 1) * (a + 2 * m));
  });
}

double incbi(double a, double b, double y) {
  // The ends have exact answers and skip the iteration; a y that is no number fails both tests and
  // goes on to Boost.
  if (y <= 0.0) return 0.0;
  if (y >= 1.0) return 1.0;
  return boost::math::ibeta_inv(a, b, y, ErrorPolicy());
}

double ndtri(double y) {
  // Written as a negation so that a y that is no number is refused too; at 0 and 1 the quantile
  // would be infinite.
  if (!(y > 0.0 && y < 1.0)) {
    mtherr("ndtri", 1);
    return NumMissingDouble();
  }
  return boost::math::quantile(boost::math::normal_distribution<double, ErrorPolicy>(), y);
}
