// A running context whose columns hold eight floats or one text a block, so
// that every walk and copy crosses blocks, with float columns made from and
// read back as values. Faults are disarmed and no column may outlive a test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "assembler.h"
#include "qkdsys.h"
#include "qkutl.h"
#include "support/message_capture.h"

class SmallBlocks : public RunningContext {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsSetBlockBytes(32), 0);
    RunningContext::SetUp();
  }
  void TearDown() override {
    UtlFailAllocationAt(0);
    UtlFailNextAllocations(0);
    DsFailAfter(DsFault::kLockBlock, -1);
    DsFailAfter(DsFault::kStoreColumn, -1);
    RunningContext::TearDown();
    EXPECT_EQ(DsSetBlockBytes(kDsDefaultBlockBytes), 0) << "a column outlived the test";
  }
  MessageCapture messages_;
};

// A new float column of the values, one use held by the caller.
inline COL* FloatColumn(const std::vector<float>& values) {
  COL* column = DsNewColumn(int32_t(values.size()), 'F');
  for (int32_t b = 0, row = 0; column && b < DsGetBlockCount(column); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(column, b));
    for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) cells[k] = values[size_t(row++)];
    DsUnlockBlock(column, b);
  }
  return column;
}

// The bits of a float column's cells, and of values to compare them with.
inline std::vector<uint32_t> BitsOf(const COL* column) {
  std::vector<uint32_t> bits;
  for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
    const auto* cells = static_cast<const uint32_t*>(DsLockBlockForReading(column, b));
    bits.insert(bits.end(), cells, cells + DsGetBlockLength(column, b));
  }
  return bits;
}

inline std::vector<uint32_t> BitsOf(std::initializer_list<float> values) {
  std::vector<uint32_t> bits;
  for (float value : values) bits.push_back(UtlFloatBits(value));
  return bits;
}
