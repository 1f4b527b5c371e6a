/*
 * Checks access to a sheet by sheet, column and row number: reading cells, counting rows, display
 * formats, inserting places, appending empty rows and descriptions. Each test makes its own sheet
 * on the shared fixture, whose header also brings in the GoogleTest macros. Most tests do the
 * normal work first and then ask for a wrong row, column, type or sheet, expecting the matching
 * error code.
 */
#include <string>

#include "dsys_fixture.h"

namespace {

TEST_F(DsTest, CellsByRowAcrossBlocks) {
  // 64 bytes hold 16 floats or 2 texts, so rows 16 and 17 below lie on either side of a float
  // block's border.
  ASSERT_EQ(DsSetBlockBytes(64), 0);
  int16_t sheet = NewSheet("S");
  int numbers = DsAppendColumn(sheet, 'F');
  int texts = DsAppendColumn(sheet, 'S');
  for (int row = 1; row <= 40; ++row) {
    DsSetCellFloat(sheet, numbers, row, float(row));
    DsSetCellString(sheet, texts, row, std::to_string(row).c_str());
  }
  float value = 0;
  char text[kDsTextCellSize] = {};
  // Taken before the reads and compared after them: reads that work and reads that fail must both
  // give back their locks.
  const int64_t locks = DsLockedBlockCount();
  struct Case {
    int32_t row;
    float value;
    const char* text;
  } cases[] = {{1, 1, "1"}, {16, 16, "16"}, {17, 17, "17"}, {40, 40, "40"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DsGetFloatValue(sheet, numbers, c.row, &value), 0);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(DsGetTextValue(sheet, texts, c.row, text), 0);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(DsGetFloatValue(sheet, numbers, 41, &value), kDsBadRow);
  EXPECT_EQ(DsGetFloatValue(sheet, numbers, 0, &value), kDsBadRow);
  EXPECT_EQ(DsGetFloatValue(sheet, texts, 1, &value), kDsTypeMismatch);
  EXPECT_EQ(DsGetTextValue(sheet, 9, 1, text), kDsNoSuchColumn);
  EXPECT_EQ(DsGetFloatValue(999, 1, 1, &value), kDsNoSuchSheet);
  EXPECT_EQ(DsLockedBlockCount(), locks);
}

TEST_F(DsTest, RowCountsAndReferenceChecks) {
  int16_t sheet = NewSheet("S");
  EXPECT_EQ(DsGetSheetRowCount(sheet), 0);
  EXPECT_EQ(DsGetSheetCommonRows(sheet), 0);
  int a = DsAppendColumn(sheet, 'F');
  int b = DsAppendColumn(sheet, 'F');
  // Writing row 7 of a column without values makes it 7 rows long, so the two columns have 7 and 3
  // rows.
  DsSetCellFloat(sheet, a, 7, 1);
  DsSetCellFloat(sheet, b, 3, 1);
  EXPECT_EQ(DsGetSheetRowCount(sheet), 7);
  EXPECT_EQ(DsGetSheetCommonRows(sheet), 3);
  DsAppendColumn(sheet, 'S');  // no values yet
  // The common rows are those of the shortest column, and one without values counts as 0. The
  // sheet's row count follows the longest.
  EXPECT_EQ(DsGetSheetCommonRows(sheet), 0);
  EXPECT_EQ(DsGetSheetRowCount(999), kDsNoSuchSheet);

  ColumnRefList* refs = DsNewColumnRefList(2);
  EXPECT_EQ(DsCheckColumnRefs(refs), 0);
  DsAddColumnRef(refs, sheet, a);
  DsAddColumnRef(refs, sheet, b);
  // The result is 1 when the listed columns exist, 0 for an empty or null list, and an error code
  // as soon as one reference is bad.
  EXPECT_EQ(DsCheckColumnRefs(refs), 1);
  DsAddColumnRef(refs, sheet, 9);
  EXPECT_EQ(DsCheckColumnRefs(refs), kDsNoSuchColumn);
  DsFreeColumnRefList(refs);
  EXPECT_EQ(DsCheckColumnRefs(nullptr), 0);
}

TEST_F(DsTest, NewColumnsTakeTheirSheetsDefaultFormat) {
  int16_t sheet = NewSheet("S");
  DsDisplayFormat format{};
  ASSERT_EQ(DsGetSheetDefaultFormat(sheet, &format), 0);
  EXPECT_EQ(std::string({format.justification, format.format}), "RD");
  EXPECT_EQ(format.width, 12);
  // Defaults are kept by type: this one changes texts to width 20 and centred, while a new float
  // column still gets width 12. Braces refuse a narrowing conversion, hence the cast to char.
  ASSERT_EQ(DsSetSheetDefaultFormat(sheet, {'S', 'C', 20, static_cast<char>(kDsKeepSetting), kDsKeepSetting}), 0);
  int texts = DsAppendColumn(sheet, 'S');
  int numbers = DsAppendColumn(sheet, 'F');
  ASSERT_EQ(DsGetColumnFormat(sheet, texts, &format), 0);
  EXPECT_EQ(std::string({format.type, format.justification, format.format}), "SCC");
  EXPECT_EQ(format.width, 20);
  EXPECT_EQ(format.precision, 0);
  ASSERT_EQ(DsGetColumnFormat(sheet, numbers, &format), 0);
  EXPECT_EQ(format.width, 12);
  // A column keeps its format when the default changes later, and 255
  // leaves each setting alone.
  DsSetSheetDefaultFormat(sheet, {'S', 'R', 5, 'C', 0});
  // The arguments run width, justification, format, precision; here only the justification and
  // precision change.
  ASSERT_EQ(DsSetColumnFormat(sheet, texts, kDsKeepSetting, 'L', kDsKeepSetting, 3), 0);
  ASSERT_EQ(DsGetColumnFormat(sheet, texts, &format), 0);
  EXPECT_EQ(std::string({format.justification, format.format}), "LC");
  EXPECT_EQ(format.width, 20);
  EXPECT_EQ(format.precision, 3);
  // An empty column that changes type takes the new type's default.
  ASSERT_EQ(DsCreateColumn(sheet, numbers, 'S'), 0);
  ASSERT_EQ(DsGetColumnFormat(sheet, numbers, &format), 0);
  EXPECT_EQ(format.width, 5);
  EXPECT_EQ(DsSetColumnFormat(sheet, 9, 4, 'L', 'D', 1), kDsNoSuchColumn);
  EXPECT_EQ(DsSetSheetDefaultFormat(999, format), kDsNoSuchSheet);
}

TEST_F(DsTest, InsertedPlacesMoveTheColumnsAfterThem) {
  int16_t sheet = NewSheet("S");
  for (const char* name : {"a", "b", "c"}) DsSetColumnName(sheet, DsAppendColumn(sheet, 'F'), name);
  // The places a, b, c become a, empty, b, c, so b is found at 3 and c at 4.
  ASSERT_EQ(DsInsertEmptyColumn(sheet, 2), 0);
  EXPECT_EQ(DsGetColumnCount(sheet), 4);
  EXPECT_FALSE(DsColumnExists(sheet, 2));
  EXPECT_EQ(DsFindColumnByName(sheet, "b"), 3);
  EXPECT_EQ(DsFindColumnByName(sheet, "c"), 4);
  // Past the last column the sheet is lengthened: from 4 places to 7.
  ASSERT_EQ(DsInsertEmptyColumn(sheet, 7), 0);
  EXPECT_EQ(DsGetColumnCount(sheet), 7);
  EXPECT_EQ(DsInsertEmptyColumn(sheet, 0), kDsBadColumnNumber);
  EXPECT_EQ(DsInsertEmptyColumn(999, 1), kDsNoSuchSheet);
  // 32767 is the most places a sheet takes, so pushing the columns along by one is refused.
  ASSERT_EQ(DsSetColumnCount(sheet, 32767), 0);
  EXPECT_EQ(DsInsertEmptyColumn(sheet, 1), kDsTooManyColumns);
}

TEST_F(DsTest, AppendedEmptyRowsLeaveOtherHoldersAlone) {
  int16_t sheet = NewSheet("S");
  int numbers = DsAppendColumn(sheet, 'F');
  int texts = DsAppendColumn(sheet, 'S');
  DsSetCellFloat(sheet, numbers, 2, 5);
  DsSetCellString(sheet, texts, 1, "x");
  // A second holder of the values, which must still see 2 rows after the sheet's column grows to
  // 5.
  COL* held = DsCopyColumn(DsGetColumn(sheet, numbers));
  ASSERT_EQ(DsAppendMissing(sheet, numbers, 3), 0);
  ASSERT_EQ(DsAppendEmptyTexts(sheet, texts, 2), 0);
  EXPECT_EQ(DsGetColumnLength(sheet, numbers), 5);
  EXPECT_EQ(held->length, 2);
  EXPECT_EQ(BitsAt(DsGetColumn(sheet, numbers), 4), kUtlMissingBits);
  // Filled beforehand, so that a read which writes nothing cannot pass for an empty text.
  char text[kDsTextCellSize] = "junk";
  EXPECT_EQ(DsGetTextValue(sheet, texts, 3, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(DsAppendMissing(sheet, texts, 1), kDsTypeMismatch);
  EXPECT_EQ(DsAppendEmptyTexts(sheet, 9, 1), kDsNoSuchColumn);
  EXPECT_EQ(DsAppendMissing(sheet, numbers, -1), kDsBadArgument);
  int empty = DsAppendColumn(sheet, 'F');
  ASSERT_EQ(DsAppendMissing(sheet, empty, 2), 0);
  EXPECT_EQ(DsGetColumnLength(sheet, empty), 2);
  UtlFailNextAllocations(1);
  // The row count is large so that the append has to allocate; after the failure the column must
  // still have 5 rows.
  EXPECT_EQ(DsAppendMissing(sheet, numbers, 100000), kDsOutOfMemory);
  UtlFailNextAllocations(0);
  EXPECT_EQ(DsGetColumnLength(sheet, numbers), 5);
  DsReleaseObject(&held);
}

TEST_F(DsTest, DescriptionsAreKeptCut) {
  int16_t sheet = NewSheet("S");
  int column = DsAppendColumn(sheet, 'F');
  ASSERT_EQ(DsSetColumnDescription(sheet, column, "units: m/s"), 0);
  char text[kDsDescriptionSize] = {};
  ASSERT_EQ(DsGetColumnDescription(sheet, column, text, sizeof text), 0);
  EXPECT_STREQ(text, "units: m/s");
  // In UTF-8 the last character takes two bytes, 64 in all. Keeping just its first byte would
  // leave broken text, so 62 letters remain.
  std::string longText(62, 'a');
  longText += "é";  // the character at the cut goes whole
  ASSERT_EQ(DsSetColumnDescription(sheet, column, longText.c_str()), 0);
  DsGetColumnDescription(sheet, column, text, sizeof text);
  EXPECT_EQ(std::string(text), std::string(62, 'a'));
  EXPECT_EQ(DsSetColumnDescription(sheet, 5, "x"), kDsNoSuchColumn);
}

}  // namespace
