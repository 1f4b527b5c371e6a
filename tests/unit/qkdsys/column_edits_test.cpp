// Appending a column's values and shifting cells from a row on: the rows
// that move, are dropped or take the fill, across blocks of eight floats or
// one text, and a column that is shared or short of memory.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

class ColumnEdits : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // This has to come before a test makes its first column, since the size cannot change while
    // one lives. With 32 bytes, ten floats take two blocks, rows 1 to 8 and rows 9 to 10, so the
    // shifts below cross a boundary.
    ASSERT_EQ(DsSetBlockBytes(32), 0);
  }
  // A float column 1, 2, ..., n.
  static COL* Counting(int32_t n) {
    COL* column = DsNewColumn(n, 'F');
    // The setters count rows from 1, while the readers BitsAt and TextAt used in Rows count from
    // 0.
    for (int32_t row = 1; row <= n; ++row) EXPECT_EQ(DsSetVectorFloat(column, row, float(row)), 0);
    return column;
  }
  static COL* Texts(const std::vector<std::string>& texts) {
    COL* column = DsNewColumn(int32_t(texts.size()), 'S');
    for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(DsSetVectorString(column, int32_t(k + 1), texts[k].c_str()), 0);
    return column;
  }
  // The cells as "%g", "M" for missing.
  static std::vector<std::string> Rows(const COL* column) {
    std::vector<std::string> rows;
    for (int32_t row = 0; row < column->length; ++row) {
      if (column->type == 'S') {
        rows.push_back(TextAt(column, row));
        continue;
      }
      uint32_t bits = BitsAt(column, row);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      char text[32];
      std::snprintf(text, sizeof text, "%g", double(value));
      // A missing cell is recognised by its exact bit pattern, not by comparing float values.
      rows.push_back(bits == kUtlMissingBits ? "M" : text);
    }
    return rows;
  }
};

using Expected = std::vector<std::string>;

// A shift applied to the values 1 to 10. The row counts from 1; a positive shift moves cells
// towards the end, a negative one towards the start, and cells left open take the fill.
struct ShiftCase {
  int32_t row;
  int32_t shift;
  Expected rows;
};

TEST_F(ColumnEdits, AShiftMovesTheCellsFromItsRowAndKeepsTheLength) {
  // With {7, 3} the value 7 lands in row 10, the values 8 to 10 fall off the end and rows 7 to 9
  // take the fill. With {3, -6} the values 3 to 8 are dropped, 9 and 10 land in rows 3 and 4, and
  // the rest is filled. INT_MIN is among the cases because its negation does not fit an int.
  const ShiftCase cases[] = {
      {2, 1, {"1", "M", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {2, -1, {"1", "3", "4", "5", "6", "7", "8", "9", "10", "M"}},
      {7, 3, {"1", "2", "3", "4", "5", "6", "M", "M", "M", "7"}},
      {3, -6, {"1", "2", "9", "10", "M", "M", "M", "M", "M", "M"}},
      {9, 5, {"1", "2", "3", "4", "5", "6", "7", "8", "M", "M"}},
      {1, -INT_MAX, {"M", "M", "M", "M", "M", "M", "M", "M", "M", "M"}},
      {4, INT_MIN, {"1", "2", "3", "M", "M", "M", "M", "M", "M", "M"}},
      {10, -1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "M"}},
      // Nothing to shift.
      {5, 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {0, 1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {11, -1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.shift);
    COL* column = Counting(10);
    // A shift of zero or a row outside the column also answers 0; it is not treated as an error.
    ASSERT_EQ(DsShiftCells(column, c.row, c.shift, UtlMissingValue()), 0);
    EXPECT_EQ(Rows(column), c.rows);
    DsFreeColumn(&column);
  }
}

TEST_F(ColumnEdits, AShiftedCopyLeavesItsOriginalAndTextsTakeTheirFillCut) {
  COL* original = Counting(10);
  COL* copy = DsCopyColumn(original);
  // Copies share their blocks, so the shift must give the copy blocks of its own before it writes.
  // Two rows take 0.5, and the values 9 and 10 drop off the copy only.
  ASSERT_EQ(DsShiftCells(copy, 2, 2, 0.5f), 0);
  EXPECT_EQ(Rows(copy), (Expected{"1", "0.5", "0.5", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(Rows(original), (Expected{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));

  COL* texts = Texts({"a", "b", "c", "d"});
  COL* shared = DsCopyColumn(texts);
  // A null fill text stands for an empty one.
  ASSERT_EQ(DsShiftTextCells(shared, 2, -1, nullptr), 0);
  EXPECT_EQ(Rows(shared), (Expected{"a", "c", "d", ""}));
  // The fill has 34 characters, of which 31 remain, because a text cell of 32 bytes also holds the
  // terminator. The other cells still read a, b, c, which shows that shifting the shared copy left
  // this column alone.
  ASSERT_EQ(DsShiftTextCells(texts, 1, 1, "0123456789012345678901234567890123"), 0);
  EXPECT_EQ(Rows(texts), (Expected{"0123456789012345678901234567890", "a", "b", "c"}));

  EXPECT_EQ(DsShiftCells(texts, 1, 1, 0.0f), kDsTypeMismatch);
  EXPECT_EQ(DsShiftTextCells(copy, 1, 1, "x"), kDsTypeMismatch);
  EXPECT_EQ(DsShiftCells(nullptr, 1, 1, 0.0f), kDsInternal);
  for (COL* column : {original, copy, texts, shared}) DsFreeColumn(&column);
}

TEST_F(ColumnEdits, AShiftShortOfMemoryLeavesTheColumnAsItWas) {
  COL* original = Counting(20);
  COL* copy = DsCopyColumn(original);
  // The copy's own block table, then its blocks: each may be refused.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // Refuses the k-th allocation from here on, and 0 switches that off again. The same copy
    // serves all three rounds, so each refused shift has to leave it readable and equal to the
    // original.
    UtlFailAllocationAt(k);
    EXPECT_EQ(DsShiftCells(copy, 2, 1, 0.0f), kDsOutOfMemory);
    UtlFailAllocationAt(0);
    EXPECT_EQ(Rows(copy), Rows(original));
  }
  DsFreeColumn(&original);
  DsFreeColumn(&copy);
}

TEST_F(ColumnEdits, ConcatenatingAppendsTheValuesAlsoOfTheColumnItself) {
  COL* a = Counting(5);
  COL* b = Counting(7);
  ASSERT_EQ(DsConcatColumns(a, b), 0);
  EXPECT_EQ(Rows(a), (Expected{"1", "2", "3", "4", "5", "1", "2", "3", "4", "5", "6", "7"}));
  // The source is the very column that grows. Its length before the call decides how much is
  // added: 7 values become 14 and the appended ones are not read again.
  ASSERT_EQ(DsConcatColumns(b, b), 0);
  EXPECT_EQ(Rows(b), (Expected{"1", "2", "3", "4", "5", "6", "7", "1", "2", "3", "4", "5", "6", "7"}));
  COL* texts = Texts({"x"});
  EXPECT_EQ(DsConcatColumns(a, texts), kDsTypeMismatch);
  EXPECT_EQ(DsConcatColumns(nullptr, a), kDsInternal);
  // Still 5 + 7 rows, so the two refused calls appended nothing.
  EXPECT_EQ(a->length, 12);
  for (COL* column : {a, b, texts}) DsFreeColumn(&column);
}

}  // namespace
