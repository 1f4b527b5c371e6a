/*
 * Checks the text and the result of PrintSheetColumn: a heading with sheet and column, then the
 * cells right-aligned to 16 characters, with the number of printed rows returned.
 */
#include <gtest/gtest.h>

#include "assembler.h"
#include "builtins/column_output.h"
#include "engine/values.h"
#include "qkdsys.h"

namespace {

class PrintColumns : public RunningContext {};

TEST_F(PrintColumns, AnUnnamedColumnShowsItsNumberAndMissingValuesShowM) {
  int column = DsAppendColumn(sheet_, 'F');
  ASSERT_EQ(column, 1);
  ASSERT_EQ(DsSetCellFloat(sheet_, column, 1, MissingFloat()), 0);
  ASSERT_EQ(DsSetCellFloat(sheet_, column, 2, 0.25f), 0);
  OutputCapture output;
  EXPECT_EQ(PrintSheetColumn(static_cast<int16_t>(sheet_), 1), 2);
  EXPECT_EQ(output.Text(), "\nS\\1 = \n               M\n            0.25\n\n");
}

TEST_F(PrintColumns, AColumnWithoutValuesPrintsNothing) {
  ASSERT_EQ(DsAppendColumn(sheet_, 'S'), 1);
  OutputCapture output;
  EXPECT_EQ(PrintSheetColumn(static_cast<int16_t>(sheet_), 1), 0);
  // Column 5 does not exist, yet it gives the same 0 and silence as the empty column.
  EXPECT_EQ(PrintSheetColumn(static_cast<int16_t>(sheet_), 5), 0);
  EXPECT_EQ(output.Text(), "");
}

}  // namespace
