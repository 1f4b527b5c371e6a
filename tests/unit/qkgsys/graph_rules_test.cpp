/*
 * Checks plotting rules held by free functions that write into the caller's buffer: the printf
 * format of tick labels, default fills, and level lists. Parsing and checking levels are separate
 * steps, tested one after the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkgsys.h"

namespace {

TEST(TickLabelFormat, LogGivenDecimalsOrFewestExact) {
  struct Case {
    int16_t a;
    float first, interval;
    int16_t log;
    const char* want;
  };
  // Decimals cover the first tick as well as the interval: 0.5 with interval 1 needs "%.1f". An
  // interval of 1/3 has no short exact form and ends at six decimals.
  const Case cases[] = {
      {0, 1, 10, 1, "%g"},     {2, 0, 1, 0, "%.2f"},    {0, 0, 0.25f, 0, "%.2f"},
      {0, 0, 2, 0, "%.0f"},    {0, 0.5f, 1, 0, "%.1f"}, {0, 0, 1.0f / 3, 0, "%.6f"},
      {0, -1.5f, 0.125f, 0, "%.3f"},
  };
  for (const Case& c : cases) {
    char format[10];
    QkTickLabelFormat(0, c.a, c.first, c.interval, c.log, format);
    EXPECT_STREQ(format, c.want) << c.first << " " << c.interval;
  }
}

TEST(DefaultFill, BarsOneColourAreasCycle) {
  int16_t v[3];
  ASSERT_EQ(QkDefaultFill(1, 5, v), 1);
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(v[1], 0);
  const int16_t cycle[] = {9, 12, 10, 14, 13, 11, 1, 4, 2, 6, 5, 3, 8, 7};
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(QkDefaultFill(2, i, v), 1);
    EXPECT_EQ(v[0], cycle[i % 14]) << i;
    EXPECT_EQ(v[1] | v[2], 0);
  }
  EXPECT_EQ(QkDefaultFill(3, 0, v), 0);
}

TEST(LevelList, ParsesBothTextsAndChecksOrder) {
  std::vector<float> levels;
  ASSERT_EQ(QkParseLevelList("0.5, 1", "2 3.5", &levels), 1);
  EXPECT_EQ(levels, (std::vector<float>{0.5f, 1, 2, 3.5f}));
  EXPECT_EQ(QkCheckLevelList(levels), 1);
  EXPECT_EQ(QkParseLevelList("1 x", "", &levels), 0);
  // Parsing accepts the repeat; the order check refuses it, so levels must strictly rise.
  ASSERT_EQ(QkParseLevelList("1 1", nullptr, &levels), 1);
  EXPECT_EQ(QkCheckLevelList(levels), 0);
  // 101 levels are refused and 100 pass.
  std::vector<float> many(101);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i);
  EXPECT_EQ(QkCheckLevelList(many), 0);
  many.pop_back();
  EXPECT_EQ(QkCheckLevelList(many), 1);
}

}  // namespace
