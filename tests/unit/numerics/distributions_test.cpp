/*
 * Checks the normal, chi-square, Student t, F, gamma and incomplete beta routines on exact edge
 * values, on their errors and against reference values. Errors arrive by two routes:
 * ChiSqUpperTail and GammaFn write 10348 to a code that the caller clears first, while the domain
 * cases raise a warning that a MessageCapture counts. A capture is therefore created before the
 * calls it watches. The sweeps read fixture rows that hold the arguments first and the expected
 * value last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/message_capture.h"
#include "numerics/cephes.h"
#include "numerics/distributions.h"
#include "numerics/num_frame.h"
#include "numerics_support.h"

namespace {

// Distance in float steps between two finite floats.
int64_t FloatUlps(float a, float b) {
  // Maps the bits to an integer that rises with the float, so neighbours differ by 1. Patterns of
  // negative floats grow with magnitude, so they are mirrored: -0.0 has the bits INT32_MIN and
  // gets key 0, the same as +0.0, and the next float below gets -1. The keys are 64 bits wide
  // because the distance between large values of opposite sign does not fit in 32.
  auto key = [](float f) {
    int32_t bits = static_cast<int32_t>(UtlFloatBits(f));
    return bits < 0 ? int64_t(INT32_MIN) - bits : int64_t(bits);
  };
  return std::llabs(key(a) - key(b));
}

void ExpectSilent(const MessageCapture& capture, const std::string& what) {
  EXPECT_EQ(capture.Count(), 0u) << what;
}

// One report of message `number` as a warning with no text and no position.
void ExpectOneWarning(const MessageCapture& capture, int number, const std::string& what) {
  // A failed ASSERT leaves only this helper, which keeps Last from being read when nothing was
  // captured; the calling test goes on.
  ASSERT_EQ(capture.Count(), 1u) << what;
  const UtlMessage& m = capture.Last();
  EXPECT_EQ(m.number, number) << what;
  EXPECT_EQ(m.severity, UtlSeverity::Warning) << what;
  EXPECT_EQ(m.argument, "") << what;
  EXPECT_EQ(m.line, kUtlNoPosition) << what;
  EXPECT_EQ(m.column, kUtlNoPosition) << what;
  EXPECT_FALSE(UtlIsRunStopped()) << what;
}

TEST(Distributions, NormalTailEdges) {
  EXPECT_EQ(NormalTailArea(8, 1), 0.0);
  EXPECT_EQ(NormalTailArea(-8, 0), 0.0);
  EXPECT_EQ(NormalTailArea(15, 0), 1.0);
  // The lower tail at 8 is computed, not cut off: 1 - Q(8), Q(8) = 6.2e-16.
  EXPECT_LT(NormalTailArea(8, 0), 1.0);
  // Doubles just below 1 are about 1.1e-16 apart, so 6.2e-16 is several steps and the strict
  // comparison with 1 can see it.
  EXPECT_GT(NormalTailArea(8, 0), 1.0 - 1e-14);
}

TEST(Distributions, ChiSquareEdges) {
  int16_t code = 0;
  EXPECT_EQ(ChiSqUpperTail(0, 5, &code), 1.0);
  EXPECT_EQ(code, 0);
  for (auto [x, df] : {std::pair{-1.0, 3.0}, {2.0, 0.0}}) {
    // Cleared for each pair, so a code left by the first cannot pass for the second's.
    code = 0;
    EXPECT_EQ(ChiSqUpperTail(x, df, &code), 0.0);
    EXPECT_EQ(code, 10348) << x << " " << df;
  }
  // From 1000 on the normal approximation stands in: 0.022183 where the
  // distribution gives 0.022714.
  code = 0;
  // The expected value is the normal upper tail at sqrt(2 * 1300) - sqrt(2 * 1200 - 1) = 2.0106.
  // The tolerance is far below the gap of 5e-4 to the true distribution, so a more exact method
  // would fail here.
  EXPECT_NEAR(ChiSqUpperTail(1300, 1200, &code), 0.0221835, 1e-6);
  EXPECT_EQ(code, 0);
}

TEST(Distributions, GammaEdges) {
  // Gamma is about 1e40 at 36 and 1e21 at 1e-21. A double holds both, yet they are refused like
  // the poles at 0 and -2.
  for (double x : {36.0, -2.0, 0.0, 1e-21}) {
    int16_t code = 0;
    EXPECT_EQ(GammaFn(x, &code), 0.0) << x;
    EXPECT_EQ(code, 10348) << x;
  }
  int16_t code = 0;
  // Gamma(3.5) = 2.5 * 1.5 * 0.5 * Gamma(0.5). Using the routine's own Gamma(0.5) cancels the
  // error of that base value, so near-exact equality can be asked for.
  EXPECT_DOUBLE_EQ(GammaFn(3.5, &code), 1.875 * GammaFn(0.5, &code));
  EXPECT_DOUBLE_EQ(GammaFn(1, &code), 1.0);
  EXPECT_DOUBLE_EQ(GammaFn(5, &code), 24.0);
  EXPECT_EQ(code, 0);
}

TEST(Distributions, StudentTInverseOfAHalfIsZero) {
  for (float df : {1.0f, 10.0f, 1e6f}) EXPECT_EQ(StudentTInverse(0.5f, df), 0.0f) << df;
  // Above 32767 the degrees of freedom are 32767.
  EXPECT_EQ(StudentTInverse(0.9f, 1e6f), StudentTInverse(0.9f, 32767.0f));
}

// scipy's values in full: the tolerances are tighter than ten digits.
TEST(Distributions, ReferenceValues) {
  MessageCapture capture;
  int16_t code = 0;
  EXPECT_NEAR(NormalTailArea(1.96, 1), 0.024997895148220435, 1e-11);
  EXPECT_NEAR(ChiSqUpperTail(11.07, 5, &code), 0.050009618622405425, 2e-7);
  EXPECT_NEAR(StudentTUpperTail(2.0, 5), 0.05096973941492914, 1e-11);
  EXPECT_NEAR(FUpperTail(16, 2, 3), 0.025094573304390855, 5e-11);
  EXPECT_LE(FloatUlps(StudentTInverse(0.975f, 10.0f), 2.2281394f), 2);
  EXPECT_LE(FloatUlps(NormalInverse(0.975f), 1.9599644f), 2);
  EXPECT_NEAR(GammaFn(0.5, &code) / 1.77245385, 1.0, 1e-8);
  EXPECT_NEAR(LogGamma(10), 12.80182748008, 5e-11);
  // Here x comes first, whereas incbet takes it last. By the binomial sum the value is 1 - 0.6^4 -
  // 4 * 0.4 * 0.6^3 = 0.5248.
  EXPECT_NEAR(IncBetaOfArgs(0.4, 2, 3), 0.5248, 5e-11);
  EXPECT_EQ(code, 0);
  ExpectSilent(capture, "reference values");
}

TEST(Distributions, IncompleteBetaEndsAreSilent) {
  MessageCapture capture;
  EXPECT_EQ(incbet(2, 3, 1), 1.0);
  EXPECT_EQ(incbet(2, 3, 0), 0.0);
  ExpectSilent(capture, "incbet at 0 and 1");
}

TEST(Distributions, IncGammaSeriesAtZeroShapeIsItsLimit) {
  EXPECT_EQ(IncGammaSeries(0, 2.5, 1e-7), 1.0);
  EXPECT_EQ(IncGammaSeries(0, 0, 1e-7), 0.0);
  EXPECT_EQ(IncGammaSeries(-1, 2, 1e-7), 0.0);
  // ln Gamma's series is good to about 2e-11 at its shift point.
  EXPECT_NEAR(IncGammaSeries(1, 2, 1e-12), 1.0 - std::exp(-2.0), 5e-11);
}

// Domain errors report 10257 once and give the missing value; they never
// give a number.
TEST(Distributions, DomainErrorsGiveMissing) {
  struct Case {
    const char* what;
    std::function<double()> call;
  };
  // -65535 cut to 16 bits is 1, a valid number of degrees of freedom, so those cases fail if the
  // argument is narrowed before its sign is checked.
  const Case cases[] = {
      {"incbet(2,3,1.5)", [] { return incbet(2, 3, 1.5); }},
      {"incbet(0,3,0.5)", [] { return incbet(0, 3, 0.5); }},
      {"incbet(2,-1,0.5)", [] { return incbet(2, -1, 0.5); }},
      {"FUpperTail(1,0,5)", [] { return FUpperTail(1, 0, 5); }},
      {"FUpperTail(1,-65535,5)", [] { return FUpperTail(1, -65535, 5); }},
      {"FUpperTail(-1,2,5)", [] { return FUpperTail(-1, 2, 5); }},
      {"StudentTUpperTail(1,0)", [] { return StudentTUpperTail(1, 0); }},
      {"StudentTUpperTail(1,-65535)", [] { return StudentTUpperTail(1, -65535); }},
      {"StudentTInverse(1.5,10)", [] { return double(StudentTInverse(1.5f, 10)); }},
      {"StudentTInverse(0,10)", [] { return double(StudentTInverse(0.0f, 10)); }},
      {"StudentTInverse(1,10)", [] { return double(StudentTInverse(1.0f, 10)); }},
      {"StudentTInverse(0.9,0.5)", [] { return double(StudentTInverse(0.9f, 0.5f)); }},
      {"NormalInverse(0)", [] { return double(NormalInverse(0.0f)); }},
      {"NormalInverse(1)", [] { return double(NormalInverse(1.0f)); }},
      {"NormalInverse(-0.5)", [] { return double(NormalInverse(-0.5f)); }},
  };
  for (const Case& c : cases) {
    MessageCapture capture;
    // The test for missing is made on the float that NumStoreFloat returns, not on the double from
    // the routine.
    EXPECT_TRUE(UtlIsMissing(NumStoreFloat(c.call()))) << c.what;
    ExpectOneWarning(capture, 10257, c.what);
  }
}

TEST(Distributions, AMissingProbabilityGivesMissingSilently) {
  MessageCapture capture;
  EXPECT_TRUE(UtlIsMissing(StudentTInverse(UtlMissingValue(), 10)));
  EXPECT_TRUE(UtlIsMissing(NormalInverse(UtlMissingValue())));
  ExpectSilent(capture, "missing p");
}

TEST(Mtherr, CodesBecomeWarningsAndItReturnsOne) {
  // Indexed by code - 1. The last two are not in numeric order: code 5 gives 10262 and code 6
  // gives 10261.
  const int expected[] = {10257, 10258, 10259, 10260, 10262, 10261};
  for (int code = 1; code <= 6; ++code) {
    MessageCapture capture;
    EXPECT_EQ(mtherr("incbet", code), 1);
    ExpectOneWarning(capture, expected[code - 1], "code " + std::to_string(code));
  }
  MessageCapture capture;
  EXPECT_EQ(mtherr("incbet", 7), 1);
  EXPECT_EQ(mtherr(nullptr, 0), 1);
  ExpectSilent(capture, "codes outside 1-6");
}

// The fixture sweeps against scipy.special (tools/refgen).
TEST(DistributionSweep, NormalTail) {
  for (const auto& r : ReadFixture("normal_tail.csv"))
    EXPECT_NEAR(NormalTailArea(r[0], static_cast<int16_t>(r[1])), r[2], 1e-11) << r[0] << " " << r[1];
}

TEST(DistributionSweep, LogGamma) {
  for (const auto& r : ReadFixture("log_gamma.csv")) EXPECT_NEAR(LogGamma(r[0]), r[1], 5e-11) << r[0];
}

TEST(DistributionSweep, Gamma) {
  for (const auto& r : ReadFixture("gamma.csv")) {
    int16_t code = 0;
    // A ratio, because gamma spans many orders of magnitude and no single absolute tolerance would
    // suit both ends.
    EXPECT_NEAR(GammaFn(r[0], &code) / r[1], 1.0, 1e-8) << r[0];
    EXPECT_EQ(code, 0) << r[0];
  }
}

// The series stops at a relative step of 1e-7; for large x the terms left
// out add up to a little more than that (2.2e-7 at x = 412).
TEST(DistributionSweep, ChiSquareUpperTail) {
  for (const auto& r : ReadFixture("chisq_upper.csv")) {
    int16_t code = 0;
    double tolerance = r[0] < 200 ? 2e-7 : 3e-7;
    EXPECT_NEAR(ChiSqUpperTail(r[0], r[1], &code), r[2], tolerance) << r[0] << " " << r[1];
  }
}

TEST(DistributionSweep, IncompleteBeta) {
  for (const auto& r : ReadFixture("incbet.csv"))
    EXPECT_NEAR(incbet(r[0], r[1], r[2]), r[3], 5e-11) << r[0] << " " << r[1] << " " << r[2];
}

TEST(DistributionSweep, StudentT) {
  for (const auto& r : ReadFixture("stdtr.csv"))
    EXPECT_NEAR(stdtr(static_cast<int16_t>(r[0]), r[1]), r[2], 5e-11) << r[0] << " " << r[1];
}

TEST(DistributionSweep, ComplementedF) {
  for (const auto& r : ReadFixture("fdtrc.csv"))
    EXPECT_NEAR(fdtrc(static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]), r[2]), r[3], 5e-11)
        << r[0] << " " << r[1] << " " << r[2];
}

TEST(DistributionSweep, Inverses) {
  MessageCapture capture;
  for (const auto& r : ReadFixture("student_t_inverse.csv"))
    EXPECT_LE(FloatUlps(StudentTInverse(float(r[0]), float(r[1])), float(r[2])), 2) << r[0] << " " << r[1];
  for (const auto& r : ReadFixture("normal_inverse.csv"))
    EXPECT_LE(FloatUlps(NormalInverse(float(r[0])), float(r[1])), 2) << r[0];
  ExpectSilent(capture, "inverses");
}

}  // namespace
