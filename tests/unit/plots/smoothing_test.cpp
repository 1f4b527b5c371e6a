// The smoothers over arrays: splines with natural and clamped ends, LOWESS
// and the robust fit against R, the curve-point and span rules, sorting on X
// and logarithmic axes.
#include "plots/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qknum.h"
#include "qkutl.h"
#include "plot_support.h"
#include "support/message_capture.h"

namespace {


std::vector<float> Floats(const std::vector<double>& values) { return {values.begin(), values.end()}; }

class Smoothing : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = UtlGetTaskData()->pSharedContext;
    UtlGetTaskData()->pSharedContext = &work_;
  }
  void TearDown() override { UtlGetTaskData()->pSharedContext = previous_; }

  // The curve for the settings; the messages' numbers and texts on the side.
  bool Smooth(std::vector<float> x, std::vector<float> y, const QkSmoothingSettings& settings, bool logX = false,
              bool logY = false) {
    messages_.Clear();
    work_.errorWord = 0;
    return QkSmoothPoints(x, y, settings, logX, logY, &curveX_, &curveY_);
  }
  std::string Messages() const {
    std::string text;
    for (const auto& m : messages_.Messages())
      text += (text.empty() ? "" : " / ") + std::to_string(m.number) + ":" + m.argument;
    return text;
  }
  static void ExpectCurve(const std::vector<float>& actual, const std::vector<double>& expected, double relative,
                          const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
      EXPECT_NEAR(actual[i], expected[i], std::abs(expected[i]) * relative + 1e-6) << what << " at " << i;
  }

  NumericsWork work_{};
  NumericsWork* previous_ = nullptr;
  MessageCapture messages_;
  std::vector<float> curveX_, curveY_;
};

QkSmoothingSettings Settings(int16_t kind, int16_t points, float span = 0.3f) {
  QkSmoothingSettings s;
  s.kind = kind;
  s.points = points;
  s.spanPercent = span;
  return s;
}

TEST_F(Smoothing, SplineEndsNaturalOrClamped) {
  const std::vector<float> x{0, 1, 2}, y{0, 1, 0};
  ASSERT_TRUE(Smooth(x, y, Settings(kQkSpline, 5)));
  EXPECT_EQ(Messages(), "");
  ExpectCurve(curveX_, {0, 0.5, 1, 1.5, 2}, 1e-6, "x");
  ExpectCurve(curveY_, {0, 0.6875, 1, 0.6875, 0}, 1e-6, "natural");

  QkSmoothingSettings clamped = Settings(kQkSpline, 5);
  clamped.leftCode = clamped.rightCode = 0;
  ASSERT_TRUE(Smooth(x, y, clamped));
  ExpectCurve(curveY_, {0, 0.5, 1, 0.5, 0}, 1e-6, "clamped");

  // A slope whose code says none is given is a natural end, whatever its value.
  QkSmoothingSettings ignored = Settings(kQkSpline, 5);
  ignored.leftSlope = ignored.rightSlope = 7.0f;
  ASSERT_TRUE(Smooth(x, y, ignored));
  ExpectCurve(curveY_, {0, 0.6875, 1, 0.6875, 0}, 1e-6, "code 1");
}

TEST_F(Smoothing, CurvePointsAndSpanAreSettled) {
  std::vector<float> x100, y100;
  for (int i = 1; i <= 100; ++i) {
    x100.push_back(float(i));
    y100.push_back(float(std::sin(i * 0.1)));
  }
  const struct {
    int16_t kind, points;
    size_t n;
    const char* messages;
    size_t curve;
  } cases[] = {
      {kQkSpline, 2, 3, "10503:", 3},           // never fewer curve points than points
      {kQkSpline, 5, 10, "10503:", 10},
      {kQkLowess, 100, 100, "10504: / 10505:", 101},  // one more than the points
      {kQkRobustFit, 50, 100, "10504: / 10505:", 101},
      {kQkLowess, 100, 20, "10505:", 100},      // 0.3 % of 20 points is below 3: 3.1 / 20
      {kQkLowess, 100, 3, "506:", 0},           // too few points
      {kQkRobustFit, 100, 3, "506:", 0},
      {kQkLowess, 3, 3, "10504: / 506:", 0},
  };
  for (const auto& c : cases) {
    const std::vector<float> x(x100.begin(), x100.begin() + long(c.n)), y(y100.begin(), y100.begin() + long(c.n));
    EXPECT_EQ(Smooth(x, y, Settings(c.kind, c.points)), c.curve > 0) << c.kind << " " << c.n;
    EXPECT_EQ(Messages(), c.messages) << c.kind << " " << c.n;
    EXPECT_EQ(curveX_.size(), c.curve) << c.kind << " " << c.n;
    EXPECT_EQ(curveY_.size(), c.curve) << c.kind << " " << c.n;
    if (c.curve) {
      EXPECT_FLOAT_EQ(curveX_.front(), 1.0f);
      EXPECT_FLOAT_EQ(curveX_.back(), float(c.n));
    }
  }
  EXPECT_FALSE(Smooth({1, 2, 3}, {1, 2, 3}, Settings(kQkNoSmoothing, 100)));
  EXPECT_TRUE(curveX_.empty());
}

