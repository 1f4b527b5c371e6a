/*
 * Checks what an import needs from the data system: cutting trailing missing rows, writing the
 * missing value, default formats per type, and a sheet's columns listed by place. The trim tests
 * use small blocks and columns that share values with a copy, so that both the block edges and the
 * unsharing are exercised. The other tests run on the plain fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

// Turns a column into strings so that one comparison covers its length and its values. A missing
// float becomes "M"; other floats are cut to int, so a test should use whole numbers.
std::vector<std::string> Cells(const COL* column) {
  std::vector<std::string> cells;
  for (int32_t row = 0; row < column->length; ++row) {
    if (column->type == 'S') {
      cells.push_back(TextAt(column, row));
      continue;
    }
    uint32_t bits = BitsAt(column, row);
    cells.push_back(bits == kUtlMissingBits ? "M" : std::to_string(int(UtlFloatFromBits(bits))));
  }
  return cells;
}

// Two blocks of 8 floats or one of text cells per 32 bytes: trims cross blocks.
class ImportSupport : public DsTest {
 protected:
  // The block size is set before anything else because it can change only while no column is
  // alive; the base TearDown puts the default back.
  void SetUp() override {
    ASSERT_EQ(DsSetBlockBytes(32), 0);
    DsTest::SetUp();
  }
};

// Only the trailing run goes: the rows of a sheet's columns stay together.
TEST_F(ImportSupport, TrimMissingsDropsTheTrailingRunAcrossBlocks) {
  COL* floats = DsNewVector(20, 'F');
  ASSERT_NE(floats, nullptr);
  // PutBits counts rows from 0. Rows 7 and 8 lie on either side of a block edge, and rows 9 to 19
  // stay missing through the second and third blocks, so the trim must leave 9 rows.
  for (int32_t row : {0, 3, 7, 8}) PutBits(floats, row, UtlFloatBits(float(row)));
  COL* copy = DsCopyColumn(floats);
  ASSERT_EQ(DsTrimMissings(floats), 0);
  EXPECT_EQ(Cells(floats), (std::vector<std::string>{"0", "M", "M", "3", "M", "M", "M", "7", "8"}));
  // A copy that shared the values keeps them.
  EXPECT_EQ(copy->length, 20);
  EXPECT_EQ(BitsAt(copy, 1), kUtlMissingBits);
  DsFreeColumn(&copy);

  int16_t sheet = NewSheet("T");
  ASSERT_EQ(DsAppendColumn(sheet, 'S'), 1);
  // Rows count from 1 here. An empty text counts as missing, so rows 3 to 6 go, while row 1, never
  // written, stays because row 2 holds a value.
  for (int32_t row : {2, 3, 6})
    ASSERT_EQ(DsSetCellString(sheet, 1, row, row == 2 ? "2" : ""), 0);
  ASSERT_EQ(DsTrimMissings(DsGetColumn(sheet, 1)), 0);
  EXPECT_EQ(Cells(DsGetColumn(sheet, 1)), (std::vector<std::string>{"", "2"}));

  COL* missing = DsNewVector(9, 'F');
  // With no value at all the column shrinks to length 0 but still exists and has to be freed.
  ASSERT_EQ(DsTrimMissings(missing), 0);
  EXPECT_EQ(missing->length, 0);
  DsFreeColumn(&floats);
  DsFreeColumn(&missing);
  EXPECT_EQ(DsTrimMissings(nullptr), kDsInternal);
}

TEST_F(ImportSupport, ATrimThatCannotUnshareChangesNothing) {
  COL* floats = DsNewVector(20, 'F');
  PutBits(floats, 12, UtlFloatBits(5));
  COL* copy = DsCopyColumn(floats);
  // The copy shares the blocks, so trimming needs memory of its own first; when that fails, length
  // and values must be as before.
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsTrimMissings(floats), kDsOutOfMemory);
  EXPECT_EQ(floats->length, 20);
  EXPECT_EQ(BitsAt(floats, 12), UtlFloatBits(5));
  DsFreeColumn(&copy);
  DsFreeColumn(&floats);
}

TEST_F(DsTest, FormatValueWritesTheMissingValueAsAPeriod) {
  struct Case {
    uint32_t bits;
    int precision;
    char type;
    int code;
    const char* text;
  };
  // Missing is settled before the type is checked: 'E' gives "." for it but is refused for 1.5.
  // The auto bits are refused even with a good type. At precision 0, -0.125 rounds to zero and
  // keeps its sign.
  const Case cases[] = {
      {kUtlMissingBits, 2, 'D', 0, "."},   {kUtlMissingBits, 0, 'E', 0, "."},
      {UtlFloatBits(1.5f), 2, 'D', 0, "1.50"}, {UtlFloatBits(-0.125f), 0, 'D', 0, "-0"},
      {UtlFloatBits(3e38f), 2, 'D', kDsBadArgument, ""},  // wider than the 32 bytes
      {UtlFloatBits(1.5f), 2, 'E', kDsBadArgument, ""},   {kUtlAutoBits, 2, 'D', kDsBadArgument, ""},
  };
  for (const Case& c : cases) {
    char text[32] = "?";
    EXPECT_EQ(DsFormatValue(UtlFloatFromBits(c.bits), c.precision, c.type, text, sizeof text), c.code) << c.bits;
    EXPECT_STREQ(text, c.text) << c.bits;
  }
}

TEST_F(DsTest, DefaultFormatsKeepTheirTypeAndShareTheColumnCount) {
  DsDisplayFormat floats{};
  DsDisplayFormat texts{};
  int16_t count = 0;
  ASSERT_EQ(DsGetDefaultFormat('F', &floats, &count), 0);
  ASSERT_EQ(DsGetDefaultFormat('S', &texts, nullptr), 0);
  EXPECT_EQ(std::string({floats.justification, floats.format}), "RD");
  EXPECT_EQ(floats.width, 12);
  EXPECT_EQ(floats.precision, 2);
  EXPECT_EQ(std::string({texts.justification, texts.format}), "LC");
  EXPECT_EQ(texts.width, 12);
  EXPECT_EQ(texts.precision, 0);
  EXPECT_EQ(count, 10);

  DsDisplayFormat wide = texts;
  wide.width = 20;
  // Only the text width changes, but the column count of 4 is then read back through 'F' as well.
  ASSERT_EQ(DsSetDefaultFormat(wide, 4), 0);
  DsDisplayFormat now{};
  DsGetDefaultFormat('F', &now, &count);
  EXPECT_EQ(now.width, 12);
  EXPECT_EQ(count, 4);
  DsGetDefaultFormat('S', &now, nullptr);
  EXPECT_EQ(now.width, 20);
  DsDisplayFormat bad = texts;
  bad.type = 'X';
  EXPECT_EQ(DsSetDefaultFormat(bad, 4), kDsBadType);
  // Puts back width 12 and count 10, which other checks of the defaults expect.
  ASSERT_EQ(DsSetDefaultFormat(texts, 10), 0);
  ASSERT_EQ(DsSetDefaultFormat(floats, 10), 0);
}

TEST_F(DsTest, ASheetsColumnListFollowsItsPlaces) {
  int16_t sheet = NewSheet("L");
  ASSERT_EQ(DsAppendColumn(sheet, 'F'), 1);
  // Creating column 3 directly leaves place 2 without a column, so the list has three entries with
  // a null in the middle.
  ASSERT_EQ(DsCreateColumn(sheet, 3, 'S'), 0);
  ColumnList* list = DsGetSheetColumnList(sheet);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->columns[0], DsGetColumn(sheet, 1));
  EXPECT_EQ(list->columns[1], nullptr);
  EXPECT_EQ(list->columns[2], DsGetColumn(sheet, 3));
  DsFreeColumnList(&list);
  EXPECT_EQ(DsGetSheetColumnList(999), nullptr);

  // With 0 as the last argument the count comes from the text: five characters, of which the star
  // does not count.
  EXPECT_EQ(DsCountImportColumns(sheet, "FS*SF", 0), 4);
  EXPECT_EQ(DsCountImportColumns(sheet, "", 0), 0);
  // A count above 0 replaces the one from the text; 32768, one more than an int16_t holds, and
  // negative counts give 0.
  EXPECT_EQ(DsCountImportColumns(sheet, "F", 7), 7);
  EXPECT_EQ(DsCountImportColumns(sheet, "F", 32768), 0);
  EXPECT_EQ(DsCountImportColumns(sheet, "F", -2), 0);
}

}  // namespace
