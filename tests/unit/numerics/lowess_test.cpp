/*
 * Runs Lowess over short series and a 200-point fixture and holds the smoothed values against R,
 * straight-line interpolation or a second run. Each run goes through Smooth, which prefills the
 * three output arrays with a marker so that a test can see which of them were written. Recorded
 * errors are read from the work area that the fixture holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics_support.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using Floats = std::vector<float>;

struct Smoothed {
  Floats ys, rw, res;
};

// Slots that Lowess does not write keep the fill value; the tests for one point and for zero steps
// rely on this. The count comes from x, so y must be at least as long.
Smoothed Smooth(const Floats& x, const Floats& y, float f, int32_t steps, float delta, float fill = -777.0f) {
  Smoothed s{Floats(x.size(), fill), Floats(x.size(), fill), Floats(x.size(), fill)};
  Lowess(x.data(), y.data(), int32_t(x.size()), f, steps, delta, s.ys.data(), s.rw.data(), s.res.data(), 0);
  return s;
}

void ExpectNear(const Floats& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "point " << i;
}

// Six significant digits.
void ExpectDigits(const Floats& actual, const std::vector<double>& expected) {
  // The tolerance is relative: 20.3446 may be off by about 0.0001, while an expected zero would
  // demand an exact match.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 5e-6 * std::fabs(expected[i])) << "point " << i;
}

const Floats kX{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const Floats kY{2.0f, 4.1f, 5.9f, 8.3f, 9.7f, 12.4f, 13.8f, 16.5f, 17.6f, 30.0f};

class LowessTest : public ::testing::Test {
 protected:
  ScopedNumericsWork work_;
};

TEST_F(LowessTest, AgreesWithRsLowessAtDeltaZero) {
  struct Case {
    int32_t steps;
    std::vector<double> ys;
  };
  // R: lowess(1:10, y, f = 0.5, iter = steps, delta = 0)$y
  const std::vector<Case> cases = {
      {2, {2.01168, 4.02977, 6.07123, 8.01394, 10.0747, 12.0278, 14.1777, 16.3279, 18.4560, 20.3446}},
      {0, {2.01093, 4.02985, 6.07179, 8.01369, 10.0722, 12.0278, 14.1722, 16.0419, 21.6209, 27.6723}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Smoothed s = Smooth(kX, kY, 0.5f, c.steps, 0.0f);
    ExpectDigits(s.ys, c.ys);
    for (size_t k = 0; k < kX.size(); ++k) EXPECT_FLOAT_EQ(s.res[k], kY[k] - s.ys[k]);
    EXPECT_EQ(work_->errorWord, 0);
  }
}

TEST_F(LowessTest, TwoHundredNoisyPointsAgreeWithR) {
  Floats x, y;
  std::vector<double> expected;
  for (const auto& row : ReadFixture("lowess_200.csv")) {
    x.push_back(float(row[0]));
    y.push_back(float(row[1]));
    expected.push_back(row[2]);
  }
  // The y value of largest magnitude sets the scale, so the tolerance follows the units of the
  // data.
  const float scale = std::fabs(*std::max_element(y.begin(), y.end(), [](float a, float b) {
    return std::fabs(a) < std::fabs(b);
  }));
  ExpectNear(Smooth(x, y, 0.3f, 3, 0.0f).ys, expected, 1e-6 * scale);
}

TEST_F(LowessTest, DeltaInterpolatesBetweenFitsTwoPositionsBack) {
  // Fits at x = 1, 3, 5, 7, 9 and 10; the others lie on the lines between.
  Smoothed s = Smooth(kX, kY, 0.5f, 0, 3.0f);
  // The value at x = 2 is halfway between the fits at 1 and 3: (2.01093308 + 6.07178631) / 2 =
  // 4.0413597.
  ExpectNear(s.ys,
             {2.01093308, 4.0413597, 6.07178631, 8.07199499, 10.0722037, 12.1222037, 14.1722037, 17.8965546,
              21.6209056, 27.6723366},
             2e-5);
  // A delta past the range fits the first, the second-to-last and the last.
  Smoothed wide = Smooth(kX, kY, 0.5f, 0, 100.0f);
  Smoothed each = Smooth(kX, kY, 0.5f, 0, 0.0f);
  EXPECT_EQ(wide.ys[0], each.ys[0]);
  EXPECT_EQ(wide.ys[8], each.ys[8]);
  EXPECT_EQ(wide.ys[9], each.ys[9]);
  // Points 1 to 7 lie on the line from fit 0 to fit 8; j = 4 gives alpha 0.5, the mean of the two.
  for (int j = 1; j < 8; ++j) {
    const float alpha = float(j) / 8;
    EXPECT_NEAR(wide.ys[size_t(j)], alpha * each.ys[8] + (1 - alpha) * each.ys[0], 1e-4) << j;
  }
}

TEST_F(LowessTest, EdgeCases) {
  {
    SCOPED_TRACE("one point");
    Smoothed s = Smooth({4}, {9}, 0.5f, 2, 0.0f);
    EXPECT_EQ(s.ys, Floats{9});
    EXPECT_EQ(s.rw, Floats{-777});
    EXPECT_EQ(s.res, Floats{-777});
  }
  {
    SCOPED_TRACE("no robustness step leaves the weights alone");
    EXPECT_EQ(Smooth(kX, kY, 0.5f, 0, 0.0f).rw, Floats(10, -777.0f));
  }
  {
    SCOPED_TRACE("all x equal: the weighted mean");
    // Equal distances give equal weights, so each value is (1 + 2 + 3 + 6) / 4 = 3.
    Smoothed s = Smooth({3, 3, 3, 3}, {1, 2, 3, 6}, 0.9f, 0, 0.0f);
    for (float v : s.ys) EXPECT_FLOAT_EQ(v, 3.0f);
  }
  {
    SCOPED_TRACE("equal x take equal values");
    Smoothed s = Smooth({1, 2, 2, 2, 3, 4, 5}, {1, 5, 2, 8, 3, 9, 4}, 0.6f, 1, 0.0f);
    EXPECT_EQ(s.ys[1], s.ys[2]);
    EXPECT_EQ(s.ys[1], s.ys[3]);
  }
  {
    SCOPED_TRACE("a fraction of fewer than two points uses two");
    // 0.01 of ten points is less than one point and is raised to two, the same span that 0.2
    // gives.
    EXPECT_EQ(Smooth(kX, kY, 0.01f, 0, 0.0f).ys, Smooth(kX, kY, 0.2f, 0, 0.0f).ys);
  }
  {
    SCOPED_TRACE("a negative step count still fills ys");
    EXPECT_EQ(Smooth(kX, kY, 0.5f, -3, 0.0f).ys, Smooth(kX, kY, 0.5f, 0, 0.0f).ys);
  }
}

TEST_F(LowessTest, AUserBreakStopsWithErrorFifty) {
  // The request is made before the run, so it is already pending when Lowess starts; the outputs
  // are ignored and only the recorded error counts.
  UtlRequestUserBreak();
  Smooth(kX, kY, 0.5f, 2, 0.0f);
  EXPECT_EQ(work_->errorWord, 1);
  EXPECT_EQ(work_->errorTable[0].code, 1050);
  EXPECT_STREQ(work_->errorTable[0].module, "gclow");
  EXPECT_EQ(work_->errorTable[0].line, 91);
}

}  // namespace