TEST_F(Smoothing, LowessAgreesWithR) {
  const auto data = ReadPlotFixture("smoothing_data.csv", 2);
  const auto curve = ReadPlotFixture("lowess_curve.csv", 3);
  ASSERT_EQ(data[0].size(), 20u);
  ASSERT_EQ(curve[0].size(), 100u);
  ASSERT_TRUE(Smooth(Floats(data[0]), Floats(data[1]), Settings(kQkLowess, 100, 50.0f)));
  EXPECT_EQ(Messages(), "");
  ExpectCurve(curveX_, curve[0], 1e-6, "x");
  ExpectCurve(curveY_, curve[1], 1e-4, "span 50 %");
  EXPECT_NEAR(curveY_[1], 3.35937, 1e-4);
  EXPECT_NEAR(curveY_[49], 9.23739, 1e-4);

  // The stored default of 0.3 % is raised to about three points, with which
  // LOWESS gives the data back: the curve is the spline through them.
  ASSERT_TRUE(Smooth(Floats(data[0]), Floats(data[1]), Settings(kQkLowess, 100)));
  EXPECT_EQ(Messages(), "10505:");
  ExpectCurve(curveY_, curve[2], 1e-4, "default span");
  EXPECT_NEAR(curveY_[1], 3.59362, 1e-4);
  EXPECT_NEAR(curveY_[49], 10.0089, 1e-4);
}

TEST_F(Smoothing, RobustFitFollowsAStraightLine) {
  std::vector<float> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(float(29 - i));  // in reverse: the fit sorts by itself
    y.push_back(2.0f * float(29 - i) + 1.0f);
  }
  ASSERT_TRUE(Smooth(x, y, Settings(kQkRobustFit, 59, 30.0f)));
  EXPECT_EQ(Messages(), "");
  ASSERT_EQ(curveX_.size(), 59u);
  for (size_t i = 0; i < curveX_.size(); ++i) {
    EXPECT_NEAR(curveX_[i], 0.5 * double(i), 1e-4) << i;
    EXPECT_NEAR(curveY_[i], 2.0 * curveX_[i] + 1.0, 1e-3) << i;
  }
  // One outlier moves the curve near it, less so with more robustness steps.
  y[10] += 40.0f;
  QkSmoothingSettings robust = Settings(kQkRobustFit, 59, 30.0f);
  ASSERT_TRUE(Smooth(x, y, robust));
  const double once = std::abs(curveY_[38] - 39.0);
  robust.iterations = 4;
  ASSERT_TRUE(Smooth(x, y, robust));
  EXPECT_LT(std::abs(curveY_[38] - 39.0), once);
  EXPECT_LT(std::abs(curveY_[38] - 39.0), 40.0);
}

