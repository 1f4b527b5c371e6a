/*
 * Runs the column commands and the sheet copies on small sheets and compares what they leave
 * behind. Most command tests run a script that builds S from a shared prologue, then compare the
 * sheet's text layout and the list of reports; others call the command or copy functions directly.
 * Failures are provoked by arming a fault in the data system or in the allocator, and an armed
 * fault has to be disarmed before anything else runs. Tests that run several scripts in a row
 * empty S and the reports in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/column_commands.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "script_run.h"

namespace {

constexpr const char* kP = "DATASHEET S;\nFLOATCOL a[1] = 1, b[2] = 2, c[3] = 3;\n";

// Scripts run against the fixture's sheet S, and sheets built through the
// data system.
class ColumnCommands : public ScriptRun {
 protected:
  void TearDown() override {
    // A fault armed by one test could otherwise fire in the next. It is disarmed before the base
    // class cleans up, so that the cleanup does not meet it either.
    for (DsFault fault : {DsFault::kCopyColumnTo, DsFault::kMoveColumnTo, DsFault::kNewDataSheet})
      DsFailAfter(fault, -1);
    ScriptRun::TearDown();
  }
  // Each place of the sheet: "name=v,v" ("#n" for an unnamed column n, "-"
  // for a place without a column), separated by blanks.
  static std::string Layout(int32_t sheet) {
    std::string layout;
    for (int32_t c = 1; c <= DsGetColumnCount(sheet); ++c) {
      if (!layout.empty()) layout += " ";
      char name[kDsNameSize] = "";
      if (!DsColumnExists(sheet, c) || DsGetColumnName(sheet, c, name) != 0) {
        layout += "-";
        continue;
      }
      layout += name[0] ? std::string(name) : "#" + std::to_string(c);
      layout += "=";
      const COL* column = DsGetColumn(sheet, c);
      // Cells are read as floats from block 0 and cut to integers, so the layout suits short float
      // columns with whole values.
      for (int32_t row = 0; column && row < column->length; ++row) {
        const auto* values = static_cast<const float*>(DsLockBlockForReading(column, 0));
        layout += (row ? "," : "") + std::to_string(int(values[row]));
      }
    }
    return layout;
  }
  // A new sheet with the named float columns and their values.
  int16_t Sheet(const char* name, std::initializer_list<std::pair<const char*, std::vector<float>>> columns) {
    int16_t sheet = 0;
    EXPECT_EQ(DsNewDataSheet(context_->dataSet, name, &sheet, -1), 0);
    Fill(sheet, columns);
    return sheet;
  }
  static void Fill(int32_t sheet, std::initializer_list<std::pair<const char*, std::vector<float>>> columns) {
    for (const auto& [name, values] : columns) {
      int c = DsAppendColumn(sheet, 'F');
      EXPECT_EQ(DsSetColumnName(sheet, c, name), 0);
      for (size_t row = 0; row < values.size(); ++row) DsSetCellFloat(sheet, c, int32_t(row + 1), values[row]);
    }
  }
  int SecondSheets() const {
    int count = 0;
    DsForEachSheet(
        context_->secondDataSet, [](int32_t, void* data) { return ++*static_cast<int*>(data), 0; }, &count);
    return count;
  }
  // With every column dropped, the prologue can declare a, b and c at places 1 to 3 again.
  void FreshS() {
    ASSERT_EQ(DsSetColumnCount(sheet_, 0), 0);
    Clear();
  }
};

// Pairings beyond the golden scripts: what each leaves in S.
TEST_F(ColumnCommands, PairingsReadTheirSourcesAsTheyWere) {
  struct Case {
    const char* command;
    const char* layout;
  };
  // In the append case the single target b is continued to c: b gets a's 1 at its end, and c gets
  // b's old 2,2, not the lengthened 2,2,1. In the exchange case the second pair names the same two
  // columns again and does not swap them back. Where a target already has a name, the name stays
  // with its place.
  const Case cases[] = {
      // Moves in one sheet that cross: every pair reads the column as it was.
      {"MoveCol {3, 1} to {1, 3};", "a=3,3,3 b=2,2 c=1"},
      {"CopyCol {2, 3} to {3};", "a=1 b=2,2 c=2,2 #4=3,3,3"},
      // One to many: copies to all but the last pair made, which takes the
      // move and the name; the source then goes.
      {"MoveCol {1} to {4..6};", "b=2,2 c=3,3,3 a=1 #4=1 #5=1"},
      {"MoveCol {3} to {1..3} ShiftLeft = NONE;", "a=3,3,3 b=3,3,3 c=3,3,3"},
      {"AppendCol {a, b} to {b};", "a=1 b=2,2,1 c=3,3,3,2,2"},
      {"ExchangeCol {a, b} to {b, a};", "a=2,2 b=1 c=3,3,3"},
  };
  for (const Case& c : cases) {
    FreshS();
    EXPECT_EQ(Run(std::string(kP) + c.command), 1) << c.command;
    EXPECT_EQ(Layout(sheet_), c.layout) << c.command;
    EXPECT_EQ(Reports(), std::vector<Report>{}) << c.command;
    EXPECT_EQ(SecondSheets(), 0) << c.command;
  }
}

TEST_F(ColumnCommands, ExchangeLeavesNoSheetInTheSecondDataSet) {
  EXPECT_EQ(Run(std::string(kP) + "FLOATCOL d[1] = 4, e[2] = 5;\nExchangeCol {1..2} to {4..5};"), 1);
  // Columns 1 and 4 and columns 2 and 5 have swapped their values, but not their names.
  EXPECT_EQ(Layout(sheet_), "a=4 b=5,5 c=3,3,3 d=1 e=2,2");
  EXPECT_EQ(SecondSheets(), 0);
  // Nor when the exchange fails half-way.
  FreshS();
  DsFailAfter(DsFault::kMoveColumnTo, 0);
  EXPECT_EQ(Run(std::string(kP) + "FLOATCOL d[1] = 4, e[2] = 5;\nExchangeCol {1..2} to {4..5};"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{kDsOutOfMemory, 4, -1, ""}}));
  EXPECT_EQ(SecondSheets(), 0);
  // Nor when that sheet cannot be made.
  FreshS();
  DsFailAfter(DsFault::kNewDataSheet, 0);
  EXPECT_EQ(Run(std::string(kP) + "FLOATCOL d[1] = 4, e[2] = 5;\nExchangeCol {1..2} to {4..5};"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{20046, 4, -1, "ExchangeCol"}}));
  // The helper sheet is asked for before any column is touched, so S still has all five columns as
  // declared.
  EXPECT_EQ(Layout(sheet_), "a=1 b=2,2 c=3,3,3 d=4 e=5,5");
}

TEST_F(ColumnCommands, AFailedAppendStopsAndChangesNothing) {
  EXPECT_EQ(Run(std::string(kP) + "STRINGCOL t[1] = \"q\";\nAppendCol {t} to {a};\nPrint \"after\".;"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{97, 4, -1, ""}}));
  EXPECT_EQ(output_.Text(), "");
  // Layout reads cells as floats, which means nothing for the text column t, so only a's part is
  // compared.
  EXPECT_EQ(Layout(sheet_).substr(0, 4), "a=1 ");
}

TEST_F(ColumnCommands, AFailedCopyStopsThePairing) {
  // One copy succeeds and the second fails. The target {5} is continued to 5..7, so 3 to 7 is
  // done, 2 to 6 fails and 1 to 5 is not tried.
  DsFailAfter(DsFault::kCopyColumnTo, 1);
  EXPECT_EQ(Run(std::string(kP) + "CopyCol {1..3} to {5};"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{kDsOutOfMemory, 3, -1, ""}}));
  EXPECT_EQ(Layout(sheet_), "a=1 b=2,2 c=3,3,3 - - - #7=3,3,3");  // backward: 7 first, then 6 fails
}

TEST_F(ColumnCommands, ABreakBeforeTheWorkDoesNothing) {
  ASSERT_EQ(Run(kP), 1);
  UtlRequestUserBreak();
  EXPECT_EQ(ColumnCommand("{1} to {5}", 3, 9, ColumnCommandKind::kCopy), 0);
  EXPECT_EQ(Reports(), (std::vector<Report>{{20273, -1, -1, ""}}));
  EXPECT_FALSE(DsColumnExists(sheet_, 5));
  EXPECT_EQ(DsGetColumnCount(sheet_), 3);
}

// Texts that fail while parsing, and a token copy or list that finds no
// memory: the sanitizer finds anything left behind.
TEST_F(ColumnCommands, FailedParsesLeaveNothingBehind) {
  ASSERT_EQ(Run(kP), 1);
  struct Case {
    const char* text;
    int number;
  };
  for (const Case& c : {Case{"{1} bogus {5}", 73}, Case{"{1} to {2} ShiftLeft No", 64}, Case{"{1} to {2} {3}", 91},
                        Case{"{1} Order", 73}}) {
    Clear();
    EXPECT_EQ(ColumnCommand(c.text, 3, 9, ColumnCommandKind::kMove), 0) << c.text;
    ASSERT_FALSE(Reports().empty()) << c.text;
    EXPECT_EQ(Reports()[0].number, c.number) << c.text;
    ResetRunStop();
  }
  EXPECT_EQ(Layout(sheet_), "a=1 b=2,2 c=3,3,3");
  // Some failures are borne (a matrix not cut to size), so every one is tried.
  bool tokenCopyFailed = false;
  int result = 0;
  // Fails the k-th allocation for k = 1 to 200. Once k is beyond the allocations the command
  // makes, the command succeeds, so the last result has to be 1. An earlier round that succeeds
  // only writes the same copy to column 5 again.
  for (int k = 1; k <= 200; ++k) {
    Clear();
    UtlFailAllocationAt(k);
    result = ColumnCommand("DataSheet = S {1} to {5}", 3, 9, ColumnCommandKind::kCopy);
    UtlFailAllocationAt(0);
    ResetRunStop();
    if (result == 0) {
      EXPECT_FALSE(Reports().empty()) << k;
      // Position 21 is the starting column 9 plus the 12 characters that precede S in the text.
      tokenCopyFailed = tokenCopyFailed || Reports() == std::vector<Report>{{20046, 3, 21, ""}};
    }
  }
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(tokenCopyFailed);
  EXPECT_EQ(Layout(sheet_), "a=1 b=2,2 c=3,3,3 - #5=1");
}

// ---------------------------------------------------------------- COPYDS and COPYTONEWDS

class SheetCopies : public ColumnCommands {
 protected:
  void SetUp() override {
    ColumnCommands::SetUp();
    Fill(sheet_, {{"a", {1}}, {"b", {2, 2}}});
  }
};

TEST_F(SheetCopies, CopyDSWritesFromWhereItIsTold) {
  struct Case {
    int16_t where;
    const char* layout;
  };
  // -1 replaces what T held, 0 puts the columns after the last one, and 3 writes from column 3 on,
  // which leaves place 2 empty.
  for (const Case& c : {Case{-1, "a=1 b=2,2"}, Case{0, "z=9 a=1 b=2,2"}, Case{3, "z=9 - a=1 b=2,2"}}) {
    int16_t t = Sheet("T", {{"z", {9}}});
    EXPECT_EQ(COPYDS(static_cast<int16_t>(sheet_), t, c.where), 1) << c.where;
    EXPECT_EQ(Layout(t), c.layout) << c.where;
    EXPECT_EQ(Reports(), std::vector<Report>{}) << c.where;
    DsRemoveDataSheet(t, 0);
  }
}

TEST_F(SheetCopies, CopyDSSaysWhenItDidNotCopy) {
  int16_t t = Sheet("T", {{"z", {9}}});
  int16_t empty = Sheet("E", {});
  // A source without columns counts as a success, and T keeps z even with -1.
  EXPECT_EQ(COPYDS(empty, t, -1), 1);
  EXPECT_EQ(Layout(t), "z=9");
  EXPECT_EQ(Reports(), std::vector<Report>{});

  EXPECT_EQ(COPYDS(777, t, -1), 0);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Layout(t), "z=9");

  Clear();
  DsFailAfter(DsFault::kCopyColumnTo, 0);
  EXPECT_EQ(COPYDS(static_cast<int16_t>(sheet_), t, 0), 0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].number, kDsOutOfMemory);
}

TEST_F(SheetCopies, CopyToNewDSMakesTheSheetOrLeavesNone) {
  int16_t n = 0;
  EXPECT_EQ(COPYTONEWDS(static_cast<int16_t>(sheet_), "N", 0, -1, &n), 1);
  EXPECT_EQ(n, DsFindSheetByName(context_->dataSet, "N"));
  EXPECT_GT(n, 0);
  EXPECT_LT(n, kDsFirstSecondSheet);
  EXPECT_EQ(Layout(n), "a=1 b=2,2");
  // The third argument selects the data set: 0 gave a sheet number below kDsFirstSecondSheet, 1
  // gives one from there on.
  EXPECT_EQ(COPYTONEWDS(static_cast<int16_t>(sheet_), "N2", 1, -1, &n), 1);
  EXPECT_GE(n, kDsFirstSecondSheet);
  EXPECT_EQ(Layout(n), "a=1 b=2,2");
  EXPECT_EQ(Reports(), std::vector<Report>{});

  DsFailAfter(DsFault::kNewDataSheet, 0);
  EXPECT_EQ(COPYTONEWDS(static_cast<int16_t>(sheet_), "N3", 0, -1, &n), 0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].number, kDsOutOfMemory);
  EXPECT_EQ(Reports()[0].argument, "N3");
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "N3"), kDsNoSuchSheet);

  Clear();
  // a is copied and b fails. The half-filled sheet is removed again and n is set to -1.
  DsFailAfter(DsFault::kCopyColumnTo, 1);
  EXPECT_EQ(COPYTONEWDS(static_cast<int16_t>(sheet_), "N4", 0, -1, &n), 0);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "N4"), kDsNoSuchSheet);
  EXPECT_EQ(Reports().size(), 1u);
}

}  // namespace
