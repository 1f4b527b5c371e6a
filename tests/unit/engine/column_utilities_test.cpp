/*
 * Checks the column helpers on a real sheet: dropping listed columns, building labels, creating
 * named columns, scanning values and writing a row. The fixture fills the sheet with numbered
 * columns, builds reference lists by column number and reads the remaining names back. A list
 * refers to positions at the time it is made, so tests add their columns first and build a new
 * list after a drop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "engine/column_utilities.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

class ColumnUtilities : public RunningContext {
 protected:
  // Float columns named c1, c2, ... holding their number in row 1.
  void AddColumns(int n) {
    // The sheet must be empty at the start, since each new column has to get number c. A failed
    // ASSERT leaves only this helper, and the calling test carries on.
    for (int c = 1; c <= n; ++c) {
      ASSERT_EQ(DsAppendColumn(sheet_, 'F'), c);
      ASSERT_EQ(DsSetColumnName(sheet_, c, ("c" + std::to_string(c)).c_str()), 0);
      ASSERT_EQ(DsSetCellFloat(sheet_, c, 1, float(c)), 0);
    }
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    int16_t last = 0;
    if (DsGetLastColumn(sheet_, &last) != 0) return names;
    char name[kDsNameSize];
    // A number whose name cannot be read shows as "?", which makes an emptied place visible
    // between the others.
    for (int c = 1; c <= last; ++c) names.push_back(DsGetColumnName(sheet_, c, name) == 0 ? name : "?");
    return names;
  }
  ColumnRefList* List(std::initializer_list<int> columns) {
    // The caller frees the list.
    ColumnRefList* list = DsNewColumnRefList(4);
    for (int c : columns) EXPECT_EQ(DsAddColumnRef(list, sheet_, c), 0);
    return list;
  }
};

TEST_F(ColumnUtilities, DroppingDeletesTheHighestColumnsFirst) {
  AddColumns(6);
  // Deleting shifts later columns down. In list order, 2 would go first, then 5 would hit c6 and 3
  // would hit c4, leaving c1, c3 and c5.
  ColumnRefList* list = List({2, 5, 3});
  DropColumnsInList(list);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c1", "c4", "c6"}));
  DsFreeColumnRefList(list);
  // The sheet now holds c1, c4 and c6 as columns 1 to 3, so this list means c6 and c1. The emptied
  // last place drops out of the column range, while the first stays as a gap.
  list = List({3, 1});
  DropUnboundColumnsInList(list);
  // Removed columns leave their places empty; later columns keep their numbers.
  EXPECT_EQ(Names(), (std::vector<std::string>{"?", "c4"}));
  DsFreeColumnRefList(list);
}

TEST_F(ColumnUtilities, AColumnListedTwiceIsDroppedOnce) {
  AddColumns(5);
  ColumnRefList* list = List({3, 1, 3});
  DropColumnsInList(list);
  // Deleting 3 a second time would take c4, which moved into its place.
  EXPECT_EQ(Names(), (std::vector<std::string>{"c2", "c4", "c5"}));
  DsFreeColumnRefList(list);
}

TEST_F(ColumnUtilities, LabelsJoinTheSheetAndTheColumn) {
  AddColumns(1);
  ASSERT_EQ(DsAppendColumn(sheet_, 'F'), 2);  // unnamed
  std::string label;
  EXPECT_EQ(GetColumnLabel(sheet_, 1, &label), 1);
  EXPECT_EQ(label, "S\\c1");
  EXPECT_EQ(GetColumnLabel(sheet_, 2, &label), 1);
  // An unnamed column is labelled with its number.
  EXPECT_EQ(label, "S\\2");
  JoinSheetAndColumnText(&label, sheet_, "T\\x");
  EXPECT_EQ(label, "T\\x");  // already has its sheet
  // A backslash at the very start does not count as a sheet part, so the sheet is still put in
  // front.
  JoinSheetAndColumnText(&label, sheet_, "\\x");
  EXPECT_EQ(label, "S\\\\x");
  JoinSheetAndColumnText(&label, sheet_, "");
  EXPECT_EQ(label, "");
  // The joined text is cut at 40 characters: two for the sheet and its backslash, then 38 of the
  // 50.
  JoinSheetAndColumnText(&label, sheet_, std::string(50, 'x').c_str());
  EXPECT_EQ(label, "S\\" + std::string(38, 'x'));
  // The split is at the first backslash; later ones belong to the column part.
  EXPECT_STREQ(ColumnPartOfName("S\\a\\b"), "a\\b");
  EXPECT_STREQ(ColumnPartOfName("a"), "a");
}

TEST_F(ColumnUtilities, NewNamedColumnsTakeOnlyNames) {
  int error = 0;
  EXPECT_EQ(NewNamedColumn(sheet_, "fresh", 'S', &error), 1);
  char type = 0;
  EXPECT_EQ(DsGetColumnType(sheet_, 1, &type), 0);
  EXPECT_EQ(type, 'S');
  for (auto [name, code] : {std::pair{"x*", 55}, std::pair{"a b", 55}, std::pair{"2x", 70}}) {
    EXPECT_EQ(NewNamedColumn(sheet_, name, 'F', &error), -1) << name;
    EXPECT_EQ(error, code) << name;
  }
  // Still only the first column: a refused name leaves no column behind.
  EXPECT_EQ(DsGetColumnCount(sheet_), 1);
}

TEST_F(ColumnUtilities, ValueScansStopAtTheFirstValueThatDecides) {
  const float missing = UtlMissingValue();
  struct Case {
    std::vector<float> values;
    int hasMissing;
    int allPositive;
  };
  // Zero and a missing value both count as not positive. An empty column has nothing missing and
  // passes as all positive, since no value speaks against it.
  for (const Case& c : {Case{{1, 2, 3}, 0, 1}, Case{{1, missing, 3}, 1, 0}, Case{{1, 0, 3}, 0, 0},
                        Case{{-1, 2}, 0, 0}, Case{{}, 0, 1}}) {
    COL* column = DsNewColumn(static_cast<int32_t>(c.values.size()), 'F');
    ASSERT_NE(column, nullptr);
    // An empty column has no values to copy, so no block is locked for it.
    if (!c.values.empty()) {
      auto* block = static_cast<float*>(DsLockBlock(column, 0));
      std::memcpy(block, c.values.data(), c.values.size() * sizeof(float));
      DsUnlockBlock(column, 0);
    }
    EXPECT_EQ(COLHasMissing(column), c.hasMissing);
    EXPECT_EQ(COLAllPositive(column), c.allPositive);
    DsFreeColumn(&column);
  }
}

TEST_F(ColumnUtilities, WriteArrayToRowWritesOneRowAcross) {
  ASSERT_EQ(DsAppendColumn(sheet_, 'F'), 1);
  ASSERT_EQ(DsAppendColumn(sheet_, 'S'), 2);
  // The values lie packed in the order of the type string "FS": four bytes of float, then one full
  // text cell.
  unsigned char values[4 + kDsTextCellSize] = {};
  float number = 1.5f;
  std::memcpy(values, &number, sizeof number);
  std::strcpy(reinterpret_cast<char*>(values + 4), "text");
  EXPECT_EQ(WriteArrayToRow(sheet_, 2, 2, "FS", values), 1);
  const COL* text = DsGetColumn(sheet_, 2);
  ASSERT_NE(text, nullptr);
  // The column was empty, so writing row 2 also creates row 1 before it; the text therefore sits
  // one cell into the block.
  EXPECT_EQ(text->length, 2);
  const auto* cells = static_cast<const char*>(DsLockBlockForReading(text, 0));
  EXPECT_STREQ(cells + kDsTextCellSize, "text");
  DsUnlockBlock(text, 0);

  // Captures from here on, so only the call with the unknown type letter is counted.
  MessageCapture messages;
  EXPECT_EQ(WriteArrayToRow(sheet_, 1, 2, "X", values), 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 177);
  EXPECT_EQ(messages.Last().argument, "WriteArrayToRow");
}

TEST_F(ColumnUtilities, CheckFloatCOLsReportsEachTextColumn) {
  AddColumns(1);
  ASSERT_EQ(DsAppendColumn(sheet_, 'S'), 2);
  ASSERT_EQ(DsSetColumnName(sheet_, 2, "words"), 0);
  ColumnRefList* list = List({1, 2});
  MessageCapture messages;
  // The float column passes silently; only the text column is reported, by its full label and
  // without a position.
  EXPECT_EQ(CheckFloatCOLs(list), 1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 195);
  EXPECT_EQ(messages.Last().argument, "S\\words");
  EXPECT_EQ(messages.Last().column, kUtlNoPosition);
  DsFreeColumnRefList(list);
  list = List({1});
  EXPECT_EQ(CheckFloatCOLs(list), 0);
  DsFreeColumnRefList(list);
}

}  // namespace
