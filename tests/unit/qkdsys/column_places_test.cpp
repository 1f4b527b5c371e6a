/*
 * Checks how columns are copied, moved and appended between numbered places of data sheets, and
 * how they are found by name. A copy puts the same column object into a second place and raises
 * its use count, and the first write through either place separates them; a move hands the object
 * over without copying it. Names belong to the places, so a column that arrives takes on the name
 * already there. The later tests inject failures, follow the name look-up through changes of a
 * sheet and walk lists of column references.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

// A sheet's float columns, given as (name, values); an empty name leaves
// the column unnamed.
struct Column {
  std::string name;
  std::vector<float> values;
};

class Places : public DsTest {
 protected:
  // A test may end while one of its faults is still armed, so -1 disarms the three used here
  // before the base class cleans up.
  void TearDown() override {
    for (DsFault fault : {DsFault::kCopyColumnTo, DsFault::kMoveColumnTo, DsFault::kNewDataSheet})
      DsFailAfter(fault, -1);
    DsTest::TearDown();
  }
  // Builds columns from number 1 on and fills their rows from 1. A column listed without values
  // exists and has a type, but no column object stands behind it until a value is stored.
  int16_t Sheet(const char* name, std::initializer_list<Column> columns) {
    int16_t sheet = NewSheet(name);
    int32_t c = 0;
    for (const Column& column : columns) {
      ++c;
      EXPECT_EQ(DsCreateColumn(sheet, c, 'F'), 0);
      EXPECT_EQ(DsSetColumnName(sheet, c, column.name.c_str()), 0);
      for (size_t row = 0; row < column.values.size(); ++row)
        EXPECT_EQ(DsSetCellFloat(sheet, c, static_cast<int32_t>(row + 1), column.values[row]), 0);
    }
    return sheet;
  }
  static std::string Name(int32_t sheet, int32_t column) {
    // A place without a column leaves the buffer untouched, so "?" means no column, while an empty
    // string means a column without a name.
    char name[kDsNameSize] = "?";
    DsGetColumnName(sheet, column, name);
    return name;
  }
  static std::vector<float> Values(int32_t sheet, int32_t column) {
    std::vector<float> values;
    // The object is null for a missing column and also for one without values. Both give an empty
    // list here, so tests that must tell them apart ask DsColumnExists.
    const COL* col = DsGetColumn(sheet, column);
    for (int32_t row = 0; col && row < col->length; ++row) {
      float value;
      std::memcpy(&value, CellOf(col, row), sizeof value);
      values.push_back(value);
    }
    return values;
  }
};

TEST_F(Places, ACopySharesTheColumnObjectUntilOneSideWrites) {
  int16_t s = Sheet("S", {{"a", {1, 2}}});
  int16_t t = NewSheet("T");
  ASSERT_EQ(DsCopyColumnTo(s, 1, t, 4), 0);
  // Both places point to one object, which now counts two uses; no values were copied.
  EXPECT_EQ(DsGetColumn(t, 4), DsGetColumn(s, 1));
  EXPECT_EQ(DsGetColumn(s, 1)->useCount, 2);
  EXPECT_EQ(DsGetColumnCount(t), 4);  // the place was made
  EXPECT_FALSE(DsColumnExists(t, 3));
  // Writing through T first gives T its own object. S keeps 1, 2 while T reads 9, 2.
  ASSERT_EQ(DsSetCellFloat(t, 4, 1, 9), 0);
  EXPECT_EQ(Values(s, 1), (std::vector<float>{1, 2}));
  EXPECT_EQ(Values(t, 4), (std::vector<float>{9, 2}));

  // A text column brings its type; a column made without values stays so.
  ASSERT_EQ(DsCreateColumn(s, 2, 'S'), 0);
  // The destination already holds floats. The copy replaces its type and values together, even
  // though the source has no values to bring.
  ASSERT_EQ(DsCopyColumnTo(s, 2, t, 4), 0);
  char type = 0;
  ASSERT_EQ(DsGetColumnType(t, 4, &type), 0);
  EXPECT_EQ(type, 'S');
  EXPECT_EQ(DsGetColumn(t, 4), nullptr);
  EXPECT_TRUE(DsColumnExists(t, 4));
}

TEST_F(Places, RefusedCopiesChangeNothing) {
  int16_t s = Sheet("S", {{"a", {1}}});
  // As a source, 0 is just a column that does not exist, whereas the same 0 as a destination
  // further down is a bad column number.
  EXPECT_EQ(DsCopyColumnTo(s, 2, s, 3), kDsNoSuchColumn);
  EXPECT_EQ(DsMoveColumnTo(s, 0, s, 3), kDsNoSuchColumn);
  EXPECT_EQ(DsCopyColumnTo(99, 1, s, 3), kDsNoSuchSheet);
  EXPECT_EQ(DsCopyColumnTo(s, 1, 99, 3), kDsNoSuchSheet);
  EXPECT_EQ(DsCopyColumnTo(s, 1, s, 0), kDsBadColumnNumber);
  EXPECT_EQ(DsMoveColumnTo(s, 1, s, 32768), kDsTooManyColumns);
  EXPECT_EQ(DsAppendColumnValues(s, 3, s, 1, 1), kDsNoSuchColumn);
  // The refused calls named place 3 and beyond as destinations, so a count of 1 shows that none of
  // them made its place before it failed.
  EXPECT_EQ(DsGetColumnCount(s), 1);
  // A place onto itself.
  EXPECT_EQ(DsCopyColumnTo(s, 1, s, 1), 0);
  EXPECT_EQ(DsMoveColumnTo(s, 1, s, 1), 0);
  EXPECT_EQ(Values(s, 1), (std::vector<float>{1}));
  EXPECT_EQ(Name(s, 1), "a");
  EXPECT_EQ(DsGetColumn(s, 1)->useCount, 1);
}

// Where the names go: the destination sheet T holds "a" (column 1) and an
// unnamed column 2; S holds a, b and an unnamed column 3.
struct NameCase {
  // Only describes the case. The test names are built from the index, since a test name cannot
  // contain spaces.
  const char* what;
  bool move;
  bool withinS;  // S to S, else S to T
  int32_t from;
  int32_t to;
  const char* destinationName;
  const char* sourceName;  // afterwards; "?" when the place holds no column
};

class PlaceNames : public Places, public ::testing::WithParamInterface<NameCase> {};

// A place that has a name keeps it. An unnamed or new place takes the source's name, unless
// another column of the destination sheet already has it: "a" copied to place 2 of T stays unnamed
// because T has "a" in place 1. Within one sheet a copy clashes with its own source, but a move
// does not, as its source gives the name up.
TEST_P(PlaceNames, StayWithPlaces) {
  const NameCase& c = GetParam();
  int16_t s = Sheet("S", {{"a", {1}}, {"b", {2}}, {"", {3}}});
  int16_t t = Sheet("T", {{"a", {7}}, {"", {8}}});
  int16_t to = c.withinS ? s : t;
  // The two functions share one signature, so a case can pick either and run with the same
  // arguments.
  ASSERT_EQ((c.move ? DsMoveColumnTo : DsCopyColumnTo)(s, c.from, to, c.to), 0);
  EXPECT_EQ(Name(to, c.to), c.destinationName);
  EXPECT_EQ(Name(s, c.from), c.sourceName);
  EXPECT_EQ(DsColumnExists(s, c.from), !c.move);
  if (c.destinationName[0]) {
    // The name must also lead back to this place, so the look-up has to follow the copy or move.
    EXPECT_EQ(DsFindColumnByName(to, c.destinationName), c.to);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceNames,
    ::testing::Values(NameCase{"a new place takes the name", false, false, 2, 5, "b", "b"},
                      NameCase{"an unnamed place takes the name", false, false, 2, 2, "b", "b"},
                      NameCase{"a named place keeps its name", false, false, 2, 1, "a", "b"},
                      NameCase{"a name the sheet has stays out", false, false, 1, 2, "", "a"},
                      NameCase{"a copy in one sheet clashes with its source", false, true, 2, 5, "", "b"},
                      NameCase{"an unnamed source names nothing", false, false, 3, 4, "", ""},
                      NameCase{"a move takes its own name along", true, true, 2, 5, "b", "?"},
                      NameCase{"a move into a named place leaves the name", true, true, 2, 1, "a", "?"},
                      NameCase{"a move between sheets", true, false, 2, 5, "b", "?"},
                      NameCase{"a move whose name the destination has", true, false, 1, 4, "", "?"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(Places, AMoveLeavesAnEmptyPlaceThatKeepsItsNameUnlessTaken) {
  int16_t s = Sheet("S", {{"a", {1}}, {"b", {2, 2}}, {"c", {3}}});
  COL* b = DsGetColumn(s, 2);
  ASSERT_EQ(DsMoveColumnTo(s, 2, s, 3), 0);
  // The object itself changes places, still with one use, and replaces what place 3 held. The name
  // there remains "c".
  EXPECT_EQ(DsGetColumn(s, 3), b);
  EXPECT_EQ(b->useCount, 1);
  EXPECT_EQ(Name(s, 3), "c");
  EXPECT_EQ(DsGetColumnCount(s), 3);  // no place moves
  EXPECT_FALSE(DsColumnExists(s, 2));
  // Moving into the empty place 2 later finds its name still there.
  ASSERT_EQ(DsMoveColumnTo(s, 1, s, 2), 0);
  EXPECT_EQ(Name(s, 2), "b");
  EXPECT_EQ(Values(s, 2), (std::vector<float>{1}));
  EXPECT_EQ(DsFindColumnByName(s, "b"), 2);
  // The column named "a" now lies in place 2 under the name "b". Place 1 is empty, and the look-up
  // does not report a place without a column.
  EXPECT_EQ(DsFindColumnByName(s, "a"), 0);
}

TEST_F(Places, AppendAddsRowsAcrossBlocksAndLeavesNamesAlone) {
  ASSERT_EQ(DsSetBlockBytes(32), 0);  // 8 floats a block
  int16_t s = Sheet("S", {{"x", {}}, {"y", {}}});
  std::vector<float> x, y;
  // With 8 floats a block, 13 values end five rows into the second block. The 21 appended ones
  // therefore never line up with the destination's blocks and have to be split across them.
  for (int i = 0; i < 13; ++i) x.push_back(float(i));
  for (int i = 0; i < 21; ++i) y.push_back(float(100 + i));
  for (size_t i = 0; i < x.size(); ++i) DsSetCellFloat(s, 1, int32_t(i + 1), x[i]);
  for (size_t i = 0; i < y.size(); ++i) DsSetCellFloat(s, 2, int32_t(i + 1), y[i]);
  COL* held = DsGetColumn(s, 1);
  ++held->useCount;  // a variable's use: it keeps the values it has

  ASSERT_EQ(DsAppendColumnValues(s, 2, s, 1, 1), 0);
  std::vector<float> joined = x;
  joined.insert(joined.end(), y.begin(), y.end());
  EXPECT_EQ(Values(s, 1), joined);
  // The extra use makes the object shared, so the append builds on a separate one and the held
  // object still has its 13 rows.
  EXPECT_EQ(held->length, 13);
  EXPECT_EQ(Name(s, 1), "x");
  DsReleaseObject(&held);

  // A column appended to itself doubles.
  ASSERT_EQ(DsAppendColumnValues(s, 2, s, 2, 1), 0);
  std::vector<float> twice = y;
  twice.insert(twice.end(), y.begin(), y.end());
  EXPECT_EQ(Values(s, 2), twice);
}

TEST_F(Places, AppendToAColumnWithoutValuesSharesAndTakesTheType) {
  int16_t s = Sheet("S", {{"x", {}}});
  ASSERT_EQ(DsCreateColumn(s, 2, 'S'), 0);
  ASSERT_EQ(DsSetCellString(s, 2, 1, "q"), 0);
  // Column 1 is a float column without values, so it takes over the text column as it is: the same
  // object, and its type becomes text. Types have to match only when both sides have values.
  ASSERT_EQ(DsAppendColumnValues(s, 2, s, 1, 1), 0);
  char type = 0;
  ASSERT_EQ(DsGetColumnType(s, 1, &type), 0);
  EXPECT_EQ(type, 'S');
  EXPECT_EQ(DsGetColumn(s, 1), DsGetColumn(s, 2));
  // A new place is made.
  ASSERT_EQ(DsAppendColumnValues(s, 2, s, 6, 1), 0);
  EXPECT_EQ(DsGetColumn(s, 6), DsGetColumn(s, 2));
}

TEST_F(Places, AppendOfAnotherTypeChangesNothing) {
  int16_t s = Sheet("S", {{"a", {1}}});
  ASSERT_EQ(DsCreateColumn(s, 2, 'S'), 0);
  ASSERT_EQ(DsSetCellString(s, 2, 1, "q"), 0);
  EXPECT_EQ(DsAppendColumnValues(s, 2, s, 1, 1), kDsTypeMismatch);
  EXPECT_EQ(Values(s, 1), (std::vector<float>{1}));
  // A source without values adds nothing to one that has them.
  ASSERT_EQ(DsCreateColumn(s, 3, 'S'), 0);
  // A text column without values has nothing to add, so the differing type is no error here.
  EXPECT_EQ(DsAppendColumnValues(s, 3, s, 1, 1), 0);
  EXPECT_EQ(Values(s, 1), (std::vector<float>{1}));
}

TEST_F(Places, InjectedFailuresChangeNothing) {
  int16_t s = Sheet("S", {{"a", {1}}});
  // The number is how many calls still succeed before one fails: with 1 the copy to place 2 works
  // and the next is refused. With 0, as below, the very next call fails.
  DsFailAfter(DsFault::kCopyColumnTo, 1);
  EXPECT_EQ(DsCopyColumnTo(s, 1, s, 2), 0);
  EXPECT_EQ(DsCopyColumnTo(s, 1, s, 3), kDsOutOfMemory);
  EXPECT_EQ(DsCopyColumnTo(s, 1, s, 3), 0);  // only one call fails
  DsFailAfter(DsFault::kMoveColumnTo, 0);
  EXPECT_EQ(DsMoveColumnTo(s, 1, s, 4), kDsOutOfMemory);
  // The copies made places 2 and 3. The refused move has not made place 4 and has left its source
  // where it was.
  EXPECT_EQ(DsGetColumnCount(s), 3);
  EXPECT_TRUE(DsColumnExists(s, 1));
  DsFailAfter(DsFault::kNewDataSheet, 0);
  int16_t sheet = 0;
  EXPECT_EQ(DsNewDataSheet(main_, "N", &sheet, -1), kDsOutOfMemory);
  // The sheet that could not be made must not be left behind under its name.
  EXPECT_EQ(DsFindSheetByName(main_, "N"), kDsNoSuchSheet);
}

TEST_F(Places, TheNameIndexFollowsRenamesDeletesAndLoads) {
  int16_t s = NewSheet("S");
  for (int c = 1; c <= 300; ++c) {
    ASSERT_EQ(DsAppendColumn(s, 'F'), c);
    ASSERT_EQ(DsSetColumnName(s, c, ("c" + std::to_string(c)).c_str()), 0);
  }
  // The default compare ignores case, so "C250" finds "c250".
  EXPECT_EQ(DsFindColumnByName(s, "C250"), 250);
  ASSERT_EQ(DsSetColumnName(s, 250, "renamed"), 0);
  EXPECT_EQ(DsFindColumnByName(s, "c250"), 0);
  EXPECT_EQ(DsFindColumnByName(s, "renamed"), 250);
  ASSERT_EQ(DsSetColumnName(s, 7, "renamed"), 0);  // the lowest of two
  EXPECT_EQ(DsFindColumnByName(s, "renamed"), 7);
  ASSERT_EQ(DsDeleteColumn(s, 3), 0);
  // Deleting column 3 moves every later column down by one, and the look-up must give the new
  // numbers: c300 is now 299.
  EXPECT_EQ(DsFindColumnByName(s, "c300"), 299);
  EXPECT_EQ(DsFindColumnByName(s, "c3"), 0);
  ASSERT_EQ(DsClearColumn(s, 9), 0);  // c10 was at 10, now at 9
  // Clearing a column takes its name away as well.
  EXPECT_EQ(DsFindColumnByName(s, "c10"), 0);
  ASSERT_EQ(DsSetColumnCount(s, 100), 0);
  EXPECT_EQ(DsFindColumnByName(s, "c200"), 0);
  // Under an exact compare only the exact name is found.
  DsSetNameCompare([](const char* a, const char* b) { return std::strcmp(a, b); });
  // A new compare function must take effect at once, even for names that were looked up under the
  // old one. The column c50 sits at 49 since the deletion above.
  EXPECT_EQ(DsFindColumnByName(s, "C50"), 0);
  EXPECT_EQ(DsFindColumnByName(s, "c50"), 49);
  // Null brings back the default compare, so that later tests are not affected.
  DsSetNameCompare(nullptr);
}

TEST_F(Places, LookUpsByNameWorkWithoutMemoryForTheIndex) {
  int16_t s = Sheet("S", {{"a", {1}}, {"b", {2}}});
  // Running out of memory must not look like a missing name: the answer has to be right with the
  // allocation refused and again when memory is back.
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsFindColumnByName(s, "b"), 2);
  EXPECT_EQ(DsFindColumnByName(s, "b"), 2);
}

TEST_F(Places, RefListsOfASheetAndTheirWalk) {
  ColumnRefList* list = DsRefsInSheet(8192, 3);
  ASSERT_NE(list, nullptr);
  std::vector<int32_t> seen;
  // Notes each reference as sheet * 10 + column, so column 1 of sheet 8192 becomes 81921. The 5
  // returned at column 2 ends the walk and becomes its result, which is why column 3 is never
  // seen.
  auto collect = [](int32_t sheet, int32_t column, void* data) {
    static_cast<std::vector<int32_t>*>(data)->push_back(sheet * 10 + column);
    return column == 2 ? 5 : 0;
  };
  EXPECT_EQ(DsForEachColumn(list, collect, &seen), 5);
  EXPECT_EQ(seen, (std::vector<int32_t>{81921, 81922}));
  DsFreeColumnRefList(list);
  list = DsRefsInSheet(1, 0);
  ASSERT_NE(list, nullptr);
  // Zero columns give a real but empty list that must be freed; a negative count gives null.
  EXPECT_EQ(list->count, 0);
  DsFreeColumnRefList(list);
  EXPECT_EQ(DsRefsInSheet(1, -1), nullptr);
  EXPECT_EQ(DsForEachColumn(nullptr, collect, &seen), kDsInternal);
}

}  // namespace
