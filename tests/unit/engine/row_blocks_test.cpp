/*
 * Exercises the copying of rows between columns and flat buffers of 32-bit words, and of arrays
 * into and out of sheet columns. The k-th row copied, counted from 0, sits at word base + k *
 * stride, so several columns can interleave in one buffer; CopyCOLRowsStrided moves one column,
 * and the block readers and writers move a list of them. Row numbers are passed by address and
 * come back moved past the copied rows, so a call that is to start from the same rows needs them
 * set again. Injected faults and the message list show which failures are reported, and how often.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/row_blocks.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "small_blocks.h"

namespace {

// The word a copy must leave for a missing value. kUntouched fills the buffers beforehand, so a
// word that still holds it was not written; no expected value has that bit pattern.
constexpr uint32_t M = kUtlMissingBits;
constexpr uint32_t kUntouched = 0xABABABABu;

using Words = std::vector<uint32_t>;

uint32_t Bits(float value) { return UtlFloatBits(value); }

Words Floats(std::initializer_list<float> values) { return BitsOf(values); }

// Both ends belong to the result: Counting(3, 5) gives the bits of 3, 4 and 5.
Words Counting(int from, int to) {
  Words words;
  for (int k = from; k <= to; ++k) words.push_back(Bits(float(k)));
  return words;
}

Words Join(Words head, const Words& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A new float column 1..n.
COL* CountingColumn(int32_t n) {
  // Each value equals its row number counted from 1, so a wrong row in a buffer can be read off
  // the value.
  std::vector<float> values;
  for (int32_t k = 1; k <= n; ++k) values.push_back(float(k));
  return FloatColumn(values);
}

std::vector<std::string> TextsOf(const COL* column) {
  std::vector<std::string> texts;
  // Cells lie 32 bytes apart. strnlen stops at the cell's end, so a cell without a terminator
  // comes out as 32 characters and fails a comparison with 31 instead of running into the next
  // cell.
  for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
    const auto* cells = static_cast<const char*>(DsLockBlockForReading(column, b));
    for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) texts.emplace_back(cells + 32 * k, strnlen(cells + 32 * k, 32));
  }
  return texts;
}

using RowBlocks = SmallBlocks;

// The After fields are what the call leaves in count, first and last. An ascending copy leaves
// first one above the last row copied; a descending one leaves it one below the lowest row, and
// last at the highest. Rows 10 down to 3 with a count of 3 copy 10, 9 and 8 and leave first 7 and
// last 10.
struct StridedCase {
  const char* name;
  int32_t length;  // of the column 1..length
  int32_t first, last, count;
  int result;
  int32_t countAfter, firstAfter, lastAfter;
  Words buffer;  // the words from 0 on; the rest stay untouched
};

TEST_F(RowBlocks, ReadingCopiesAtMostTheCountAndFillsWhatTheRangeLacks) {
  const StridedCase cases[] = {
      {"cut at the end", 5, 3, 10, 8, 0, 3, 6, 5, Join(Counting(3, 5), {M, M, M, M, M})},
      {"past the end", 5, 7, 9, 8, 0, 8, 5, 5, {}},
      {"longer than the count", 100, 1, 100, 10, 0, 10, 11, 10, Counting(1, 10)},
      {"across blocks", 30, 6, 20, 15, 0, 15, 21, 20, Counting(6, 20)},
      {"descending", 12, 5, 2, 4, 0, 4, 1, 5, Floats({5, 4, 3, 2})},
      {"descending, longer", 12, 10, 3, 3, 0, 3, 7, 10, Floats({10, 9, 8})},
      {"descending, shorter", 12, 4, 2, 5, 0, 3, 1, 4, Join(Floats({4, 3, 2}), {M, M})},
      {"descending across blocks", 30, 20, 6, 15, 0, 15, 5, 20, Floats({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6})},
      {"first row 0", 12, 0, 3, 3, 75, 3, 0, 3, {}},
      {"last row 0", 12, 2, 0, 3, 75, 3, 2, 0, {}},
      {"count below 0", 12, 2, 3, -1, 75, -1, 2, 3, {}},
  };
  for (const StridedCase& c : cases) {
    COL* column = CountingColumn(c.length);
    // Twenty words exceed the largest count of 15, so a copy that runs too far overwrites filler
    // and shows.
    Words buffer(20, kUntouched);
    int32_t count = c.count, first = c.first, last = c.last;
    EXPECT_EQ(CopyCOLRowsStrided(buffer.data(), column, 0, 1, &count, &first, &last, kCopyFromColumn), c.result)
        << c.name;
    EXPECT_EQ(count, c.countAfter) << c.name;
    EXPECT_EQ(first, c.firstAfter) << c.name;
    EXPECT_EQ(last, c.lastAfter) << c.name;
    Words expected = c.buffer;
    expected.resize(20, kUntouched);
    EXPECT_EQ(buffer, expected) << c.name;
    DsFreeColumn(&column);
  }
  // A null column is answered like the bad ranges above: 75 is only returned and no message is
  // added, which leaves the reporting to the caller.
  int32_t count = 1, first = 1, last = 1;
  uint32_t word = 0;
  EXPECT_EQ(CopyCOLRowsStrided(&word, nullptr, 0, 1, &count, &first, &last, kCopyFromColumn), 75);
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(RowBlocks, WritingPutsTheBufferInTheRowsFromTheLowestUp) {
  COL* column = CountingColumn(12);
  // Stride 2 from base 0 uses words 0, 2 and 4. With first 4 and last 2 the rows descend, so 40
  // goes to row 4, 30 to row 3 and 20 to row 2. The zeros between belong to no row of this column.
  Words buffer = {Bits(40), 0, Bits(30), 0, Bits(20)};
  int32_t count = 3, first = 4, last = 2;
  EXPECT_EQ(CopyCOLRowsStrided(buffer.data(), column, 0, 2, &count, &first, &last, kCopyToColumn), 0);
  EXPECT_EQ(BitsOf(column), Join(Floats({1, 20, 30, 40}), Counting(5, 12)));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 4);
  // Ascending, from a base, across a block boundary; a short range writes no more.
  buffer = {0, Bits(-7), Bits(-8), Bits(-9), Bits(-10)};
  // Words 1 to 3 go to rows 7, 8 and 9, the last of which opens the second block of eight. The
  // range has three rows for a count of 4, so -10 is not written and count comes back as 3.
  count = 4, first = 7, last = 9;
  EXPECT_EQ(CopyCOLRowsStrided(buffer.data(), column, 1, 1, &count, &first, &last, kCopyToColumn), 0);
  EXPECT_EQ(BitsOf(column), Join(Floats({1, 20, 30, 40, 5, 6, -7, -8, -9}), Counting(10, 12)));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(first, 10);
  DsFreeColumn(&column);
}

TEST_F(RowBlocks, TextsTakeEightWordsAndAreCutAt31Bytes) {
  COL* texts = DsNewColumn(3, 'S');
  // Three slots of stride 9: word 0 of each is another column's.
  Words buffer(27, 0);
  // These letters fill the cell and leave no room for a terminator, so one is lost. In the
  // accented text a plain cut at 31 bytes would keep half of the last character; the whole
  // character goes and 30 bytes remain.
  const std::string letters(32, 'x');
  const std::string accented = std::string(30, 'a') + "\xC3\xA9";  // 32 bytes, the last character two
  std::memcpy(&buffer[1], letters.data(), 32);
  std::memcpy(&buffer[10], accented.data(), 32);
  std::memcpy(&buffer[19], "short", 6);
  int32_t count = 3, first = 1, last = 3;
  EXPECT_EQ(CopyCOLRowsStrided(buffer.data(), texts, 1, 9, &count, &first, &last, kCopyToColumn), 0);
  EXPECT_EQ(TextsOf(texts), (std::vector<std::string>{std::string(31, 'x'), std::string(30, 'a'), "short"}));

  // Five slots of nine words for three texts. Slots four and five, words 28 to 35 and 37 to 44,
  // get empty texts where a float column would get missing values; the checks look at the first
  // word of one and the last word of the other.
  Words back(27 + 18, kUntouched);
  count = 5, first = 1, last = 3;
  EXPECT_EQ(CopyCOLRowsStrided(back.data(), texts, 1, 9, &count, &first, &last, kCopyFromColumn), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&back[1])), std::string(31, 'x'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&back[19])), "short");
  EXPECT_EQ(back[0], kUntouched);
  EXPECT_EQ(back[27 + 1], 0u) << "an empty text after the range";
  EXPECT_EQ(back[36 + 8], 0u);
  DsFreeColumn(&texts);
}

TEST_F(RowBlocks, ABlockThatCannotBeLockedIsReportedOnce) {
  COL* column = CountingColumn(20);
  Words buffer(20, kUntouched);
  int32_t count = 20, first = 1, last = 20;
  // One lock passes and the next fails, so the copy stops at the second of three blocks. Unlike a
  // bad argument, this returns -1 and the copy itself adds the message.
  DsFailAfter(DsFault::kLockBlock, 1);
  EXPECT_EQ(CopyCOLRowsStrided(buffer.data(), column, 0, 1, &count, &first, &last, kCopyFromColumn), -1);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  EXPECT_EQ(messages_.Last().argument, "data corrupted");
  EXPECT_EQ(messages_.Last().line, context_->line);
  DsFreeColumn(&column);
}

// Two 10-row columns 1..10, and the words 1..8 for bases 0 and 1 with
// stride 2.
class BlockWrites : public RowBlocks {
 protected:
  void SetUp() override {
    RowBlocks::SetUp();
    a_ = CountingColumn(10);
    b_ = CountingColumn(10);
    list_ = DsNewColumnList(2);
    DsAppendToColumnList(list_, a_);
    DsAppendToColumnList(list_, b_);
    // Row k of this buffer, from 0, is words 2k and 2k + 1: a_ is given 1, 3, 5, 7 and b_ is given
    // 2, 4, 6, 8.
    buffer_ = Counting(1, 8);
  }
  void TearDown() override {
    // The list does not own its columns, so they are freed one by one after it.
    DsFreeColumnList(&list_);
    DsFreeColumn(&a_);
    DsFreeColumn(&b_);
    RowBlocks::TearDown();
  }
  COL* a_ = nullptr;
  COL* b_ = nullptr;
  ColumnList* list_ = nullptr;
  Words buffer_;
  const int32_t bases_[2] = {0, 1};
};

TEST_F(BlockWrites, EveryColumnTakesItsOwnWordsWithOneCount) {
  // Rows 9 to 12 of ten-row columns have room for two of the buffer's four rows, so 5 to 8 are
  // dropped. first returns as 11, the row a next write would start from.
  int32_t first = 9, last = 12;
  EXPECT_EQ(WriteBlockToCOLs(buffer_.data(), list_, bases_, 2, 4, &first, &last), 0);
  EXPECT_EQ(BitsOf(a_), Join(Counting(1, 8), Floats({1, 3})));
  EXPECT_EQ(BitsOf(b_), Join(Counting(1, 8), Floats({2, 4})));
  EXPECT_EQ(first, 11);
  EXPECT_EQ(last, 10);
}

TEST_F(BlockWrites, TheGrowingFormLengthensTheColumnsFirst) {
  // The same call as for the plain form, but row 12 exists by the time of the copy, so all four
  // buffer rows are kept.
  int32_t first = 9, last = 12;
  EXPECT_EQ(WriteBlockToCOLsGrowing(buffer_.data(), list_, bases_, 2, 4, &first, &last), 0);
  EXPECT_EQ(BitsOf(a_), Join(Counting(1, 8), Floats({1, 3, 5, 7})));
  EXPECT_EQ(BitsOf(b_), Join(Counting(1, 8), Floats({2, 4, 6, 8})));
  EXPECT_EQ(first, 13);
  EXPECT_EQ(last, 12);
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(BlockWrites, ReadingGivesEachColumnTheCallersRange) {
  Words buffer(10, kUntouched);
  // A copy moves the row numbers it is given, so each column has to start from the caller's again;
  // if b_ went on from what a_ left, it would begin at row 11. Rows 11 and 12 do not exist and
  // give one missing word per column each.
  int32_t count = 5, first = 8, last = 12;
  EXPECT_EQ(ReadBlockFromCOLs(buffer.data(), list_, bases_, 2, &count, &first, &last), 0);
  EXPECT_EQ(buffer, Join(Floats({8, 8, 9, 9, 10, 10}), {M, M, M, M}));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(last, 10);
}

TEST_F(BlockWrites, AFailingColumnEndsTheWorkWithTheColumnsBeforeItWritten) {
  // Nothing is rolled back: a_ keeps its new rows 1 and 2 although b_ fails, and the caller cannot
  // tell this from first and last.
  int32_t first = 1, last = 2;
  DsFailAfter(DsFault::kLockBlock, 1);  // b's block
  EXPECT_EQ(WriteBlockToCOLs(buffer_.data(), list_, bases_, 2, 2, &first, &last), -1);
  EXPECT_EQ(BitsOf(a_), Join(Floats({1, 3}), Counting(3, 10)));
  EXPECT_EQ(BitsOf(b_), Counting(1, 10));
  EXPECT_EQ(first, 1) << "the caller's rows stay as they were";
  // Reported by the copy and by the block writer.
  ASSERT_EQ(messages_.Count(), 2u);
  for (const UtlMessage& message : messages_.Messages()) EXPECT_EQ(message.argument, "data corrupted");
  messages_.Clear();
  UtlResetRunStop();
  // A row below 1 is reported by the block writer alone.
  first = 0;
  // The strided copy answers row 0 with 75 and no message, hence one message here against two
  // above.
  EXPECT_EQ(WriteBlockToCOLs(buffer_.data(), list_, bases_, 2, 2, &first, &last), -1);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
}

// A buffer of whole rows (bases 0, 1, ..., stride the column count) is copied
// across the columns at once: it must give what copying column by column gives.
TEST_F(RowBlocks, WholeRowsGiveWhatColumnByColumnGives) {
  struct Case {
    int32_t first, last, count;
  };
  // With 19 rows in blocks of eight, these are a count beyond the range, the whole column, exactly
  // the second block, a descending range over two blocks, rows past the end, and a single row.
  const Case cases[] = {{3, 17, 20}, {1, 19, 19}, {9, 16, 8}, {12, 4, 9}, {25, 30, 4}, {5, 5, 1}};
  for (int32_t m : {2, 3, 4, 5}) {
    std::vector<COL*> columns;
    ColumnList* list = DsNewColumnList(m);
    for (int32_t c = 0; c < m; ++c) {
      std::vector<float> values;
      // The value names its column and row: 207 is row 7 of the third column.
      for (int32_t row = 1; row <= 19; ++row) values.push_back(float(100 * c + row));
      columns.push_back(FloatColumn(values));
      DsAppendToColumnList(list, columns.back());
    }
    std::vector<int32_t> bases;
    for (int32_t c = 0; c < m; ++c) bases.push_back(c);
    for (const Case& k : cases) {
      const std::string name = std::to_string(m) + " columns, " + std::to_string(k.first) + ".." + std::to_string(k.last);
      // Room for 22 rows against a largest count of 20. Both buffers start with the same filler,
      // so a stray write by one of the two ways makes them differ.
      Words across(size_t(m) * 22, kUntouched), single(across);
      int32_t count = k.count, first = k.first, last = k.last;
      ASSERT_EQ(ReadBlockFromCOLs(across.data(), list, bases.data(), m, &count, &first, &last), 0) << name;
      int32_t oneCount = 0, oneFirst = 0, oneLast = 0;
      for (int32_t c = 0; c < m; ++c) {
        oneCount = k.count, oneFirst = k.first, oneLast = k.last;
        ASSERT_EQ(CopyCOLRowsStrided(single.data(), columns[size_t(c)], c, m, &oneCount, &oneFirst, &oneLast,
                                     kCopyFromColumn), 0);
      }
      EXPECT_EQ(across, single) << name;
      EXPECT_EQ(count, oneCount) << name;
      EXPECT_EQ(first, oneFirst) << name;
      EXPECT_EQ(last, oneLast) << name;

      // Written back negated, then compared with a column-by-column write.
      for (uint32_t& word : across) word = Bits(-UtlFloatFromBits(word));
      // The copies must be taken before the block write, so that both ways of writing start from
      // the same columns. The negated values differ from those held, so a row that only one way
      // skips shows up.
      std::vector<COL*> copies;
      for (COL* column : columns) copies.push_back(DsCopyColumn(column));
      first = k.first, last = k.last;
      ASSERT_EQ(WriteBlockToCOLs(across.data(), list, bases.data(), m, k.count, &first, &last), 0) << name;
      // Not set again for each column, unlike the rows: the count goes on as the column before
      // left it, as one count serves a whole block. For rows 3..17 it starts at 20 and is 15 from
      // the second column on.
      int32_t shared = k.count;
      for (int32_t c = 0; c < m; ++c) {
        oneFirst = k.first, oneLast = k.last;
        ASSERT_EQ(CopyCOLRowsStrided(across.data(), copies[size_t(c)], c, m, &shared, &oneFirst, &oneLast,
                                     kCopyToColumn), 0);
        EXPECT_EQ(BitsOf(columns[size_t(c)]), BitsOf(copies[size_t(c)])) << name << ", column " << c;
      }
      EXPECT_EQ(first, oneFirst) << name;
      EXPECT_EQ(last, oneLast) << name;
      for (COL*& copy : copies) DsFreeColumn(&copy);
    }
    DsFreeColumnList(&list);
    for (COL*& column : columns) DsFreeColumn(&column);
  }
  EXPECT_EQ(messages_.Count(), 0u);
}

// ---------------------------------------------------------------- whole columns

// Sheet S holds the float columns 1 to 4.
class ArrayColumns : public RowBlocks {
 protected:
  void SetUp() override {
    RowBlocks::SetUp();
    for (int c = 1; c <= 4; ++c) ASSERT_EQ(DsAppendColumn(sheet_, 'F'), c);
  }
};

TEST_F(ArrayColumns, AnArrayBecomesTheColumnAfterTheLast) {
  const float values[] = {1, 2, 3};
  // Column 0 asks for a new column, whose number comes back through the pointer.
  int16_t column = 0;
  EXPECT_EQ(WriteArrayToCol(int16_t(sheet_), &column, 3, values, 'F'), 1);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(BitsOf(DsGetColumn(sheet_, 5)), Floats({1, 2, 3}));
  EXPECT_EQ(DsGetColumn(sheet_, 5)->useCount, 1);
  // Into a given column, across blocks, and read back.
  std::vector<float> many(20);
  for (int k = 0; k < 20; ++k) many[size_t(k)] = float(k);
  column = 2;
  EXPECT_EQ(WriteArrayToCol(int16_t(sheet_), &column, 20, many.data(), 'F'), 1);
  EXPECT_EQ(column, 2);
  // -1 is not among the values 0 to 19, so an element the read leaves out is seen.
  std::vector<float> back(20, -1.0f);
  EXPECT_EQ(ReadCOLToArray(DsGetColumn(sheet_, 2), 'F', back.data()), 1);
  EXPECT_EQ(back, many);
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(ArrayColumns, TextCellsWithoutATerminatorAreCut) {
  char cells[2][32];
  std::memset(cells[0], 'z', 32);
  std::strcpy(cells[1], "two");
  int16_t column = 0;
  EXPECT_EQ(WriteArrayToCol(int16_t(sheet_), &column, 2, cells, 'S'), 1);
  COL* texts = DsGetColumn(sheet_, column);
  EXPECT_EQ(TextsOf(texts), (std::vector<std::string>{std::string(31, 'z'), "two"}));
  char back[2][32];
  // Filled with letters, so a terminator found afterwards must come from the read.
  std::memset(back, 'q', sizeof back);
  EXPECT_EQ(ReadCOLToArray(texts, 'S', back), 1);
  EXPECT_EQ(std::string(back[0]), std::string(31, 'z'));
  EXPECT_EQ(std::string(back[1]), "two");
  // A letter whose cells are not the column's copies nothing.
  EXPECT_EQ(ReadCOLToArray(texts, 'F', back), 0);
  EXPECT_EQ(std::string(back[1]), "two");
}

TEST_F(ArrayColumns, FailuresAreReportedWithTheRoutinesNameAndLeaveTheSheet) {
  const float values[] = {1, 2, 3};
  int16_t column = 0;
  EXPECT_EQ(WriteArrayToCol(99, &column, 3, values, 'F'), 0);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, -5);
  EXPECT_EQ(messages_.Last().argument, "WriteArrayToCol");
  EXPECT_EQ(column, 0);

  messages_.Clear();
  UtlResetRunStop();
  DsFailAfter(DsFault::kStoreColumn, 0);
  EXPECT_EQ(WriteArrayToCol(int16_t(sheet_), &column, 3, values, 'F'), 0);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, kDsNoSuchColumn);
  EXPECT_EQ(messages_.Last().argument, "WriteArrayToCol");
  EXPECT_EQ(DsGetColumnCount(sheet_), 4);  // the new column is freed: LeakSanitizer would say

  messages_.Clear();
  UtlResetRunStop();
  column = 1;
  // The very first lock fails, before any value is in place, and column 1 must not end up with a
  // partly filled column.
  DsFailAfter(DsFault::kLockBlock, 0);
  EXPECT_EQ(WriteArrayToCol(int16_t(sheet_), &column, 3, values, 'F'), 0);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  EXPECT_EQ(DsGetColumn(sheet_, 1), nullptr);
}

}  // namespace
