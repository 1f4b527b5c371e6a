#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/block_commands.h"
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

// The masked walk against a row-by-row rebuild, on columns that span
// several blocks (16128 floats, 2016 texts a block) so that runs of the
// mask, the column and the new column's blocks end in every order. Missing
// mask values select, -0.0 does not; rows past the mask's end stay.
TEST_F(BlockRowCommands, MaskedShiftsMatchARowByRowRebuild) {
  struct Case {
    char type;
    int32_t rows;
    int32_t maskRows;
  };
  const Case cases[] = {{'F', 40000, 40000}, {'F', 40000, 25000}, {'F', 20000, 30000},
                        {'S', 5000, 5000}, {'S', 5000, 3000}};
  float missing;
  std::memset(&missing, 0xFF, sizeof missing);
  for (const Case& c : cases) {
    // Runs of 1 to 4 rows that select or not, from a small generator.
    uint32_t seed = 12345;
    std::vector<float> selection;
    for (bool selected = false; int32_t(selection.size()) < c.maskRows; selected = !selected) {
      seed = seed * 1103515245u + 12345u;
      for (uint32_t k = (seed >> 16) % 4 + 1; k > 0; --k)
        selection.push_back(selected ? (k == 2 ? missing : 1.0f) : (k == 3 ? -0.0f : 0.0f));
    }
    selection.resize(size_t(c.maskRows));
    COL* mask = DsNewVector(c.maskRows, 'F');
    COL* column = DsNewVector(c.rows, c.type);
    ASSERT_TRUE(mask && column);
    for (int32_t row = 1; row <= c.maskRows; ++row) DsSetVectorFloat(mask, row, selection[size_t(row - 1)]);
    for (int32_t row = 1; row <= c.rows; ++row)
      c.type == 'F' ? DsSetVectorFloat(column, row, float(row))
                    : DsSetVectorString(column, row, std::to_string(row).c_str());
    for (int direction : {-1, 1}) {
      // Each row as text, "M" or "" for a new one.
      std::vector<std::string> expected;
      for (int32_t row = 1; row <= c.rows; ++row) {
        const bool selected = row <= c.maskRows && selection[size_t(row - 1)] != 0.0f;
        if (selected && direction > 0) expected.push_back(c.type == 'F' ? "M" : "");
        if (!selected || direction > 0) expected.push_back(std::to_string(row));
      }
      int code = 0;
      COL* made = ShiftColumnMasked(column, mask, direction, &code);
      ASSERT_NE(made, nullptr) << code;
      ASSERT_EQ(made->length, int32_t(expected.size())) << c.type << c.rows << ' ' << direction;
      for (int32_t row = 1; row <= made->length; ++row) {
        std::string got;
        if (c.type == 'F') {
          float value = 0;
          DsGetVectorFloat(made, row, &value);
          got = std::isnan(value) ? "M" : std::to_string(int(value));
        } else {
          char text[kDsTextCellSize + 1] = "";
          DsGetVectorString(made, row, text);
          got = text;
        }
        ASSERT_EQ(got, expected[size_t(row - 1)]) << c.type << c.rows << ' ' << direction << " row " << row;
      }
      DsFreeColumn(&made);
    }
    DsFreeColumn(&mask);
    DsFreeColumn(&column);
  }
}

}  // namespace