TEST_F(Smoothing, UnsortedDataAreSortedWithAMessage) {
  const struct {
    std::vector<float> x;
    int16_t kind;
    const char* messages;
  } cases[] = {
      {{1, 2, 2, 3}, kQkSpline, "10246:Data was sorted on X for spline curve."},
      {{3, 2, 1, 0.5f}, kQkSpline, "10246:Data was sorted on X for spline curve."},
      {{1, 2, 2, 3}, kQkLowess, "10505: / 10246:Data was sorted on X for lowess curve."},
      {{-2, -2, -1}, kQkSpline, ""},  // ties below 0 pass the relative test
      {{1, 2, 3, 4}, kQkRobustFit, "10505:"},  // the fit sorts by itself, silently
      {{4, 3, 2, 1}, kQkRobustFit, "10505:"},
  };
  for (const auto& c : cases) {
    std::vector<float> y;
    for (size_t i = 0; i < c.x.size(); ++i) y.push_back(float(i + 1));
    EXPECT_TRUE(Smooth(c.x, y, Settings(c.kind, 100))) << c.messages;
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_LE(curveX_.front(), curveX_.back()) << c.messages;
  }
  // The pairs move together: the curve runs from (0.5, 4) to (3, 1).
  ASSERT_TRUE(Smooth({3, 2, 1, 0.5f}, {1, 2, 3, 4}, Settings(kQkSpline, 6)));
  EXPECT_FLOAT_EQ(curveX_.front(), 0.5f);
  EXPECT_NEAR(curveY_.front(), 4.0, 1e-6);
  EXPECT_NEAR(curveY_.back(), 1.0, 1e-6);
}

TEST_F(Smoothing, SortTestIsRelative) {
  const struct {
    std::vector<float> x;
    int expected;
  } cases[] = {{{}, 0}, {{5}, 0}, {{1, 2, 3}, 0}, {{1, 2, 2, 3}, 1}, {{-2, -2, -1}, 0}, {{3, 1}, 1},
               {{1e6f, 1e6f + 0.0625f}, 0}, {{0, 0}, 0}, {{0, -1}, 1}};
  for (const auto& c : cases) EXPECT_EQ(QkNeedsSortOnX(c.x), c.expected) << c.x.size();
}

// A value of 0 or less on a logarithmic axis is dropped with its row; the
// curve is computed in the logarithms and given back in data values.
TEST_F(Smoothing, LogarithmicAxesDropValuesOfZeroOrLess) {
  const std::vector<float> x{1, 10, 100, 1000}, y{1, 2, 3, 4};
  ASSERT_TRUE(Smooth(x, y, Settings(kQkSpline, 4), true, false));
  ExpectCurve(curveX_, {1, 10, 100, 1000}, 1e-5, "log x");
  ExpectCurve(curveY_, {1, 2, 3, 4}, 1e-5, "a line in log x");

  ASSERT_TRUE(Smooth({0, 1, 10, 100, 1000}, {9, 1, 2, 3, 4}, Settings(kQkSpline, 4), true, false));
  ExpectCurve(curveX_, {1, 10, 100, 1000}, 1e-5, "0 dropped");
  ExpectCurve(curveY_, {1, 2, 3, 4}, 1e-5, "0 dropped");

  ASSERT_TRUE(Smooth({1, 2, 3, 4, 5}, {10, -1, 100, 1000, 0}, Settings(kQkSpline, 3), false, true));
  ExpectCurve(curveX_, {1, 2.5, 4}, 1e-6, "y dropped");
  // The natural spline through (1, 1), (3, 2), (4, 3) is 1.640625 at 2.5.
  ExpectCurve(curveY_, {10, std::pow(10.0, 1.640625), 1000}, 1e-4, "y dropped");

  EXPECT_FALSE(Smooth({0, -1}, {1, 2}, Settings(kQkSpline, 4), true, false));
  EXPECT_TRUE(curveX_.empty());
}

TEST(SmoothingHelpers, LogarithmsAndPowers) {
  std::vector<float> v{100, 0, -5, 1};
  QkLog10Positive(v);
  EXPECT_EQ(v, (std::vector<float>{2, 0, -5, 0}));
  QkPow10Array(v);
  EXPECT_FLOAT_EQ(v[0], 100.0f);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[2], 1e-5f);
  const struct {
    int16_t kind, x, y;
  } pairs[] = {{0, 14, 15}, {1, 14, 15}, {2, 18, 19}, {3, 16, 17}, {4, 14, 15}, {-1, 14, 15}};
  for (const auto& p : pairs) {
    EXPECT_EQ(QkCurveVectorsOf(p.kind).x, p.x);
    EXPECT_EQ(QkCurveVectorsOf(p.kind).y, p.y);
  }
}

}  // namespace
