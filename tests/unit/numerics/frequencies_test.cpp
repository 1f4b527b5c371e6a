/*
 * Runs Frequencies scripts on columns of the fixture's sheet, then checks either the output
 * columns, named after the input with a suffix such as x_CNT, or the number of the expected
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/binning.h"
#include "statistics_support.h"

namespace {

using Frequencies = StatisticsScripts;

TEST_F(Frequencies, CountsAreNotBoundTo16Bits) {
  std::vector<double> many;
  for (int i = 0; i < 40000; ++i) many.push_back(i);
  Floats("x", many);
  const COL* column = DsGetColumn(sheet_, ColumnNumber("x"));
  EXPECT_EQ(DistinctValueCount(column), 40000);
  RunClean("Frequencies {x};");
  double total = 0;
  for (double c : Values("x_CNT")) total += c;
  EXPECT_EQ(total, 40000);
  // More intervals than the field holds, given or computed.
  RunFailing("Frequencies {x} NumberofIntervals = 40000;", 196);
  // The data run from 0 to 39999, so a width of 0.5 needs about 80000 intervals.
  RunFailing("Frequencies {x} IntervalWidth = 0.5;", 196);
}

TEST_F(Frequencies, IntegerDataGetOneIntervalPerValue) {
  Floats("x", {1, 2, 2, 3, 4, 5, 6, 6, 6});
  RunClean("Frequencies {x} DataType = INTEGER Percents;");
  ExpectNear(Values("x_BRKS"), {1, 2, 3, 4, 5, 6}, 0);
  ExpectNear(Values("x_PCNT"), {100.0 / 9, 200.0 / 9, 100.0 / 9, 100.0 / 9, 100.0 / 9, 300.0 / 9}, 1e-6);
}

TEST_F(Frequencies, RefusesEmptyRangesAndUnknownWords) {
  Floats("x", {1, 2, 3});
  RunFailing("Frequencies {x} MinVal = 2 MaxVal = 2;", 197);
  RunFailing("Frequencies {x} Type = Odd;", 73);
  RunFailing("Frequencies {x} MinVal 2;", 64);
  // IntervalWidth is a word of Frequencies; under Correlations it is refused with the same 73 as
  // an unknown Type.
  RunFailing("Correlations {x} IntervalWidth = 2;", 73);
}

}  // namespace
