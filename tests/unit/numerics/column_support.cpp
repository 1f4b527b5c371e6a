/*
 * Carries float vectors into columns and back, block by block, and compares a column with expected
 * values for the numerics tests. A block is locked before its floats are touched and unlocked
 * before the next one is taken.
 */
#include "column_support.h"

#include <cmath>
#include <cstring>

COL* FloatColumn(const std::vector<float>& values) {
  COL* column = DsNewColumn(static_cast<int32_t>(values.size()), 'F');
  if (!column) return nullptr;
  size_t row = 0;
  for (int32_t i = 0; i < DsGetBlockCount(column); ++i) {
    auto* block = static_cast<float*>(DsLockBlock(column, i));
    const int32_t n = DsGetBlockLength(column, i);
    // row is the offset into values where this block starts: 20 values in blocks of eight are
    // copied from 0, 8 and 16.
    std::memcpy(block, values.data() + row, sizeof(float) * size_t(n));
    row += size_t(n);
    DsUnlockBlock(column, i);
  }
  return column;
}

std::vector<float> ValuesOf(const COL* column) {
  std::vector<float> values;
  for (int32_t i = 0; i < DsGetBlockCount(column); ++i) {
    const auto* block = static_cast<const float*>(DsLockBlockForReading(column, i));
    values.insert(values.end(), block, block + DsGetBlockLength(column, i));
    DsUnlockBlock(column, i);
  }
  return values;
}

std::vector<float> Counting(int n) {
  std::vector<float> v;
  for (int i = 1; i <= n; ++i) v.push_back(float(i));
  return v;
}

// A failed ASSERT here ends this helper but not the test that called it.
void ExpectValues(const COL* column, const std::vector<float>& expected, float tolerance) {
  ASSERT_NE(column, nullptr);
  std::vector<float> actual = ValuesOf(column);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (UtlIsMissing(expected[i])) {
      EXPECT_TRUE(UtlIsMissing(actual[i])) << "row " << i << ": " << actual[i];
    } else {
      // The allowance grows with the value: 100 may differ by 0.0001 even when tolerance is 0.
      EXPECT_NEAR(actual[i], expected[i], tolerance + std::fabs(expected[i]) * 1e-6f) << "row " << i;
    }
  }
}

ColumnList* ListOf(std::initializer_list<COL*> columns) {
  ColumnList* list = DsNewColumnList(int32_t(columns.size()));
  for (COL* column : columns) DsAppendToColumnList(list, column);
  return list;
}
