/*
 * Checks SavGolConvolve against SciPy's coefficients and WeightedAverageConvolve against sums
 * worked by hand. Both slide an odd window over the input, and where the window does not fit they
 * copy the nearest full result to the ends. Input shorter than the window, or a window or order
 * outside the table, gives zeros.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "numerics/convolution.h"
#include "numerics_support.h"

namespace {

using Floats = std::vector<float>;

Floats SavGol(const Floats& input, int32_t c, int32_t d) {
  // The filler -777 shows up in a comparison if an output place is left unwritten.
  Floats output(input.size(), -777.0f);
  SavGolConvolve(input.data(), int32_t(input.size()), c, d, output.data());
  return output;
}

TEST(Convolution, TheSavitzkyGolayTableIsScipys) {
  std::map<std::pair<int, int>, std::vector<double>> expected;
  for (const auto& row : ReadFixture("savgol_coeffs.csv")) expected[{int(row[0]), int(row[1])}].push_back(row[3]);
  // Five windows, each with the orders 0, 1 and 2, make 15 entries.
  ASSERT_EQ(expected.size(), 15u);
  for (const auto& [key, coefficients] : expected) {
    const auto [d, window] = key;
    SCOPED_TRACE(testing::Message() << "order " << d << ", window " << window);
    const int32_t half = window / 2;
    // An impulse at the middle of 4h + 1 values: output i holds
    // coefficient 2h + h - i for the windows that cover it.
    Floats impulse(size_t(4 * half + 1), 0.0f);
    // For window 5, half is 2: the 1 stands at index 4 of 9 values, and outputs 6 down to 2 show
    // coefficients 0 to 4.
    impulse[size_t(2 * half)] = 1.0f;
    // The third argument is half - 1, so window 5 is asked for with 1 and window 13 with 5.
    const Floats out = SavGol(impulse, half - 1, d);
    for (int32_t j = 0; j < window; ++j) EXPECT_NEAR(out[size_t(3 * half - j)], coefficients[size_t(j)], 2e-7) << j;
  }
}

TEST(Convolution, SmoothingKeepsConstantsAndDerivativesFlattenThem) {
  const Floats constant(20, 4.5f);
  for (int32_t c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    // Smoothing coefficients add up to 1 and those of a derivative to 0, which a constant input
    // makes visible.
    for (float v : SavGol(constant, c, 0)) EXPECT_NEAR(v, 4.5f, 1e-5f);
    for (float v : SavGol(constant, c, 1)) EXPECT_NEAR(v, 0.0f, 1e-5f);
    for (float v : SavGol(constant, c, 2)) EXPECT_NEAR(v, 0.0f, 1e-5f);
  }
}

TEST(Convolution, OutsideTheTableOrTooFewValuesGiveZeros) {
  struct Case {
    const char* what;
    Floats input;
    int32_t c, d;
  };
  const std::vector<Case> cases = {
      {"four values, window 5", {1, 2, 3, 4}, 1, 0},
      {"two values, window 5", {1, 2}, 1, 0},
      {"order 3", {1, 2, 3, 4, 5, 6, 7, 8}, 1, 3},
      {"order -1", {1, 2, 3, 4, 5, 6, 7, 8}, 1, -1},
      {"half width 6", {1, 2, 3, 4, 5, 6, 7, 8}, 6, 0},
      {"no values", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SavGol(c.input, c.c, c.d), Floats(c.input.size(), 0.0f));
  }
  Floats out(3, -777.0f);
  const Floats in{1, 2, 3}, weight{1, 1, 1, 1, 1};
  // The length given is 2, so two zeros are written and the third place must keep its filler.
  WeightedAverageConvolve(in.data(), 2, 5, weight.data(), 1.0f, out.data());
  EXPECT_EQ(out, (Floats{0, 0, -777}));
}

TEST(Convolution, OnlyTheMiddleFitsJustAboveTwoHalfWidths) {
  // Window 5 over 5 values: one sum, copied to both ends.
  EXPECT_EQ(SavGol({1, 4, 9, 16, 25}, 1, 0), Floats(5, 9.0f));
}

TEST(Convolution, WeightsAreTakenAsTheyAre) {
  const Floats x{1, 2, 3, 4, 5, 6, 7, 8}, ones{1, 1, 1}, skew{0.5f, 0, 2};
  Floats out(8);
  WeightedAverageConvolve(x.data(), 8, 3, ones.data(), 1.0f, out.data());
  // The divisor is the 1.0 passed in, not the sum of the weights: 1 + 2 + 3 stays 6. The first and
  // last full sums, 6 and 21, are repeated at the ends.
  EXPECT_EQ(out, (Floats{6, 6, 9, 12, 15, 18, 21, 21}));
  WeightedAverageConvolve(x.data(), 8, 3, skew.data(), 2.0f, out.data());
  // The first weight belongs to the earliest value: (0.5 * 1 + 0 * 2 + 2 * 3) / 2 = 3.25. Reversed
  // weights would give 1.75.
  EXPECT_EQ(out, (Floats{3.25f, 3.25f, 4.5f, 5.75f, 7, 8.25f, 9.5f, 9.5f}));
}

}  // namespace
