/*
 * Checks what a sheet and its columns report when little or nothing has been set: display formats,
 * the current cell, lengths, value flags and descriptions. Each test makes its own sheet through
 * the fixture, reads results through out parameters and compares the status codes too. Sheet 999
 * and column numbers past the appended ones serve as targets that do not exist.
 */
#include <gtest/gtest.h>

#include "dsys_fixture.h"

namespace {

TEST_F(DsTest, ColumnsShowTheirTypesDefaultFormat) {
  int16_t sheet = NewSheet("S");
  int numbers = DsAppendColumn(sheet, 'F');
  int texts = DsAppendColumn(sheet, 'S');
  DsDisplayFormat format{};
  ASSERT_EQ(DsGetSheetDefaultFormat(sheet, &format), 0);
  // The three letters are joined so that one comparison covers type, justification and format.
  EXPECT_EQ(std::string({format.type, format.justification, format.format}), "FRD");
  EXPECT_EQ(format.width, 12);
  EXPECT_EQ(format.precision, 2);
  ASSERT_EQ(DsGetColumnFormat(sheet, numbers, &format), 0);
  EXPECT_EQ(std::string({format.type, format.justification, format.format}), "FRD");
  EXPECT_EQ(format.precision, 2);
  ASSERT_EQ(DsGetColumnFormat(sheet, texts, &format), 0);
  EXPECT_EQ(std::string({format.type, format.justification, format.format}), "SLC");
  EXPECT_EQ(format.width, 12);
  EXPECT_EQ(format.precision, 0);
  EXPECT_EQ(DsGetColumnFormat(sheet, 9, &format), kDsNoSuchColumn);
  EXPECT_EQ(DsGetSheetDefaultFormat(999, &format), kDsNoSuchSheet);
  EXPECT_EQ(DsTypeDisplayLetter('F'), 'F');
  EXPECT_EQ(DsTypeDisplayLetter('S'), 'S');
}

TEST_F(DsTest, ANewSheetStandsAtItsFirstCell) {
  int16_t sheet = NewSheet("S");
  int16_t column = 0;
  int32_t row = 0;
  ASSERT_EQ(DsGetCurrentColumn(sheet, &column), 0);
  ASSERT_EQ(DsGetCurrentRow(sheet, &row), 0);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(DsGetCurrentRow(999, &row), kDsNoSuchSheet);
}

TEST_F(DsTest, ValuesLengthsAndDescriptions) {
  int16_t sheet = NewSheet("S");
  int empty = DsAppendColumn(sheet, 'F');
  int full = DsAppendColumn(sheet, 'F');
  // Row 3 is the only one written, yet the length below becomes 3: the rows before it count too.
  ASSERT_EQ(DsSetCellFloat(sheet, full, 3, 1.0f), 0);
  EXPECT_FALSE(DsColumnHasValues(sheet, empty));
  EXPECT_TRUE(DsColumnHasValues(sheet, full));
  EXPECT_FALSE(DsColumnHasValues(sheet, 7));
  EXPECT_EQ(DsGetColumnLength(sheet, full), 3);
  EXPECT_EQ(DsGetColumnLength(sheet, 7), 0);
  // Filled beforehand, so the empty string below proves that the call wrote to the buffer.
  char text[8] = "junk";
  EXPECT_EQ(DsGetColumnDescription(sheet, full, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(DsGetColumnDescription(sheet, 7, text, sizeof text), kDsNoSuchColumn);
}

}  // namespace
