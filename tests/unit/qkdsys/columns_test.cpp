/*
 * Checks how columns store their cells in blocks: how many rows a block holds, what new cells
 * contain, which blocks copies share, and when memory is reused or counted as locked. Sharing
 * happens on two levels, with several holders of one column object counted in useCount, and
 * separate column objects pointing to the same blocks until one of them writes. The block size can
 * change only while no column exists, so tests set it before they make a column and free their
 * columns at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "dsys_fixture.h"

namespace {

// ---------------------------------------------------------------- block layout

class BlockLayout : public DsTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // The size must be set before the test makes its columns; with one alive the call is refused.
    ASSERT_EQ(DsSetBlockBytes(GetParam()), 0);
  }
};

TEST_P(BlockLayout, FloatBlockHoldsTheRowsOfEightTextBlocks) {
  constexpr int32_t kRows = 100000;
  COL* floats = DsNewVector(kRows, 'F');
  COL* texts = DsNewVector(kRows, 'S');
  ASSERT_TRUE(floats && texts);

  // Every cell names its row, so a block's rows can be read off its cells.
  int32_t row = 0;
  for (int32_t b = 0; b < DsGetBlockCount(floats); ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(floats, b));
    ASSERT_NE(cells, nullptr);
    // A float holds whole numbers exactly up to 16777216, so each of the 100000 row numbers
    // survives the conversion.
    for (int32_t i = 0; i < DsGetBlockLength(floats, b); ++i) cells[i] = static_cast<float>(row++);
    DsUnlockBlock(floats, b);
  }
  EXPECT_EQ(row, kRows);
  row = 0;
  for (int32_t b = 0; b < DsGetBlockCount(texts); ++b) {
    auto* cells = static_cast<char*>(DsLockBlock(texts, b));
    ASSERT_NE(cells, nullptr);
    for (int32_t i = 0; i < DsGetBlockLength(texts, b); ++i)
      std::snprintf(cells + i * kDsTextCellSize, kDsTextCellSize, "%d", row++);
    DsUnlockBlock(texts, b);
  }
  EXPECT_EQ(row, kRows);

  const int32_t floatBlocks = DsGetBlockCount(floats);
  const int32_t textBlocks = DsGetBlockCount(texts);
  // Rounds up to whole blocks. At 256 bytes a text block has 8 rows, so 99999 / 8 + 1 = 12500 text
  // blocks. A float block has 64 rows, which makes 1563 of them, the same as 12500 / 8 rounded up.
  EXPECT_EQ(textBlocks, (kRows - 1) / static_cast<int32_t>(GetParam() / kDsTextCellSize) + 1);
  EXPECT_EQ((textBlocks + 7) / 8, floatBlocks);
  for (int32_t b = 0; b < floatBlocks; ++b) {
    const auto* values = static_cast<const float*>(DsLockBlockForReading(floats, b));
    int32_t first = static_cast<int32_t>(values[0]);
    int32_t count = DsGetBlockLength(floats, b);
    int32_t covered = 0;
    // The last float block may match fewer than eight text blocks. At 256 bytes, float block 1562
    // starts at text block 12496, and only four are left, covering its 32 rows.
    for (int32_t t = 8 * b; t < 8 * b + 8 && t < textBlocks; ++t) {
      const auto* cells = static_cast<const char*>(DsLockBlockForReading(texts, t));
      // The first cell of each text block holds its row number, which must continue exactly where
      // the text blocks before it ended.
      ASSERT_EQ(std::stoi(cells), first + covered) << "float block " << b << ", text block " << t;
      covered += DsGetBlockLength(texts, t);
    }
    ASSERT_EQ(covered, count) << "float block " << b;
    ASSERT_EQ(static_cast<int32_t>(values[count - 1]), first + count - 1);
  }
  DsFreeColumn(&floats);
  DsFreeColumn(&texts);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockLayout, ::testing::Values(kDsDefaultBlockBytes, 8u * kDsTextCellSize),
                         [](const auto& info) { return "bytes" + std::to_string(info.param); });

TEST_F(DsTest, BlockSizeChangesOnlyWhileNoColumnLives) {
  // A size must be a multiple of a text cell, at least one cell long and no larger than the
  // default: 16 is too short, 100 is no multiple of 32, and the last value is one cell too many.
  for (uint32_t bad : {0u, 16u, 100u, kDsDefaultBlockBytes + 32}) EXPECT_EQ(DsSetBlockBytes(bad), kDsInternal) << bad;
  COL* column = DsNewColumn(1, 'F');
  // The same 256 is accepted below once the column is freed, so it is the living column that
  // blocks the change.
  EXPECT_EQ(DsSetBlockBytes(256), kDsInternal);
  DsFreeColumn(&column);
  EXPECT_EQ(column, nullptr);
  EXPECT_EQ(DsSetBlockBytes(256), 0);
  EXPECT_EQ(DsGetMaxBlockBytes(), 256u);
}

TEST_F(DsTest, BadBlocksGiveNothing) {
  COL* column = DsNewVector(10, 'F');
  COL* empty = DsNewVector(0, 'S');
  EXPECT_EQ(DsGetBlockCount(empty), 0);
  // Ten floats fit one block, so 1 is the first number past the end.
  for (int32_t bad : {-1, 1}) {
    EXPECT_EQ(DsLockBlock(column, bad), nullptr);
    EXPECT_EQ(DsLockBlockForReading(column, bad), nullptr);
    EXPECT_EQ(DsGetBlockLength(column, bad), 0);
  }
  // A column of no rows has no blocks at all, so even block 0 gives null.
  EXPECT_EQ(DsLockBlock(empty, 0), nullptr);
  EXPECT_EQ(DsNewVector(-1, 'F'), nullptr);
  // The type letter is case sensitive.
  EXPECT_EQ(DsNewVector(1, 'f'), nullptr);
  DsFreeColumn(&column);
  DsFreeColumn(&empty);
}

// ---------------------------------------------------------------- new cells

struct FillCase {
  const char* name;
  bool vector;  // DsNewVector, else DsNewColumn
  char type;
  // Used for float columns only. Text cells start empty whichever function made the column.
  uint32_t floatBits;
};

class NewCells : public DsTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(NewCells, HoldTheirTypesInitialValueAfterEveryResize) {
  const FillCase& c = GetParam();
  // At this size 70 floats take two blocks and 70 texts take nine, so the fill is checked past the
  // first block.
  ASSERT_EQ(DsSetBlockBytes(8 * kDsTextCellSize), 0);
  COL* column = c.vector ? DsNewVector(70, c.type) : DsNewColumn(70, c.type);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->useCount, 1);
  // A failed ASSERT in here leaves only the lambda; the test itself goes on.
  auto expectInitial = [&](int32_t from, int32_t to) {
    for (int32_t row = from; row < to; ++row) {
      if (c.type == 'F') {
        ASSERT_EQ(BitsAt(column, row), c.floatBits) << row;
      } else {
        ASSERT_EQ(TextAt(column, row), "") << row;
      }
    }
  };
  expectInitial(0, 70);

  // Shortened rows that come back are new rows: old values must not show.
  auto* block = static_cast<unsigned char*>(DsLockBlock(column, 0));
  // Eight bytes cover float rows 0 and 1. Shortening to one row keeps row 0, which still reads
  // 0x78787878, and drops row 1, which must come back filled and without its old bytes.
  std::memset(block, 'x', 8);
  ASSERT_EQ(DsSetColumnLength(column, 1, 1), 0);
  ASSERT_EQ(DsSetColumnLength(column, 300, 1), 0);
  EXPECT_EQ(column->length, 300);
  if (c.type == 'F') {
    EXPECT_EQ(BitsAt(column, 0), 0x78787878u);
    // Rows added by lengthening are missing even in a column from DsNewColumn, whose first rows
    // were zeros.
    for (int32_t row = 1; row < 300; ++row) ASSERT_EQ(BitsAt(column, row), kUtlMissingBits) << row;
  } else {
    for (int32_t row = 1; row < 300; ++row) ASSERT_EQ(TextAt(column, row), "") << row;
  }
  EXPECT_EQ(DsSetColumnLength(column, -1, 1), kDsBadArgument);
  DsFreeColumn(&column);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewCells,
                         ::testing::Values(FillCase{"VectorFloat", true, 'F', kUtlMissingBits},
                                           FillCase{"VectorText", true, 'S', 0},
                                           FillCase{"ColumnFloat", false, 'F', 0},
                                           FillCase{"ColumnText", false, 'S', 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsTest, FailedLengtheningLeavesTheColumnAsItWas) {
  ASSERT_EQ(DsSetBlockBytes(256), 0);
  COL* column = DsNewVector(10, 'F');
  PutBits(column, 9, 42);
  // A block of 256 bytes holds 64 floats, so going from 10 to 1000 rows needs more blocks. When
  // that memory is refused, length, block count and values must all stay, and the same call works
  // later.
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsSetColumnLength(column, 1000, 1), kDsOutOfMemory);
  EXPECT_EQ(column->length, 10);
  EXPECT_EQ(DsGetBlockCount(column), 1);
  EXPECT_EQ(BitsAt(column, 9), 42u);
  EXPECT_EQ(DsSetColumnLength(column, 1000, 1), 0);
  EXPECT_EQ(BitsAt(column, 9), 42u);
  EXPECT_EQ(BitsAt(column, 999), kUtlMissingBits);
  DsFreeColumn(&column);
}

// ---------------------------------------------------------------- copies and uses

TEST_F(DsTest, CopySharesEveryValueUntilOneSideWrites) {
  constexpr int32_t kRows = 1000000;
  COL* original = DsNewVector(kRows, 'F');
  PutBits(original, 0, 7);
  PutBits(original, kRows - 1, 8);
  // The copy is a column object of its own with one use. Only the blocks behind it are shared.
  COL* copy = DsCopyColumn(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->length, kRows);
  EXPECT_EQ(copy->useCount, 1);
  const int32_t blocks = DsGetBlockCount(original);
  for (int32_t b = 0; b < blocks; ++b)
    ASSERT_EQ(DsLockBlockForReading(copy, b), DsLockBlockForReading(original, b)) << "block " << b << " was copied";

  // Writing a cell of the copy copies that block only; the original keeps
  // its value.
  PutBits(copy, kRows - 1, 9);
  for (int32_t b = 0; b < blocks - 1; ++b)
    ASSERT_EQ(DsLockBlockForReading(copy, b), DsLockBlockForReading(original, b)) << "block " << b;
  EXPECT_NE(DsLockBlockForReading(copy, blocks - 1), DsLockBlockForReading(original, blocks - 1));
  EXPECT_EQ(BitsAt(original, kRows - 1), 8u);
  EXPECT_EQ(BitsAt(copy, kRows - 1), 9u);
  EXPECT_EQ(BitsAt(copy, 0), 7u);

  // Lengthening the original leaves the copy's length and values.
  ASSERT_EQ(DsSetColumnLength(original, kRows + 5, 1), 0);
  EXPECT_EQ(copy->length, kRows);
  EXPECT_EQ(BitsAt(copy, kRows - 1), 9u);
  DsFreeColumn(&original);
  // Blocks still shared with the copy outlive the original that was freed.
  EXPECT_EQ(BitsAt(copy, 0), 7u);
  DsFreeColumn(&copy);
}

TEST_F(DsTest, UnshareGivesAPrivateCopyOnlyWhenShared) {
  COL* held = DsNewVector(5, 'S');
  int16_t sheet = NewSheet();
  // Storing adds the sheet's use to the one held here. That makes the column shared, with two
  // uses.
  ASSERT_EQ(DsStoreColumn(sheet, DsAppendColumn(sheet, 'S'), held), 0);
  EXPECT_EQ(held->useCount, 2);

  COL* column = held;
  UtlFailNextAllocations(1);
  // On failure the pointer and both uses stay as they were, so the caller still holds what it had.
  EXPECT_EQ(DsUnshareColumn(&column, 1), kDsOutOfMemory);
  EXPECT_EQ(column, held);
  EXPECT_EQ(held->useCount, 2);

  // The caller's use moves from the shared column to a new private one. The old column is left
  // with the sheet's use alone, so this test no longer owns it and frees only the private copy.
  ASSERT_EQ(DsUnshareColumn(&column, 1), 0);
  EXPECT_NE(column, held);
  EXPECT_EQ(column->useCount, 1);
  EXPECT_EQ(held->useCount, 1);
  EXPECT_EQ(column->length, held->length);
  EXPECT_EQ(column->type, 'S');
  EXPECT_EQ(DsGetColumn(sheet, 1), held);

  COL* same = column;
  // With a single use there is nothing to separate, so the pointer stays the same and no copy is
  // made.
  ASSERT_EQ(DsUnshareColumn(&column, 1), 0);
  EXPECT_EQ(column, same);
  EXPECT_EQ(column->useCount, 1);
  DsFreeColumn(&column);
}

TEST_F(DsTest, ReleaseDropsOneUseAndFreesWithTheLast) {
  COL* column = DsNewColumn(3, 'F');
  // Set by hand to stand for a second holder. The first release only lowers the count and clears
  // its own pointer; the second one frees the column.
  column->useCount = 2;
  COL* holder = column;
  DsReleaseObject(&holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(column->useCount, 1);
  DsReleaseObject(&column);
  EXPECT_EQ(column, nullptr);
  DsReleaseObject(&column);  // null accepted
  // A null address is accepted too, not just the address of a null pointer.
  DsFreeColumn(nullptr);
}

// ---------------------------------------------------------------- memory

TEST_F(DsTest, FloatCellsTakeFourBytesInLongColumns) {
  constexpr int32_t kRows = 10000000;
  COL* made = DsNewVector(kRows, 'F');
  ASSERT_NE(made, nullptr);
  double perCell = static_cast<double>(DsColumnStorageBytes(made)) / kRows;
  // Four bytes for the value itself plus at most 5 percent for everything else the column keeps.
  EXPECT_LE(perCell, 4.0 * 1.05) << perCell;
  DsFreeColumn(&made);

  // Lengthened one row at a time, as a result column is built.
  constexpr int32_t kGrown = 1000000;
  COL* grown = DsNewVector(0, 'F');
  // Growing one row at a time must not leave more spare room behind than a column made at its full
  // length.
  for (int32_t n = 1; n <= kGrown; ++n) ASSERT_EQ(DsSetColumnLength(grown, n, 1), 0);
  perCell = static_cast<double>(DsColumnStorageBytes(grown)) / kGrown;
  EXPECT_LE(perCell, 4.0 * 1.05) << perCell;
  DsFreeColumn(&grown);
}

// A column made while another of its size goes reuses the freed full blocks.
TEST_F(DsTest, FreedFullBlocksAreHandedToTheNextColumn) {
  const int32_t perBlock = static_cast<int32_t>(kDsDefaultBlockBytes / 4);
  // Three full blocks and a partial one of 5 rows. Only the full ones are compared, as those are
  // the blocks kept for reuse.
  const int32_t rows = 3 * perBlock + 5;
  COL* old = DsNewVector(rows, 'F');
  std::set<const void*> blocks;
  for (int32_t b = 0; b < 3; ++b) blocks.insert(DsLockBlockForReading(old, b));
  DsFreeColumn(&old);
  COL* next = DsNewUnfilledColumn(rows, 'F');
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->length, rows);
  EXPECT_EQ(next->type, 'F');
  // Compared as sets of addresses, because the blocks may be handed out again in another order.
  std::set<const void*> reused;
  for (int32_t b = 0; b < 3; ++b) reused.insert(DsLockBlockForReading(next, b));
  EXPECT_EQ(reused, blocks);
  // The filled kinds fill a reused block as a new one.
  DsFreeColumn(&next);
  COL* zeros = DsNewColumn(rows, 'F');
  // The block last held missing values, so zeros at its first and last row show that it was filled
  // anew.
  EXPECT_EQ(BitsAt(zeros, 0), 0u);
  EXPECT_EQ(BitsAt(zeros, perBlock - 1), 0u);
  DsFreeColumn(&zeros);
}

// Every allocation a new column makes can be made to fail, whether its
// blocks are new or reused.
TEST_F(DsTest, AReusedBlockCountsAsAnAllocationForTheFailureHooks) {
  const int32_t rows = 2 * static_cast<int32_t>(kDsDefaultBlockBytes / 4);
  // The allocations that fail the column; the column made at last is freed,
  // which leaves its two blocks kept.
  auto failurePoints = [rows] {
    // Refuses the first allocation, then the second, and so on until the column can be made.
    // Success at k means that allocation k was not needed, so k - 1 allocations can fail it.
    for (int k = 1;; ++k) {
      UtlFailAllocationAt(k);
      COL* column = DsNewVector(rows, 'F');
      UtlFailAllocationAt(0);
      if (!column) continue;
      DsFreeColumn(&column);
      return k - 1;
    }
  };
  const int withNewBlocks = failurePoints();
  EXPECT_GE(withNewBlocks, 2);
  // The first run left its two blocks behind for reuse. If taking them skipped the failure hook,
  // this second count would be lower.
  EXPECT_EQ(failurePoints(), withNewBlocks);
}

TEST_F(DsTest, LocksAreCountedUntilTheyAreUnlocked) {
  COL* column = DsNewVector(10, 'F');
  // The counter is not tied to one column, so the test compares against its starting value instead
  // of zero.
  const int64_t before = DsLockedBlockCount();
  ASSERT_NE(DsLockBlock(column, 0), nullptr);
  ASSERT_NE(DsLockBlockForReading(column, 0), nullptr);
  EXPECT_EQ(DsLockedBlockCount(), before + 2);
  EXPECT_EQ(DsLockBlock(column, 1), nullptr);  // no such block: nothing to count
  DsUnlockBlock(column, 0);
  DsUnlockBlock(column, 0);
  EXPECT_EQ(DsLockedBlockCount(), before);
  DsUnlockBlock(column, 0);  // an unlock without its lock shows
  // The count is not held at a lower limit, so a surplus unlock stays visible. The lock that
  // follows brings it back to where it began.
  EXPECT_EQ(DsLockedBlockCount(), before - 1);
  ASSERT_NE(DsLockBlock(column, 0), nullptr);
  DsFreeColumn(&column);
}

}  // namespace
