// A fresh data system per test, with both data sets open; at the end every
// sheet is removed and no column may be left alive.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qkdsys.h"
#include "qkutl.h"

class DsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsInit(), 0);
    ASSERT_EQ(DsOpenDataSet(kDsMainKind, &main_), 0);
    ASSERT_EQ(DsOpenDataSet(kDsSecondKind, &second_), 0);
  }
  void TearDown() override {
    UtlFailNextAllocations(0);
    DsFailAfter(DsFault::kLockBlock, -1);
    DsFailAfter(DsFault::kStoreColumn, -1);
    DsExit();
    // The block size can change only when no column is alive.
    EXPECT_EQ(DsSetBlockBytes(kDsDefaultBlockBytes), 0) << "a column outlived the test";
  }

  int16_t NewSheet(const char* name = nullptr, uint16_t dataSet = 0) {
    int16_t sheet = -1;
    EXPECT_EQ(DsNewDataSheet(dataSet ? dataSet : main_, name, &sheet, -1), 0);
    return sheet;
  }

  uint16_t main_ = 0;
  uint16_t second_ = 0;
};

// Cell access through the read lock, as walkers see the values.
inline const unsigned char* CellOf(const COL* column, int32_t row) {
  const int32_t per = static_cast<int32_t>(DsGetMaxBlockBytes() / (column->type == 'S' ? kDsTextCellSize : 4));
  const auto* block = static_cast<const unsigned char*>(DsLockBlockForReading(column, row / per));
  return block ? block + (row % per) * (column->type == 'S' ? kDsTextCellSize : 4) : nullptr;
}

inline uint32_t BitsAt(const COL* column, int32_t row) {
  uint32_t bits;
  std::memcpy(&bits, CellOf(column, row), sizeof bits);
  return bits;
}

inline std::string TextAt(const COL* column, int32_t row) {
  return reinterpret_cast<const char*>(CellOf(column, row));
}

inline void PutBits(COL* column, int32_t row, uint32_t bits) {
  const int32_t per = static_cast<int32_t>(DsGetMaxBlockBytes() / 4);
  auto* block = static_cast<unsigned char*>(DsLockBlock(column, row / per));
  ASSERT_NE(block, nullptr);
  std::memcpy(block + (row % per) * 4, &bits, sizeof bits);
  DsUnlockBlock(column, row / per);
}

// A new float column of the values, one use; and a column's floats.
inline COL* FloatColumn(const std::vector<float>& values) {
  COL* column = DsNewColumn(static_cast<int32_t>(values.size()), 'F');
  for (size_t i = 0; i < values.size(); ++i) DsSetVectorFloat(column, static_cast<int32_t>(i + 1), values[i]);
  return column;
}

inline std::vector<float> ColumnValues(const COL* column) {
  std::vector<float> values;
  for (int32_t i = 1; column && i <= column->length; ++i) {
    float v = 0;
    DsGetVectorFloat(column, i, &v);
    values.push_back(v);
  }
  return values;
}
