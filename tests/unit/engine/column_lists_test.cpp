/*
 * Checks how texts that name columns and rows become lists of sheet and column numbers or of row
 * ranges, and how patterns match column names. Column texts go either through the full path, which
 * yields resolved pairs, or through the parse step alone, whose items show kinds, texts and the
 * error flag; row texts are parsed first and then turned into ranges. Apart from the pattern
 * matching, the tests work on a sheet S with columns 1 to 5, extended to twelve rows for the
 * ranges. The tests free the lists they get.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assembler.h"
#include "engine/column_lists.h"
#include "engine/range_lists.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

using Refs = std::vector<std::pair<int, int>>;

// A null list reads as an empty one, so this result cannot tell "no list" from "no columns".
Refs RefsOf(const ColumnRefList* list) {
  Refs refs;
  for (int i = 0; list && i < list->count; ++i) refs.emplace_back(list->sheets[i], list->columns[i]);
  return refs;
}

// Sheet S holds the float columns a to e as columns 1 to 5, one row each.
class ColumnLists : public RunningContext {
 protected:
  void SetUp() override {
    RunningContext::SetUp();
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int c = 1; c <= 5; ++c) {
      // The returned number is checked because the cases name columns by number: a is 1 and e is
      // 5.
      ASSERT_EQ(DsAppendColumn(sheet_, 'F'), c);
      ASSERT_EQ(DsSetColumnName(sheet_, c, names[c - 1]), 0);
      ASSERT_EQ(DsSetCellFloat(sheet_, c, 1, float(c)), 0);
    }
  }
  Refs Columns(int sheet, std::initializer_list<int> columns) {
    Refs refs;
    for (int c : columns) refs.emplace_back(sheet, c);
    return refs;
  }
  Refs S(std::initializer_list<int> columns) { return Columns(sheet_, columns); }
  int16_t NewSheet(const char* name) {
    int16_t sheet = 0;
    EXPECT_EQ(DsNewDataSheet(context_->dataSet, name, &sheet, -1), 0);
    return sheet;
  }
};

struct BuildCase {
  const char* text;
  // Decides about columns that do not exist: for "7" the three modes give no pair,
  // kDsNoSuchColumn, or the pair of S and 7.
  int mode;
  // Turns END into the place after the last column and lets a missing name be made.
  bool create;
  std::vector<int> columns;  // of S
  int error;
};

TEST_F(ColumnLists, SpecificationsResolveToSheetColumnPairs) {
  // "*v" leads to "*w" and that to "e", so the indirection is followed twice before it ends at
  // column 5.
  ASSERT_EQ(SetGlobalSTRING("v", "*w"), 1);
  ASSERT_EQ(SetGlobalSTRING("w", "e"), 1);
  const BuildCase cases[] = {
      {"END", kColumnsMayBeMade, false, {5}, 0},
      {"END", kColumnsMayBeMade, true, {6}, 0},
      {"ALL", kColumnsSkipMissing, false, {1, 2, 3, 4, 5}, 0},
      {"ALL", kColumnsSkipMissing, true, {1}, 0},
      {"7", kColumnsSkipMissing, false, {}, 0},
      {"7", kColumnsMissingIsError, false, {}, kDsNoSuchColumn},
      {"7", kColumnsMayBeMade, false, {7}, 0},
      {"zz", kColumnsSkipMissing, false, {}, 0},
      {"zz", kColumnsMayBeMade, false, {}, kDsNoSuchColumn},
      {"5..2", kColumnsSkipMissing, false, {5, 4, 3, 2}, 0},
      {"3..END", kColumnsSkipMissing, false, {3, 4, 5}, 0},
      {"END..3", kColumnsSkipMissing, false, {5, 4, 3}, 0},
      {"b..d", kColumnsSkipMissing, false, {2, 3, 4}, 0},
      {"c..END", kColumnsSkipMissing, false, {3, 4, 5}, 0},
      {"a b", kColumnsSkipMissing, false, {1, 2}, 0},
      {"a,b", kColumnsSkipMissing, false, {1, 2}, 0},
      {"a .. c", kColumnsSkipMissing, false, {1, 2, 3}, 0},
      {"a.. c", kColumnsSkipMissing, false, {1, 2, 3}, 0},
      {"a ..c e", kColumnsSkipMissing, false, {1, 2, 3, 5}, 0},
      {"4..9", kColumnsSkipMissing, false, {4, 5}, 0},  // only columns that exist
      {"4..7", kColumnsMayBeMade, false, {4, 5, 6, 7}, 0},  // the sheet is made to hold them
      {"?", kColumnsSkipMissing, false, {1, 2, 3, 4, 5}, 0},
      {"*v", kColumnsSkipMissing, false, {5}, 0},
      {"S\\b \\\\S\\c \\d", kColumnsSkipMissing, false, {2, 3, 4}, 0},
  };
  // The cases share one sheet and run in order. "4..7" widens it from 5 to 7 places, and the "?"
  // after it still gives 1 to 5, because the added places do not match.
  for (const BuildCase& c : cases) {
    // 99 is not among the expected codes, so a call that leaves error unset is noticed.
    int error = 99;
    ColumnRefList* list = ColumnListFromSpec(c.text, 1, 1, c.mode, c.create, true, int16_t(sheet_), false, &error);
    Refs expected;
    for (int column : c.columns) expected.emplace_back(sheet_, column);
    EXPECT_EQ(RefsOf(list), expected) << c.text << " mode " << c.mode;
    EXPECT_EQ(error, c.error) << c.text << " mode " << c.mode;
    DsFreeColumnRefList(list);
  }
  EXPECT_EQ(DsGetColumnCount(sheet_), 7);  // "4..7" in mode 0
}

TEST_F(ColumnLists, AMissingNameIsMadeAsAFloatColumnWithCreate) {
  // The same text and mode without create is refused with kDsNoSuchColumn. With create, a column
  // is appended as number 6 and takes the name.
  ColumnRefList* list = ColumnListFromString("zz", 1, 1, kColumnsMayBeMade, true, int16_t(sheet_), true);
  EXPECT_EQ(RefsOf(list), S({6}));
  EXPECT_EQ(DsFindColumnByName(sheet_, "zz"), 6);
  char type = 0;
  EXPECT_EQ(DsGetColumnType(sheet_, 6, &type), 0);
  EXPECT_EQ(type, 'F');
  DsFreeColumnRefList(list);
}

TEST_F(ColumnLists, AnEmptySheetsEndIsColumnOne) {
  int16_t empty = NewSheet("E");
  // Without create END is the last column, here raised from 0 to 1; with create it is one past the
  // last, 0 + 1. Both give 1.
  for (bool create : {false, true}) {
    ColumnRefList* list = ColumnListFromString("END", 1, 1, kColumnsMayBeMade, create, empty, true);
    EXPECT_EQ(RefsOf(list), Columns(empty, {1})) << create;
    DsFreeColumnRefList(list);
  }
  ColumnRefList* list = ColumnListFromString("ALL", 1, 1, kColumnsSkipMissing, false, empty, true);
  EXPECT_EQ(RefsOf(list), Refs{});
  DsFreeColumnRefList(list);
}

TEST_F(ColumnLists, ItemsOfOtherSheetsAndPatterns) {
  int16_t t = NewSheet("T");
  ASSERT_EQ(DsAppendColumn(t, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(t, 1, "z"), 0);
  ASSERT_EQ(DsAppendColumn(t, 'F'), 2);
  ASSERT_EQ(DsSetColumnName(t, 2, "x1"), 0);
  int16_t spaced = NewSheet("my sheet");
  ASSERT_EQ(DsAppendColumn(spaced, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(spaced, 1, "q"), 0);
  struct Case {
    const char* text;
    Refs refs;
  };
  // T\x* and T\2 both lead to column 2 and both stay: a list keeps duplicates and the order of its
  // items. The quotes let a sheet name contain a blank.
  const Case cases[] = {
      {"T\\z a", {{t, 1}, {sheet_, 1}}},
      {"T\\x* T\\2", {{t, 2}, {t, 2}}},
      {"T\\1..2", {{t, 1}, {t, 2}}},  // the end lies in the start's sheet
      {"\\\\\"my sheet\"\\q", {{spaced, 1}}},
  };
  for (const Case& c : cases) {
    ColumnRefList* list = ColumnListFromString(c.text, 1, 1, kColumnsSkipMissing, false, int16_t(sheet_), true);
    EXPECT_EQ(RefsOf(list), c.refs) << c.text;
    DsFreeColumnRefList(list);
  }
}

struct MessageCase {
  const char* text;
  int number;
  const char* argument;
};

TEST_F(ColumnLists, BadItemsAreReportedWithTheirText) {
  int16_t t = NewSheet("T");
  ASSERT_EQ(DsAppendColumn(t, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(t, 1, "z"), 0);
  // The argument is the part at fault, not always the whole item: of "b..1" only "1" is named,
  // since a range that starts with a name cannot end with a number. A name of 32 characters is too
  // long and is quoted whole, while of the 50 characters only the first 40 are quoted.
  const MessageCase cases[] = {
      {"x..y..z", 50, "x..y..z"},
      {"a.b", 50, "a.b"},
      {"1..b", 54, "b"},
      {"b..1", 54, "1"},
      {"S\\a..T\\z", 52, "z"},
      {"ALL..c", 53, "c"},
      {"a..b*", 53, "b*"},
      {"0", 57, "0"},
      {"1a", 70, "1a"},
      {"a-b", 55, "a-b"},
      {"abcdefghijabcdefghijabcdefghijab", 63, "abcdefghijabcdefghijabcdefghijab"},
      {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", 63, "abcdefghijabcdefghijabcdefghijabcdefghij"},
      {"a\\b\\c", 120, "a\\b\\c"},
      {"Q\\a", kDsNoSuchSheet, "Q"},
  };
  for (const MessageCase& c : cases) {
    MessageCapture messages;
    int error = 0;
    COLLIST* list = ParseColList(c.text, 3, 8, &error, int16_t(sheet_), true, nullptr);
    // One bad item may give more than one message; the first is the one that has to name the
    // fault.
    ASSERT_GE(messages.Count(), 1u) << c.text;
    EXPECT_EQ(messages.Messages()[0].number, c.number) << c.text;
    EXPECT_EQ(messages.Messages()[0].argument, c.argument) << c.text;
    EXPECT_EQ(messages.Messages()[0].line, 3) << c.text;
    EXPECT_EQ(error, c.number > 0) << c.text;  // codes of the data system do not fail the parse
    DeleteCOLLIST(list);
  }
}

TEST_F(ColumnLists, ABadRangeLeavesTheRestOfTheListScanned) {
  MessageCapture messages;
  int error = 0;
  COLLIST* list = ParseColList("a x..y..z b", 1, 1, &error, int16_t(sheet_), true, nullptr);
  ASSERT_NE(list, nullptr);
  // The flag is set although a list comes back, so a caller has to look at error and not only at
  // the pointer.
  EXPECT_EQ(error, 1);
  ASSERT_EQ(list->count, 2);
  EXPECT_STREQ(list->texts[1], "b");
  EXPECT_EQ(list->kinds[1], kItemName);
  DeleteCOLLIST(list);
  EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(ColumnLists, AColumnChainThatComesBackIsRefused) {
  // v refers to itself, so following it never reaches a column; the parse has to end with a report
  // instead of going round.
  ASSERT_EQ(SetGlobalSTRING("v", "*v"), 1);
  MessageCapture messages;
  int error = 0;
  EXPECT_EQ(ParseColList("*v", 2, 1, &error, int16_t(sheet_), true, nullptr), nullptr);
  EXPECT_EQ(error, 1);
  ASSERT_FALSE(messages.Messages().empty());
  // The token's own look-up reports first, without a position.
  EXPECT_EQ(messages.Messages()[0].line, kUtlNoPosition);
  for (const UtlMessage& message : messages.Messages()) {
    EXPECT_EQ(message.number, 75);
    EXPECT_EQ(message.argument, "*v");
  }
}

TEST_F(ColumnLists, EmptySpecificationsAreReported) {
  MessageCapture messages;
  int error = 0;
  EXPECT_EQ(ParseColList("", 1, 1, &error, int16_t(sheet_), true, nullptr), nullptr);
  EXPECT_EQ(ParseRowList(nullptr, 1, 1, &error, int16_t(sheet_)), nullptr);
  ASSERT_EQ(messages.Count(), 2u);
  EXPECT_EQ(messages.Messages()[0].number, 194);
  EXPECT_EQ(messages.Messages()[1].number, 228);
  messages.Clear();
  // This path tests for an empty text before it parses, so the 194 of the parse step does not
  // appear.
  EXPECT_EQ(ColumnListFromString("", 1, 1, kColumnsSkipMissing, false, int16_t(sheet_), true), nullptr);
  EXPECT_EQ(messages.Count(), 0u);  // the empty check gives no message
}

TEST_F(ColumnLists, ParseSingleColumnAndRowClassifyTheirItem) {
  struct Case {
    const char* text;
    int kind;
    int column;
  };
  // A known name gives kind 1, an unknown one 2; a number gives 3 if the column exists and
  // otherwise 4, with the number kept. The pattern c* is not expanded here and gets the kind of an
  // unknown name. END is not resolved either, so its column is -1.
  for (const Case& c : {Case{"b", 1, 2}, Case{"zz", 2, -1}, Case{"3", 3, 3}, Case{"9", 4, 9}, Case{"END", 6, -1},
                        Case{"c*", 2, -1}}) {
    ColumnItem item;
    EXPECT_EQ(ParseSingleColumn(&item, c.text, int16_t(sheet_), 1, 1), 0);
    EXPECT_EQ(item.kind, c.kind) << c.text;
    EXPECT_EQ(item.column, c.column) << c.text;
    EXPECT_EQ(item.text, c.text);
  }
  RowItem row;
  // Row 12 is accepted although S has one row here: the number is not held against the sheet.
  ParseSingleRow(&row, int16_t(sheet_), "12", 1, 1);
  EXPECT_EQ(row.kind, 2);
  EXPECT_EQ(row.row, 12);
  ParseSingleRow(&row, int16_t(sheet_), "end", 1, 1);
  EXPECT_EQ(row.kind, 11);
  MessageCapture messages;
  ParseSingleRow(&row, int16_t(sheet_), "ALL", 1, 1);
  EXPECT_EQ(row.kind, 5);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 124);
}

struct PatternCase {
  const char* pattern;
  const char* name;
  int match;
};

class ColumnNamePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(ColumnNamePatterns, MatchTheWholeName) {
  EXPECT_EQ(MatchColNamePattern(GetParam().pattern, GetParam().name), GetParam().match);
}

// "?" takes one character and not one byte, as the two-byte name shows. In "a*c" against "abcbc"
// the star has to run past the first c, because the whole name must match. The long runs of a are
// names on which a matcher that retries every split between several stars becomes very slow. Upper
// and lower case differ.
INSTANTIATE_TEST_SUITE_P(Names, ColumnNamePatterns,
                         ::testing::Values(PatternCase{"x*", "x", 1}, PatternCase{"x*", "x1", 1},
                                           PatternCase{"x*", "xa.b", 1}, PatternCase{"?1", "a1", 1},
                                           PatternCase{"?1", "ab1", 0}, PatternCase{"X*", "x1", 0},
                                           PatternCase{"*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", 1},
                                           PatternCase{"*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0},
                                           PatternCase{"a*c", "abcbc", 1}, PatternCase{"?", "\xC3\xA9", 1},
                                           PatternCase{"*", "", 1}, PatternCase{"?", "", 0}));

// ---------------------------------------------------------------- row ranges

class RowRanges : public ColumnLists {
 protected:
  void SetUp() override {
    ColumnLists::SetUp();
    ASSERT_EQ(DsSetCellFloat(sheet_, 1, 12, 0.0f), 0);  // the sheet has 12 rows
  }
  std::vector<std::pair<int, int>> Ranges(const char* text, int append, int existingRows) {
    int error = 0;
    COLLIST* rows = ParseRowList(text, 1, 1, &error, int16_t(sheet_));
    EXPECT_EQ(error, 0) << text;
    ColRowRangeList* list = MakeColRowRangeList(rows, append, existingRows);
    // The parsed items are deleted before the ranges are read, so the range list must not depend
    // on them.
    DeleteCOLLIST(rows);
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; list && i < list->count; ++i) {
      EXPECT_EQ(list->sheets[i], sheet_);
      ranges.emplace_back(list->firstRows[i], list->lastRows[i]);
    }
    FreeColRowRangeList(list);
    return ranges;
  }
};

TEST_F(RowRanges, RowItemsBecomeRanges) {
  using R = std::vector<std::pair<int, int>>;
  // END depends on both flags: row 12, the last row; 13 with append, the row after it; and -1 when
  // existingRows is 0. END..3 stays {12, 3}, as the ends of a range are not sorted.
  EXPECT_EQ(Ranges("5 8..10 END", 0, 1), (R{{5, 5}, {8, 10}, {12, 12}}));
  EXPECT_EQ(Ranges("5 8..10 END", 1, 1), (R{{5, 5}, {8, 10}, {13, 13}}));
  EXPECT_EQ(Ranges("5 8..10 END", 0, 0), (R{{5, 5}, {8, 10}, {-1, -1}}));
  EXPECT_EQ(Ranges("ALL", 0, 1), (R{{1, 12}}));
  EXPECT_EQ(Ranges("END..3", 0, 1), (R{{12, 3}}));
  EXPECT_EQ(Ranges("2..END end..end", 0, 1), (R{{2, 12}, {12, 12}}));
}

TEST_F(RowRanges, BadRowItemsAreReported) {
  // ALL is refused on both sides of a range, but with different numbers: 171 as the start and 53
  // as the end.
  for (const MessageCase& c : {MessageCase{"0", 171, "0"}, MessageCase{"x", 171, "x"},
                               MessageCase{"ALL..3", 171, "ALL"}, MessageCase{"3..ALL", 53, "ALL"}}) {
    MessageCapture messages;
    int error = 0;
    COLLIST* list = ParseRowList(c.text, 4, 2, &error, int16_t(sheet_));
    ASSERT_GE(messages.Count(), 1u) << c.text;
    EXPECT_EQ(messages.Messages()[0].number, c.number) << c.text;
    EXPECT_EQ(messages.Messages()[0].argument, c.argument) << c.text;
    EXPECT_EQ(error, 1);
    DeleteCOLLIST(list);
  }
}

TEST_F(RowRanges, AFailedItemGivesNoRangesAndALoneRangeStartIsOneRow) {
  struct Item {
    int16_t sheet;
    int8_t kind;
    int32_t number;
  };
  // Builds the items by hand, so that a test can give a range start without its end or a sheet of
  // -1. The allocation fault is armed around the conversion alone; building and deleting the items
  // do not use it up.
  auto make = [](std::initializer_list<Item> items, int existingRows, int failAt = 0) {
    COLLIST* list = NewCOLLIST(4);
    for (const Item& item : items)
      EXPECT_EQ(AddCOLLISTItem(list, item.sheet, nullptr, item.number, item.kind, std::to_string(item.number).c_str()), 0);
    UtlFailAllocationAt(failAt);
    ColRowRangeList* ranges = MakeColRowRangeList(list, 0, existingRows);
    UtlFailAllocationAt(0);
    DeleteCOLLIST(list);
    return ranges;
  };
  // Takes over the list and frees it; a null list gives no ranges.
  auto pairs = [](ColRowRangeList* list) {
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; list && i < list->count; ++i) ranges.emplace_back(list->firstRows[i], list->lastRows[i]);
    FreeColRowRangeList(list);
    return ranges;
  };
  using R = std::vector<std::pair<int, int>>;
  const int16_t s = int16_t(sheet_);
  MessageCapture messages;
  // The third item has no valid sheet, and the two good items before it are given up with it.
  EXPECT_EQ(make({{s, kItemNumber, 5}, {s, kItemNumber, 7}, {-1, kItemNumber, 3}}, 0), nullptr);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, -5);
  EXPECT_EQ(messages.Last().argument, "");
  // A range start followed by a plain number is not the range 3..7 but two single rows.
  EXPECT_EQ(pairs(make({{s, kItemNumberStart, 3}, {s, kItemNumber, 7}}, 0)), (R{{3, 3}, {7, 7}}));
  EXPECT_EQ(pairs(make({{s, kItemEndRangeStart, -1}, {s, kItemNumber, 7}}, 1)), (R{{12, 12}, {7, 7}}));
  EXPECT_EQ(pairs(make({{s, kItemNumberStart, 3}}, 0)), (R{{3, 3}}));

  // The tenth range needs the list to grow: no memory is no list.
  messages.Clear();
  std::initializer_list<Item> ten = {{s, kItemNumber, 1}, {s, kItemNumber, 2}, {s, kItemNumber, 3},
                                     {s, kItemNumber, 4}, {s, kItemNumber, 5}, {s, kItemNumber, 6},
                                     {s, kItemNumber, 7}, {s, kItemNumber, 8}, {s, kItemNumber, 9},
                                     {s, kItemNumber, 10}};
  EXPECT_EQ(make(ten, 1, 5), nullptr);
  ASSERT_GE(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 20046);
  EXPECT_EQ(pairs(make(ten, 1)).size(), 10u);
}

TEST_F(RowRanges, ListsGrowKeepingOneEntrySpare) {
  // A capacity of 0 is raised to 2, while 1 is taken as given.
  ColRowRangeList* list = NewColRowRangeList(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 2);
  FreeColRowRangeList(list);
  list = NewColRowRangeList(1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 1);
  // The range would fit into the single entry but leave none spare, so the list grows from 1 to
  // 10.
  EXPECT_EQ(AddColRowRange(list, 1, 3, 4), 1);
  EXPECT_EQ(list->capacity, 10);
  // Even a resize to 0 keeps one entry, and the stored range is dropped.
  EXPECT_EQ(ResizeColRowRangeList(list, 0), 1);
  EXPECT_EQ(list->capacity, 1);
  EXPECT_EQ(list->count, 0);
  FreeColRowRangeList(list);
  MessageCapture messages;
  EXPECT_EQ(MakeColRowRangeList(nullptr, 0, 1), nullptr);
  EXPECT_EQ(messages.Last().number, 228);
}

}  // namespace
