/*
 * Checks two forms of the same robust local fit against each other and against known answers.
 * RobustFit reports failures in the work record that the fixture installs, while WlsSmooth returns
 * a code. The helpers Robust and Wls call them on copies of the points and hand back the outputs,
 * prefilled with -777 so that untouched slots can be recognised. Steps is the number of robustness
 * passes and f the fraction of the points used as neighbours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/robust_fit.h"
#include "numerics_support.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using Floats = std::vector<float>;

struct Fitted {
  Floats x, y;
};

// The points are taken by value because the fit gets writable pointers to them; the caller's
// vectors stay as they were for the next call.
Fitted Robust(Floats x, Floats y, int32_t steps, float f, int32_t nout) {
  Fitted out{Floats(size_t(nout), -777.0f), Floats(size_t(nout), -777.0f)};
  RobustFit(x.data(), y.data(), int32_t(x.size()), steps, f, nout, out.x.data(), out.y.data());
  return out;
}

Fitted Wls(Floats x, Floats y, int32_t steps, float f, int32_t nout, int* code) {
  Fitted out{Floats(size_t(nout), -777.0f), Floats(size_t(nout), -777.0f)};
  *code = WlsSmooth(x.data(), y.data(), int32_t(x.size()), steps, f, nout, out.x.data(), out.y.data());
  return out;
}

void ExpectNear(const Floats& actual, const Floats& expected, float tolerance) {
  // A size mismatch ends only this helper, before the loop could index past the shorter vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "point " << i;
}

class RobustFits : public ::testing::Test {
 protected:
  // Disarms a pending allocation failure even when an assertion ended the test early, so that it
  // cannot hit the next test.
  void TearDown() override { UtlFailAllocationAt(0); }
  ScopedNumericsWork work_;
};

TEST_F(RobustFits, PointsOnALineAreReproduced) {
  struct Case {
    const char* what;
    Floats x, y;
    int32_t steps;
    float f;
  };
  // The points lie on 2x + 1, so a local straight line must return them whatever the weights. The
  // second case is out of order and must come back sorted; in the three-point cases f covers less
  // than one point, 0.3 * 3 = 0.9.
  const std::vector<Case> cases = {
      {"five points", {1, 2, 3, 4, 5}, {3, 5, 7, 9, 11}, 0, 0.6f},
      {"three points, window past them", {3, 1, 2}, {7, 3, 5}, 0, 0.3f},
      {"three points, robust steps", {1, 2, 3}, {3, 5, 7}, 3, 0.3f},
      {"two points", {1, 2}, {3, 5}, 2, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floats sorted = c.x;
    std::sort(sorted.begin(), sorted.end());
    Floats line;
    for (float v : sorted) line.push_back(2 * v + 1);
    const int32_t nout = int32_t(c.x.size());
    Fitted r = Robust(c.x, c.y, c.steps, c.f, nout);
    EXPECT_EQ(work_->errorWord, 0);
    ExpectNear(r.x, sorted, 1e-5f);
    ExpectNear(r.y, line, 1e-5f);
    // Starts at -1 so that a 0 can only come from the call.
    int code = -1;
    Fitted w = Wls(c.x, c.y, c.steps, c.f, nout, &code);
    EXPECT_EQ(code, 0);
    ExpectNear(w.y, line, 1e-5f);
  }
}

TEST_F(RobustFits, DuplicateXAreMergedFirst) {
  // The two points at x = 2 count as one with the mean y, (2 + 4) / 2 = 3. The fit then sees the
  // same four points as the plain call, hence the exact comparison.
  const Fitted merged = Robust({1, 2, 2, 3, 4}, {1, 2, 4, 5, 6}, 1, 0.3f, 7);
  const Fitted plain = Robust({1, 2, 3, 4}, {1, 3, 5, 6}, 1, 0.3f, 7);
  EXPECT_EQ(merged.x, plain.x);
  EXPECT_EQ(merged.y, plain.y);
}

TEST_F(RobustFits, BothFormsAgreeOnNoisyPoints) {
  Floats x, y;
  for (const auto& row : ReadFixture("robust_50.csv")) {
    x.push_back(float(row[0]));
    y.push_back(float(row[1]));
  }
  const Fitted r = Robust(x, y, 2, 0.3f, 80);
  ASSERT_EQ(work_->errorWord, 0);
  int code = -1;
  const Fitted w = Wls(x, y, 2, 0.3f, 80, &code);
  ASSERT_EQ(code, 0);
  for (size_t i = 0; i < r.y.size(); ++i) EXPECT_NEAR(w.y[i], r.y[i], 1e-6 * std::fabs(r.y[i]) + 1e-12) << i;
  // The robustness steps pull the fit away from the outliers below it.
  const Fitted plain = Robust(x, y, 0, 0.3f, 80);
  double above = 0;
  for (size_t i = 0; i < r.y.size(); ++i) above += r.y[i] - plain.y[i];
  EXPECT_GT(above, 0.0);
}

TEST_F(RobustFits, ATinyFractionStillUsesThreeNeighbours) {
  const Floats x{1, 2, 3, 4, 5, 6, 7, 8}, y{1, 4, 2, 8, 5, 7, 3, 9};
  // 0.01 of eight points is less than one neighbour, so the minimum of three applies and the
  // result equals that of f = 3/8 exactly.
  EXPECT_EQ(Robust(x, y, 0, 0.01f, 8).y, Robust(x, y, 0, 3.0f / 8, 8).y);
  int code = -1;
  EXPECT_EQ(Wls(x, y, 0, 0.01f, 8, &code).y, Robust(x, y, 0, 0.01f, 8).y);
}

TEST_F(RobustFits, OnePointFillsTheOutputs) {
  Fitted r = Robust({4}, {9}, 2, 0.3f, 3);
  EXPECT_EQ(r.x, (Floats{4, 4, 4}));
  EXPECT_EQ(r.y, (Floats{9, 9, 9}));
}

TEST_F(RobustFits, FailuresOfEachForm) {
  const Floats x{1, 2, 3, 4}, y{1, 3, 2, 4};
  // The third allocation of RobustFit fails. The record must name the module and the line it
  // reports, and no output may have been written.
  UtlFailAllocationAt(3);
  Fitted r = Robust(x, y, 0, 0.5f, 4);
  UtlFailAllocationAt(0);
  EXPECT_EQ(work_->errorTable[0].code, 2009);
  EXPECT_STREQ(work_->errorTable[0].module, "rfit");
  EXPECT_EQ(work_->errorTable[0].line, 114);
  EXPECT_EQ(r.y, Floats(4, -777.0f));
  int code = 0;
  // WlsSmooth gives its own code for a failed allocation, and for a user break the same 20273 as
  // the regression solver.
  UtlFailAllocationAt(5);
  Wls(x, y, 0, 0.5f, 4, &code);
  UtlFailAllocationAt(0);
  EXPECT_EQ(code, 45504);
  UtlRequestUserBreak();
  Wls(x, y, 0, 0.5f, 4, &code);
  EXPECT_EQ(code, 20273);
}

}  // namespace
