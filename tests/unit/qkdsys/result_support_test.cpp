// What the statistics writers ask of the data system: text rows edited in
// place, a column's display format set, and columns listed by reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

// Reads rows counted from 0, up to the column's length, into strings for one comparison.
std::vector<std::string> Texts(const COL* column) {
  std::vector<std::string> texts;
  for (int32_t row = 0; row < column->length; ++row) {
    texts.emplace_back(reinterpret_cast<const char*>(CellOf(column, row)));
    // Gives back the lock CellOf took, finding the block by the same division of rows per block.
    DsUnlockBlock(column, row / int32_t(DsGetMaxBlockBytes() / kDsTextCellSize));
  }
  return texts;
}

// Writes through block 0 alone, so the texts must all fit in one block, and each text with its
// terminator in one cell.
COL* TextColumn(const std::vector<std::string>& texts) {
  COL* column = DsNewColumn(int32_t(texts.size()), 'S');
  auto* cells = static_cast<char*>(DsLockBlock(column, 0));
  for (size_t i = 0; i < texts.size(); ++i) std::strcpy(cells + i * kDsTextCellSize, texts[i].c_str());
  DsUnlockBlock(column, 0);
  return column;
}

// Rows count from 1. A negative k deletes that many rows starting at row itself; a positive k
// inserts k copies of the text after row, so row 0 puts them at the top.
struct EditCase {
  int32_t row, k;
  const char* text;
  int result;
  std::vector<std::string> after;
};

TEST_F(DsTest, TextRowsAreDeletedAndInserted) {
  // In the three-row column, deleting 5 rows from row 2 stops at the end and leaves "a". Row 4 is
  // refused for both directions, and so is k = 0, each time with the rows unchanged.
  const std::vector<EditCase> cases = {
      {1, -1, "", 0, {"b", "c"}},
      {3, 1, "y", 0, {"a", "b", "c", "y"}},
      {0, 2, "z", 0, {"z", "z", "a", "b", "c"}},
      {2, -5, "", 0, {"a"}},
      {4, -1, "", kDsBadRow, {"a", "b", "c"}},
      {4, 1, "", kDsBadRow, {"a", "b", "c"}},
      {1, 0, "", kDsBadArgument, {"a", "b", "c"}},
  };
  for (const EditCase& c : cases) {
    COL* column = TextColumn({"a", "b", "c"});
    // Sharing the blocks forces the edit to make its own before it changes anything.
    COL* shared = DsCopyColumn(column);
    EXPECT_EQ(DsEditTextRows(column, c.row, c.k, c.text), c.result) << c.row << " " << c.k;
    EXPECT_EQ(Texts(column), c.after) << c.row << " " << c.k;
    // The copy that shared the blocks keeps its rows.
    EXPECT_EQ(Texts(shared), (std::vector<std::string>{"a", "b", "c"}));
    DsFreeColumn(&column);
    DsFreeColumn(&shared);
  }
  COL* floats = DsNewColumn(2, 'F');
  EXPECT_EQ(DsEditTextRows(floats, 1, -1, ""), kDsBadArgument);
  DsFreeColumn(&floats);
}

TEST_F(DsTest, ColumnFormatsKeepTheSettingsNotGiven) {
  int16_t sheet = NewSheet("S");
  int column = DsAppendColumn(sheet, 'S');
  // The -1 leaves the precision as it was, while the other three settings are replaced.
  ASSERT_EQ(DsSetColumnFormat(sheet, column, 25, 'R', 'C', -1), 0);
  DsDisplayFormat format{};
  ASSERT_EQ(DsGetColumnFormat(sheet, column, &format), 0);
  EXPECT_EQ(format.width, 25);
  EXPECT_EQ(format.justification, 'R');
  EXPECT_EQ(format.format, 'C');
  EXPECT_EQ(format.precision, 0);  // the text default
  // For width and justification 255 means keep, so the width is still 25 after this call.
  ASSERT_EQ(DsSetColumnFormat(sheet, column, 255, 255, 'D', 3), 0);
  ASSERT_EQ(DsGetColumnFormat(sheet, column, &format), 0);
  EXPECT_EQ(format.width, 25);
  EXPECT_EQ(format.format, 'D');
  EXPECT_EQ(format.precision, 3);
  EXPECT_EQ(DsSetColumnFormat(sheet, column + 1, 10, 'R', 'C', 1), kDsNoSuchColumn);
  EXPECT_EQ(DsSetColumnFormat(999, 1, 10, 'R', 'C', 1), kDsNoSuchSheet);
}

TEST_F(DsTest, ColumnListsFromReferences) {
  int16_t sheet = NewSheet("S");
  int a = DsAppendColumn(sheet, 'F');
  ASSERT_EQ(DsSetCellFloat(sheet, a, 1, 1.0f), 0);
  int empty = DsAppendColumn(sheet, 'F');
  ColumnRefList* refs = DsNewColumnRefList(2);
  DsAddColumnRef(refs, sheet, a);
  DsAddColumnRef(refs, sheet, empty);
  ColumnList* list = nullptr;
  ASSERT_EQ(DsColumnListFromRefs(refs, &list), 0);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(list->columns[0], DsGetColumn(sheet, a));
  // A column without values keeps its place in the list, but as null.
  EXPECT_EQ(list->columns[1], nullptr);
  EXPECT_EQ(list->columns[0]->useCount, 1);  // the list holds no use
  DsFreeColumnList(&list);
  // One reference to a sheet that does not exist fails the whole call, and no partial list is
  // handed out for the two good ones.
  DsAddColumnRef(refs, 999, 1);
  EXPECT_EQ(DsColumnListFromRefs(refs, &list), kDsNoSuchSheet);
  EXPECT_EQ(list, nullptr);
  DsFreeColumnRefList(refs);
}

}  // namespace
