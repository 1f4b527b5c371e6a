/*
 * Exercises helpers for matrices, record buffers, row masks, argument lists, file names and beeps,
 * checking the result together with the code or message it leaves. The fixture tests share a
 * sheet, a context and a message capture, which adds up until cleared, so loops over cases clear
 * it first. Failures are provoked by arming a fault that counts allocations or block locks before
 * the call. Such a count depends on the order in which the helper allocates, so a reordering
 * inside a helper can change which step fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/toolbox.h"
#include "numerics/column_walks.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkproj.h"
#include "qkutl.h"
#include "small_blocks.h"

namespace {

const float M = UtlMissingValue();

// Copies the values in storage order, so comparisons check the layout as well as the numbers. The
// matrix must not be null. Both factors are widened before multiplying, which keeps the product
// out of int arithmetic.
std::vector<float> ValuesOf(const FLOATMAT* matrix) {
  return {matrix->Values(), matrix->Values() + size_t(matrix->rows) * size_t(matrix->cols)};
}

using Toolbox = SmallBlocks;

// ---------------------------------------------------------------- matrices

TEST(FloatMatrices, TransposeSwapsRowsAndColumns) {
  FLOATMAT* m = NewFLOATMAT(2, 3);
  ASSERT_NE(m, nullptr);
  // Stored row by row this is {1,2,3},{4,5,6}; the transpose reads down the columns and so stores
  // 1 4, 2 5, 3 6.
  for (int k = 0; k < 6; ++k) m->Values()[k] = float(k + 1);
  FLOATMAT* t = TransposeFLOATMAT(m);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows, 3);
  EXPECT_EQ(t->cols, 2);
  EXPECT_EQ(ValuesOf(t), (std::vector<float>{1, 4, 2, 5, 3, 6}));
  FreeFLOATMAT(&m);
  FreeFLOATMAT(&t);

  // A null matrix gives an empty 0 by 0 matrix rather than null, and the caller still has to free
  // it.
  t = TransposeFLOATMAT(nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows, 0);
  EXPECT_EQ(t->cols, 0);
  FreeFLOATMAT(&t);

  // Far past the old 16382-value limit.
  m = NewFLOATMAT(1, 70000);
  ASSERT_NE(m, nullptr);
  // One row turned into one column keeps its storage order, so the two value lists must be equal.
  // 70000 is also more than 16 bits can count.
  for (int k = 0; k < 70000; ++k) m->Values()[k] = float(k);
  t = TransposeFLOATMAT(m);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows, 70000);
  EXPECT_EQ(t->cols, 1);
  EXPECT_EQ(ValuesOf(t), ValuesOf(m));
  FreeFLOATMAT(&m);
  FreeFLOATMAT(&t);
}

TEST(FloatMatrices, TheLargestMatrixIsCappedByTheBlockAndBy64512BytesOfRows) {
  struct Case {
    uint16_t reserve, rowBytes, wanted, element;
    int failAt;  // the allocation that fails, 0 none
    bool made;
    int32_t rows, cols;
  };
  // Columns are rowBytes / element, so 12 / 4 gives 3. The reserve is the first allocation when
  // there is one: with failAt 2 the reserve succeeds, the try for 10 rows fails and 9 rows are
  // made. Without a reserve, failAt 1 hits the matrix itself, and one wanted row has nothing
  // smaller to fall back to.
  const Case cases[] = {
      {0, 4, 20000, 4, 0, true, 16128, 1},   // a data block's floats
      {0, 12, 20000, 4, 0, true, 5376, 3},   // 64512 / 12 rows
      {0, 12, 10, 4, 0, true, 10, 3},        // as many as wanted
      {100, 12, 10, 4, 2, true, 9, 3},       // the reserve, then one row fewer
      {100, 12, 10, 4, 1, false, 0, 0},      // no reserve: nothing
      {0, 4, 1, 4, 1, false, 0, 0},          // one row cannot be had
      {0, 0, 10, 4, 0, false, 0, 0},
      {0, 4, 10, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    UtlFailAllocationAt(c.failAt);
    FLOATMAT* m = NewLargestFLOATMAT(c.reserve, c.rowBytes, c.wanted, c.element);
    // Disarmed before anything is checked, so the fault covers just the call under test.
    UtlFailAllocationAt(0);
    ASSERT_EQ(m != nullptr, c.made) << c.rowBytes << " " << c.wanted << " " << c.failAt;
    if (!m) continue;
    EXPECT_EQ(m->rows, c.rows) << c.rowBytes << " " << c.wanted << " " << c.failAt;
    EXPECT_EQ(m->cols, c.cols);
    FreeFLOATMAT(&m);
  }
}

TEST(RecordBuffers, TheLargestBufferStepsDownOneRecordAtATime) {
  struct Case {
    uint32_t size, count, reserve;
    int failAt;
    int32_t made;  // 0: no buffer
  };
  // 327 records of 100 bytes take 32700 bytes; 328 would take 32800, and 32768 is already refused
  // for a single record or for the reserve. A failed first try gives 326. With a reserve of 1000
  // the buffer is the second allocation, so failAt 1 yields nothing and failAt 2 yields 326.
  const Case cases[] = {
      {100, 1000, 0, 0, 327},   {100, 1000, 0, 1, 326},   {10, 5, 0, 0, 5},
      {0, 5, 0, 0, 0},          {5, 0, 0, 0, 0},          {32768, 1, 0, 0, 0},
      {10, 5, 32768, 0, 0},     {100, 1000, 1000, 0, 327}, {100, 1000, 1000, 1, 0},
      {100, 1000, 1000, 2, 326},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a 0 shows that the helper wrote the count even when it
    // made no buffer.
    int32_t made = -1;
    UtlFailAllocationAt(c.failAt);
    void* buffer = AllocLargestRecordBuffer(c.size, c.count, c.reserve, &made);
    UtlFailAllocationAt(0);
    EXPECT_EQ(made, c.made) << c.size << " " << c.count << " " << c.reserve << " " << c.failAt;
    EXPECT_EQ(buffer != nullptr, c.made > 0);
    UtlFree(buffer);  // the reserve is gone already: LeakSanitizer would say
  }
}

TEST_F(Toolbox, RangeMasksKeepRowsWithinEveryColumnsBounds) {
  // Bounds are inclusive and both columns must pass. Row 4 (3, 25) and row 10 (4, 10) sit on a
  // bound and stay; row 2 fails on x = 5, row 3 on the missing x, row 5 on the infinite y and row
  // 7 on y = 9.
  COL* x = FloatColumn({1, 5, M, 3, 4, 0, 2, 2, 1, 4});
  COL* y = FloatColumn({10, 20, 30, 25, std::numeric_limits<float>::infinity(), 10, 9, 10, 25, 10});
  ColumnList* list = DsNewColumnList(2);
  DsAppendToColumnList(list, x);
  DsAppendToColumnList(list, y);
  const float low[] = {1, 10}, high[] = {4, 25};
  int32_t count = 0;
  int16_t code = 0;
  COL* mask = BuildRowMaskOfCOLs(list, &count, RangeRowTest, low, high, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(BitsOf(mask), BitsOf({1, 0, 0, 1, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(count, 5);
  DsFreeColumn(&mask);
  // The list does not own its columns, so x and y are freed separately after it.
  DsFreeColumnList(&list);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

// ---------------------------------------------------------------- copies cut short

TEST_F(Toolbox, AMaskSelectingMoreRowsThanAskedForStopsAt75) {
  COL* values = FloatColumn({7, 8, 9});
  COL* all = FloatColumn({1, 1, 1});
  int16_t code = 0;
  EXPECT_EQ(COLToFLOATMATByMask(values, all, 2, &code), nullptr);
  EXPECT_EQ(code, 75);
  // Reset before each call, or the code of the call before could pass for a new one.
  code = 0;
  UtlFailAllocationAt(2);  // the room a block that might not fit is checked in
  EXPECT_EQ(COLToFLOATMATByMask(values, all, 2, &code), nullptr);
  EXPECT_EQ(code, 20046);
  // Across blocks, with the rows that fit still taken in order.
  COL* longer = FloatColumn({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  COL* mask = FloatColumn({1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
  code = 0;
  FLOATMAT* m = COLToFLOATMATByMask(longer, mask, 5, &code);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ValuesOf(m), (std::vector<float>{1, 3, 5, 7, 9}));
  FreeFLOATMAT(&m);
  code = 0;
  // The same five selected rows with room for four: the fifth makes the whole call fail, and the
  // first four are not handed back.
  EXPECT_EQ(COLToFLOATMATByMask(longer, mask, 4, &code), nullptr);
  EXPECT_EQ(code, 75);
  // A mask shorter than the column is not read past its end.
  code = 0;
  EXPECT_EQ(COLToFLOATMATByMask(longer, all, 10, &code), nullptr);
  EXPECT_EQ(code, 75);
  for (COL* column : {values, all, longer, mask}) DsFreeColumn(&column);
  // These failures come back through the code alone, even the one for lack of memory; no message
  // is posted.
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(Toolbox, ASequenceCutShortIsNoColumn) {
  UtlRequestUserBreak();
  EXPECT_EQ(NewSequenceCOL(20, 1, 1), nullptr);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 20273);
  EXPECT_EQ(messages_.Last().line, kUtlNoPosition);
  messages_.Clear();
  DsFailAfter(DsFault::kLockBlock, 1);  // the second of three blocks
  EXPECT_EQ(NewSequenceCOL(20, 1, 1), nullptr);
  // Disarmed before the last sequence, which has to lock a block of its own.
  DsFailAfter(DsFault::kLockBlock, -1);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  COL* sequence = NewSequenceCOL(3, 1.0f, 0.5f);
  EXPECT_EQ(BitsOf(sequence), BitsOf({1.0f, 1.5f, 2.0f}));
  DsFreeColumn(&sequence);
}

// ---------------------------------------------------------------- argument lists

TEST_F(Toolbox, ArgumentColumnsAreListedFromTheLastPushed) {
  for (const char* name : {"A", "B", "C"}) {
    int column = DsAppendColumn(sheet_, 'F');
    ASSERT_EQ(DsSetColumnName(sheet_, column, name), 0);
    // Each column needs a value, because an empty one is refused, as the second half of the test
    // shows.
    ASSERT_EQ(DsSetCellFloat(sheet_, column, 1, 1.0f), 0);
  }
  CodeAssembler code;
  code.Push(code.ColumnVariable("A", 'F')).Push(code.ColumnVariable("B", 'F')).Push(code.ColumnVariable("C", 'F'));
  ASSERT_EQ(Execute(code), 1);
  ColumnList* list = COLArgsToColumnList(3);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  // The last pushed comes first: entry 0 is column 3 (C) and entry 2 is column 1 (A). Comparing
  // pointers shows that the list holds the sheet's own columns and not copies.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(list->columns[k], DsGetColumn(sheet_, 3 - k)) << k;
  DsFreeColumnList(&list);
  EXPECT_EQ(messages_.Count(), 0u);

  // B empty: reported with its text, and no list.
  COL* empty = DsNewColumn(0, 'F');
  ASSERT_EQ(DsStoreColumn(sheet_, 2, empty), 0);
  DsReleaseObject(&empty);
  // The code is not run again: the first listing left the arguments in place, and this one finds
  // B's new, empty column through them.
  EXPECT_EQ(COLArgsToColumnList(3), nullptr);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 158);
  EXPECT_EQ(messages_.Last().argument, "S\\B");
}

TEST_F(Toolbox, ColumnTypeListsHaveTenSpareEntries) {
  // The capacity is n + 10 as long as that is positive and fits 16 bits: 32757 gives 32767, the
  // largest. A sum of 0 (from -10) or 32768 (from 32758) falls back to 2.
  const std::pair<int32_t, int16_t> capacities[] = {{0, 10}, {5, 15}, {-10, 2}, {32757, 32767}, {32758, 2}};
  for (auto [n, capacity] : capacities) {
    ColumnTypeList* list = NewColumnTypeList(n);
    ASSERT_NE(list, nullptr) << n;
    EXPECT_EQ(list->capacity, capacity) << n;
    EXPECT_EQ(list->count, 0);
    // Writing the last entry of both arrays lets a memory checker catch one allocated shorter than
    // the capacity says.
    list->types[capacity - 1] = 'S';
    list->widths[capacity - 1] = 12;
    FreeColumnTypeList(list);
  }
  FreeColumnTypeList(nullptr);
  // Fails each of the first three allocations in turn; every time the result is null with a single
  // message.
  for (int at = 1; at <= 3; ++at) {
    messages_.Clear();
    UtlFailAllocationAt(at);
    EXPECT_EQ(NewColumnTypeList(4), nullptr) << at;
    ASSERT_EQ(messages_.Count(), 1u);
    EXPECT_EQ(messages_.Last().number, 20046);
  }
}

// ---------------------------------------------------------------- file names and paths

TEST(BaseFileNames, AreTheFilePartWithoutItsExtension) {
  const std::string forty(40, 'q');
  // Only the last dot starts the extension, and dots in directories do not count. A slash or a
  // drive colon ends the directory, a name that is all extension gives an empty base, and forty
  // letters come back uncut.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\dir\\name.ext", "name"}, {"/a/b.c/name.tar.qvd", "name.tar"}, {"name", "name"},
      {"dir/", ""},                  {"d:name.qvd", "name"},               {"/x/" + forty + ".qvd", forty},
      {".qvd", ""},                  {"", ""},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(GetBaseFileName(path), base) << path;
}

TEST_F(Toolbox, DataSheetPathsComeFromTheSheetOrTheFileName) {
  struct Case {
    const char* sheet;
    std::string file;
    int result;
    int message;  // 0 none
    std::string text;
    std::string name, path;
  };
  const std::string forty(40, 'q');
  // A given sheet name wins over the file's base name, while a given file keeps its path
  // unchanged. Without a file the path is put together from directory, name and extension. An
  // empty sheet name counts as none, and nine letters are already too many.
  const Case cases[] = {
      {nullptr, "", 0, 75, "no graph name specified", "", ""},
      {"", "", 0, 75, "no graph name specified", "", ""},
      {"ABCDEFGHI", "", 0, 450, "ABCDEFGHI", "", ""},
      {nullptr, "/x/y/abc.qvd", 1, 0, "", "abc", "/x/y/abc.qvd"},
      {"abc", "", 1, 0, "", "abc", "D/abc.QVD"},
      {"mine", "/x/y/abc.qvd", 1, 0, "", "mine", "/x/y/abc.qvd"},
      {nullptr, "/x/" + forty + ".qvd", 0, 451, forty, "", ""},
      {nullptr, "/x/longername.qvd", 0, 450, "longername", "", ""},
  };
  for (const Case& c : cases) {
    messages_.Clear();
    // A failing call leaves its text here as well, so the prefix of the case before must go first.
    context_->messagePrefix.clear();
    std::string name, path;
    EXPECT_EQ(BuildDataSheetPath(c.sheet, c.file.c_str(), "D", ".QVD", &name, &path), c.result) << c.file;
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_EQ(path, c.path) << c.file;
    if (c.message == 0) {
      EXPECT_EQ(messages_.Count(), 0u) << c.file;
      continue;
    }
    ASSERT_EQ(messages_.Count(), 1u) << c.file;
    EXPECT_EQ(messages_.Last().number, c.message) << c.file;
    EXPECT_EQ(messages_.Last().argument, c.text) << c.file;
    EXPECT_EQ(context_->messagePrefix, c.text) << c.file;
  }
}

// ---------------------------------------------------------------- beep

int g_beeps = 0;

TEST(SoundTones, AreTheStandardBeepWithoutWaiting) {
  g_beeps = 0;
  // The sink is process-wide, so the previous one is put back at the end. Each tone must reach it
  // once, whatever its pitch and length.
  UtlBeepSink before = UtlSetBeepSink([] { ++g_beeps; });
  SoundTone(500, 0.1);
  SoundTone(1000, 0.2);
  SoundTone(700, 0.1);
  EXPECT_EQ(g_beeps, 3);
  UtlSetBeepSink(before);
}

}  // namespace
