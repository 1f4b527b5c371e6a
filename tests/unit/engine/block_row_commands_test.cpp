#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "script_run.h"

namespace {

constexpr const char* kQ = "DATASHEET S;\nFLOATCOL x = addseq(10);\nFLOATCOL y = addseq(10, 11, 1);\n";

class BlockRowCommands : public ScriptRun {
 protected:
  void TearDown() override {
    DsFailAfter(DsFault::kShiftRows, -1);
    ScriptRun::TearDown();
  }
  // A new sheet, made the data set's current one, with the named float
  // columns and their values.
  int16_t Sheet(const char* name, std::initializer_list<std::pair<const char*, std::vector<float>>> columns) {
    int16_t sheet = 0;
    EXPECT_EQ(DsNewDataSheet(context_->dataSet, name, &sheet, -1), 0);
    for (const auto& [column, values] : columns) {
      int c = DsAppendColumn(sheet, 'F');
      EXPECT_EQ(DsSetColumnName(sheet, c, column), 0);
      for (size_t row = 0; row < values.size(); ++row) DsSetCellFloat(sheet, c, int32_t(row + 1), values[row]);
    }
    return sheet;
  }
  // The column's values, "M" for the missing value.
  static std::string Values(int32_t sheet, int32_t column) {
    std::string out;
    const COL* col = DsGetColumn(sheet, column);
    for (int32_t row = 1; col && row <= col->length; ++row) {
      float value = 0;
      DsGetVectorFloat(col, row, &value);
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      out += (row > 1 ? " " : "") + (bits == kUtlMissingBits ? std::string("M") : std::to_string(int(value)));
    }
    return out;
  }
};

// The plug-in's call: all columns of a sheet, one range 1 to the end.
TEST_F(BlockRowCommands, TransposeBlockDataTakesTheLongestColumnForAnOpenEnd) {
  int16_t a = Sheet("A", {{"a", {1, 2, 3, 4}}, {"b", {5, 6, 7}}});
  int16_t b = Sheet("B", {});
  ColumnRefList* refs = DsRefsInSheet(a, 2);
  ColRowRangeList* ranges = NewColRowRangeList(2);
  ASSERT_EQ(AddColRowRange(ranges, a, 1, -1), 1);
  TransposeBlockData(refs, ranges, b, 1, 1, 0);
  EXPECT_TRUE(messages_.Messages().empty());
  const char* expected[] = {"1 5", "2 6", "3 7", "4 M"};
  EXPECT_EQ(DsGetColumnCount(b), 4);
  for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(Values(b, c), expected[c - 1]) << c;
  EXPECT_EQ(ranges->firstRows[0], 1);
  EXPECT_EQ(ranges->lastRows[0], 4);

  // A refused block writes nothing.
  Clear();
  int16_t texts = Sheet("C", {});
  ASSERT_EQ(DsCreateColumn(texts, 2, 'S'), 0);
  ASSERT_EQ(DsSetCellString(texts, 2, 1, "t"), 0);
  TransposeBlockData(refs, ranges, texts, 1, 1, 0);
  ASSERT_EQ(messages_.Messages().size(), 1u);
  EXPECT_EQ(messages_.Messages()[0].number, 179);
  EXPECT_FALSE(DsColumnExists(texts, 1));
  FreeColRowRangeList(ranges);
  DsFreeColumnRefList(refs);
  for (int16_t sheet : {a, b, texts}) DsRemoveDataSheet(sheet, 0);
}

// The condition is evaluated in the sheet the command names.
TEST_F(BlockRowCommands, DeleteRowEvaluatesItsConditionInItsSheet) {
  DsRemoveDataSheet(sheet_, 0);  // the fixture's S: made again after T, so that it is current
  int16_t t = Sheet("T", {{"x", {1, 2, 3}}});
  int16_t s = Sheet("S", {{"x", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}}});
  EXPECT_EQ(Run("DeleteRow datasheet = T {if (x > 1)};"), 1);
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(Values(t, 1), "1");
  EXPECT_EQ(Values(s, 1), "10 9 8 7 6 5 4 3 2 1");
  EXPECT_EQ(FetchCurrentDataSheet(), s);
  DsRemoveDataSheet(t, 0);
  DsRemoveDataSheet(s, 0);
}

// A copy that cannot make room reports the data system's code and writes
// nothing more.
TEST_F(BlockRowCommands, CopyBlockReportsWhenRoomCannotBeMade) {
  ASSERT_EQ(Run(kQ), 1);
  Clear();
  DsFailAfter(DsFault::kShiftRows, 0);
  EXPECT_EQ(Run("CopyBlock columns = {x} rows = {1..2} startcolumn = 1 startrow = 1;\nPrint \"after\".;"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{kDsOutOfMemory, 1, -1, ""}}));
  EXPECT_EQ(output_.Text(), "");
  int32_t sheet = FetchCurrentDataSheet();
  EXPECT_EQ(Values(sheet, 1), "1 2 3 4 5 6 7 8 9 10");
}

}  // namespace
