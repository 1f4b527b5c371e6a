// Columns for the numerics tests: a fresh data system with blocks of eight
// floats, so that every walk crosses blocks, and no column left at the end.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "numerics_support.h"
#include "qkdsys.h"

class ColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsInit(), 0);
    ASSERT_EQ(DsSetBlockBytes(32), 0);
  }
  void TearDown() override {
    UtlFailNextAllocations(0);
    UtlFailAllocationAt(0);
    DsExit();
    EXPECT_EQ(DsSetBlockBytes(kDsDefaultBlockBytes), 0) << "a column outlived the test";
  }
  ScopedNumericsWork work_;
};

// A new float column of the values (one use, the caller's).
COL* FloatColumn(const std::vector<float>& values);
std::vector<float> ValuesOf(const COL* column);
// 1, 2, ..., n.
std::vector<float> Counting(int n);

// Equal when both are missing or their values are within tolerance.
void ExpectValues(const COL* column, const std::vector<float>& expected, float tolerance = 0.0f);

// A column list of the given columns (the list holds no uses).
ColumnList* ListOf(std::initializer_list<COL*> columns);
