/*
 * Runs short scripts, and some direct engine calls, against the fixture's sheet and checks the
 * column formats, values and reports they leave. Script tests mostly start through RunFresh, which
 * empties the sheet, and then read results back through Format, Values and Reports. Tests that
 * need columns made through the engine calls use Run or the command functions instead, because
 * RunFresh would delete those columns. Sheets, raw columns and system defaults that a test makes
 * or changes beyond the fixture's sheet are put back at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/format_commands.h"
#include "commands/unstack.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"
#include "script_run.h"

namespace {

// Scripts on the fixture's sheet S, whose places are emptied before each.
class SheetCommands : public ScriptRun {
 protected:
  // Cutting the column count to 0 removes the columns of earlier scripts, and Clear drops their
  // reports, so what is checked afterwards comes from this text alone.
  int RunFresh(const std::string& text) {
    DsSetColumnCount(sheet_, 0);
    Clear();
    return Run(text);
  }
  // Packs a column's display format into one string such as "12 R D 2", so that one comparison
  // covers width, justification, type and precision. A name that is not found, or a format that
  // cannot be read, gives "none".
  std::string Format(int32_t sheet, const char* name) {
    int column = DsFindColumnByName(sheet, name);
    DsDisplayFormat format{};
    if (column <= 0 || DsGetColumnFormat(sheet, column, &format) != 0) return "none";
    return std::to_string(format.width) + " " + format.justification + " " + format.format + " " +
           std::to_string(format.precision);
  }
  // Rows count from 1 up to the column's length. The read's status is not checked, so a read that
  // writes nothing shows as 0.
  static std::vector<float> Values(int32_t sheet, int32_t column) {
    std::vector<float> values;
    for (int32_t row = 1; row <= DsGetColumnLength(sheet, column); ++row) {
      float value = 0;
      DsGetFloatValue(sheet, column, row, &value);
      values.push_back(value);
    }
    return values;
  }
  // Both ends are included: Sequence(9, 12) is 9, 10, 11, 12. A start past the end gives an empty
  // list.
  static std::vector<float> Sequence(int from, int to) {
    std::vector<float> values;
    for (int v = from; v <= to; ++v) values.push_back(float(v));
    return values;
  }
};

constexpr const char* kV = "DATASHEET S;\nFLOATCOL v = addseq(2, -12.5, 1247);\n";  // -12.5, 1234.5

// The rows show the limits as well as the settings: 30 + 2 ends at width 31, 6 - 5 at width 4,
// precision 9 at 7 and precision 2 - 3 at 0. An automatic width follows the longest number:
// 1234.50 has 7 characters and gives 9, 1234.50000 has 10 and gives 12.
TEST_F(SheetCommands, FormatColSetsAbsoluteRelativeAndAutomaticSettings) {
  struct Case {
    const char* lines;
    const char* format;  // width, justification, type, precision
    std::vector<int> reports;  // an error among them fails the run
  } cases[] = {
      {"", "12 R D 2", {}},
      {"FormatCol {v} Width = 20;", "20 R D 2", {}},
      {"FormatCol {v} Width = 30;\nFormatCol {v} Width = @+2;", "31 R D 2", {}},
      {"FormatCol {v} Width = 6;\nFormatCol {v} Width = @-5;", "4 R D 2", {}},
      {"FormatCol {v} Precision = 2;\nFormatCol {v} Width = Auto;", "9 R D 2", {}},
      // A precision written beside an automatic width is applied, and the
      // width is computed with it.
      {"FormatCol {v} Precision = 5;\nFormatCol {v} Width = Auto Precision = 2;", "9 R D 2", {}},
      {"FormatCol {v} Precision = 5;\nFormatCol {v} Width = @Auto;", "12 R D 5", {}},
      // So is a width written beside a relative precision.
      {"FormatCol {v} Width = 20 Precision = @+1;", "20 R D 3", {}},
      {"FormatCol {v} Precision = 9;", "12 R D 7", {10590}},
      {"FormatCol {v} Precision = 2;\nFormatCol {v} Precision = @-3;", "12 R D 0", {}},
      // The automatic width counts with the format type the column has.
      {"FormatCol {v} Justification = left FormatType = Currency Width = Auto;", "9 L $ 2", {}},
      {"FormatCol {v} FormatType = Currency;\nFormatCol {v} Width = Auto;", "10 R $ 2", {}},
      {"FormatCol {v} FormatType = S;\nFormatCol {v} Width = @auto;", "11 R S 2", {}},
      {"FormatCol {v} Width = @A;", "12 R D 2", {68}},
      {"FormatCol {v} FormatType = \"As Is\" Justification = C;", "12 C D 2", {}},
  };
  for (const Case& c : cases) {
    // Numbers under 10000 are errors and stop the run, so 68 goes with a result of -1, while 10590
    // is only reported and the run still returns 1.
    bool error = std::any_of(c.reports.begin(), c.reports.end(), [](int n) { return n < 10000; });
    EXPECT_EQ(RunFresh(std::string(kV) + c.lines), error ? -1 : 1) << c.lines;
    EXPECT_EQ(Format(sheet_, "v"), c.format) << c.lines;
    std::vector<int> numbers;
    for (const Report& report : Reports()) numbers.push_back(report.number);
    EXPECT_EQ(numbers, c.reports) << c.lines;
  }
}

// The three umlauts take six bytes but give width 4, so characters are counted and not bytes. The
// long name has 21 characters and gives 22, although its only value is 1.
TEST_F(SheetCommands, AutomaticWidthsCountCharactersAndNames) {
  EXPECT_EQ(RunFresh("DATASHEET S;\nSTRINGCOL t[2] = \"äöü\";\nFLOATCOL averyveryverylongname[1] = 1;\n"
                     "FLOATCOL e[1] = 1;\nFormatCol {1..3} Width = Auto;"),
            1);
  EXPECT_EQ(Format(sheet_, "t"), "4 L C 0");
  EXPECT_EQ(Format(sheet_, "averyveryverylongname"), "22 R D 2");
  // The sheet has three columns here, so column 9 does not exist and the width falls back to 12.
  EXPECT_EQ(ColumnDisplayWidth(sheet_, 9, 2, 'D'), 12);
  int empty = DsAppendColumn(sheet_, 'F');
  // An empty float column has no largest value: the widest number counts.
  EXPECT_EQ(ColumnDisplayWidth(sheet_, empty, 2, 'D'), 43);
}

// Follows one command through its three targets: the sheets listed, the current sheet's columns by
// way of {ALL}, and the system default when no sheet is named.
TEST_F(SheetCommands, DefaultFormatsOfSheetsAndTheSystem) {
  int16_t other = 0;
  ASSERT_EQ(DsNewDataSheet(context_->dataSet, "S2", &other, -1), 0);
  EXPECT_EQ(RunFresh("DefaultFormatDS {S, S2} Width = 15 Justification = L NumCols = 10;"), 1) << Reports().size();
  for (int32_t sheet : {sheet_, int32_t{other}}) {
    int16_t last = 0;
    EXPECT_EQ(DsGetLastColumn(sheet, &last), 0);
    EXPECT_EQ(last, 10);
    DsDisplayFormat format{};
    DsGetSheetDefaultFormat(sheet, &format);
    EXPECT_EQ(format.width, 15);
    EXPECT_EQ(format.justification, 'L');
    // The command gave no precision, so the default of 2 must survive the change of width and
    // justification.
    EXPECT_EQ(format.precision, 2);
  }
  // A sheet of more columns keeps them; a name not found is -9 and the
  // others are still done.
  EXPECT_EQ(RunFresh("DefaultFormatDS DataSheet = {nosuch S2} NumCols = 4 Precision = 3;"), -1);
  // Reports compare as number, line, column and argument. Column 17 counts from 1 and is where the
  // text after "DefaultFormatDS " begins, not where the unknown name stands.
  EXPECT_EQ(Reports(), (std::vector<Report>{{-9, 1, 17, "nosuch"}}));
  EXPECT_EQ(DsGetColumnCount(other), 10);
  DsDisplayFormat format{};
  DsGetSheetDefaultFormat(other, &format);
  EXPECT_EQ(format.precision, 3);
  // FormatCol {ALL} sets the sheet's default of the type as well.
  EXPECT_EQ(RunFresh("DATASHEET S;\nSTRINGCOL t[1] = \"a\";\nFormatCol {ALL} FormatType = Character Width = 7;\n"
                     "STRINGCOL u[1] = \"b\";"),
            1);
  EXPECT_EQ(Format(sheet_, "t"), "7 L C 0");
  // Column u is made after the FormatCol command, so it can only have width 7 from the sheet's
  // default for text columns.
  EXPECT_EQ(Format(sheet_, "u"), "7 L C 0");
  // Without a sheet the system's default changes, for sheets made later.
  DsDisplayFormat kept{};
  int16_t count = 0;
  // The system default outlives the sheets of this test, so it is read before the change and set
  // again below. Without that, sheets made later in the same process could start with width 9.
  DsGetDefaultFormat('F', &kept, &count);
  EXPECT_EQ(RunFresh("DefaultFormatDS Width = 9 NumCols = 20;"), 1);
  DsDisplayFormat now{};
  int16_t nowCount = 0;
  DsGetDefaultFormat('F', &now, &nowCount);
  EXPECT_EQ(now.width, 9);
  EXPECT_EQ(nowCount, 20);
  int16_t later = 0;
  ASSERT_EQ(DsNewDataSheet(context_->dataSet, "S3", &later, -1), 0);
  DsGetSheetDefaultFormat(later, &format);
  EXPECT_EQ(format.width, 9);
  DsSetDefaultFormat(kept, count);
  DsRemoveDataSheet(other, 0);
  DsRemoveDataSheet(later, 0);
}

// A format type of Character makes the inserted column a text column. It takes position 3, so c3
// moves to 4.
TEST_F(SheetCommands, InsertColMakesATextColumnOfTheFormat) {
  EXPECT_EQ(RunFresh("DATASHEET S;\nFLOATCOL c1[1] = 1, c2[1] = 2, c3[1] = 3, c4[1] = 4, c5[1] = 5;\n"
                     "InsertCol Column = 3 NewColName = n FormatType = Character Description = \"made here\";"),
            1);
  char type = 0;
  ASSERT_EQ(DsGetColumnType(sheet_, 3, &type), 0);
  EXPECT_EQ(type, 'S');
  EXPECT_EQ(Format(sheet_, "n"), "12 L C 0");
  EXPECT_EQ(DsFindColumnByName(sheet_, "c3"), 4);
  char text[kDsDescriptionSize] = {};
  EXPECT_EQ(DsGetColumnDescription(sheet_, 3, text, sizeof text), 0);
  EXPECT_STREQ(text, "made here");
  // NewColName names a column, never a number or the next new column.
  EXPECT_EQ(RunFresh("DATASHEET S;\nFLOATCOL c1[1] = 1;\nModifyColSpecs Column = 1 NewColName = 4;"), -1);
  // Column 40 is the place of the 4 itself in the third line, so this report points at the value
  // and not at its option.
  EXPECT_EQ(Reports(), (std::vector<Report>{{166, 3, 40, "4"}}));
}

// Calls the command function directly, where 0 is success and 1 is failure. The positions are
// passed as -1 and come back in the reports.
TEST_F(SheetCommands, UnstackReportsItsFailuresInItsResult) {
  DsSetColumnCount(sheet_, 0);
  int g = DsAppendColumn(sheet_, 'F');
  DsSetColumnName(sheet_, g, "g");
  for (int row = 1; row <= 12; ++row) DsSetCellFloat(sheet_, g, row, float(row));
  for (int c = 2; c <= 4; ++c) DsSetCellFloat(sheet_, DsAppendColumn(sheet_, 'F'), 1, 0);
  // No DATASHEET statement runs here, so the sheet in which g and {2..4} are looked up has to be
  // set by hand.
  context_->currentSheet = static_cast<int16_t>(sheet_);
  Clear();
  // Three targets of 3 rows hold 9 of the 12 values, which is refused with 304. With 4 rows each,
  // 3 x 4 = 12 fits, and the last target gets 9 to 12.
  EXPECT_EQ(UnstackColCommand("Column = g {2..4} Lengths = {3}", -1, -1), 1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{304, -1, -1, ""}}));
  Clear();
  EXPECT_EQ(UnstackColCommand("Column = g {2..4} Lengths = {4}", -1, -1), 0);
  EXPECT_EQ(Values(sheet_, 4), Sequence(9, 12));
  EXPECT_EQ(Reports().size(), 0u);
  Clear();
  EXPECT_EQ(UnstackColCommand("Column = g {2}", -1, -1), 1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{306, -1, -1, ""}}));
  // The failures were reported outside a script run, so the stop they may have raised is reset
  // before the test ends.
  ResetRunStop();
}

// The column's name reads like a Lengths option. If it were parsed as command text the cut would
// not be at 5 rows, so the result of 1 to 5 and 6 to 10 shows that it is taken as a name only.
TEST_F(SheetCommands, UnstackByNumberTakesNamesThatWouldChangeTheText) {
  DsSetColumnCount(sheet_, 0);
  int g = DsAppendColumn(sheet_, 'F');
  DsSetColumnName(sheet_, g, "g, Lengths = {1}");
  for (int row = 1; row <= 10; ++row) DsSetCellFloat(sheet_, g, row, float(row));
  int16_t target = 0;
  ASSERT_EQ(DsNewDataSheet(context_->dataSet, "T", &target, -1), 0);
  Clear();
  EXPECT_EQ(UnstackColumnByNumber(static_cast<int16_t>(sheet_), 1, target, 1, 5), 0);
  EXPECT_EQ(Reports().size(), 0u);
  EXPECT_EQ(Values(target, 1), Sequence(1, 5));
  EXPECT_EQ(Values(target, 2), Sequence(6, 10));
  EXPECT_EQ(DsGetColumnCount(target), 2);
  // A source without values is not one to cut.
  EXPECT_EQ(UnstackColumnByNumber(static_cast<int16_t>(sheet_), 7, target, 1, 5), 1);
  EXPECT_EQ(Reports().back().number, 108);
  ResetRunStop();
  DsRemoveDataSheet(target, 0);
}

TEST_F(SheetCommands, ExtractRowsCrossesBlocksBothWays) {
  const int64_t locks = DsLockedBlockCount();
  COL* column = DsNewColumn(20000, 'F');
  // Each row holds its own number, so a copied value tells which row it came from. Floats hold
  // whole numbers of this size exactly, which allows plain equality.
  for (int32_t row = 1; row <= column->length; ++row) DsSetVectorFloat(column, row, float(row));
  int status = -1;
  COL* forwards = ExtractRows(column, 16000, 16300, &status);
  ASSERT_NE(forwards, nullptr);
  EXPECT_EQ(forwards->length, 301);
  // The start is cut back to the column's length, so rows 20000 down to 2 are copied, 19999 in
  // all.
  COL* backwards = ExtractRows(column, 30000, 2, &status);
  ASSERT_NE(backwards, nullptr);
  EXPECT_EQ(backwards->length, 19999);
  float first = 0, last = 0, middle = 0;
  DsGetVectorFloat(forwards, 1, &first);
  DsGetVectorFloat(forwards, 301, &last);
  EXPECT_EQ(first, 16000);
  EXPECT_EQ(last, 16300);
  DsGetVectorFloat(backwards, 1, &first);
  DsGetVectorFloat(backwards, 19999, &last);
  // Entry k of the backwards copy holds row 20001 - k, so entry 20000 - 16128 = 3872 holds 16129.
  DsGetVectorFloat(backwards, 20000 - 16128, &middle);
  EXPECT_EQ(first, 20000);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(middle, 16129);
  // A range wholly past the end gives no column but status 0, so callers must read the status to
  // tell this from a failure.
  EXPECT_EQ(ExtractRows(column, 20001, 20005, &status), nullptr);
  EXPECT_EQ(status, 0);
  // The next block lock is made to fail, which has to come back as status 75. The fault is
  // switched off again before the columns are freed, and the lock count must match the one taken
  // at the start even after the failed call.
  DsFailAfter(DsFault::kLockBlock, 0);
  EXPECT_EQ(ExtractRows(column, 1, 5, &status), nullptr);
  EXPECT_EQ(status, 75);
  DsFailAfter(DsFault::kLockBlock, -1);
  EXPECT_EQ(DsLockedBlockCount(), locks);
  for (COL* c : {column, forwards, backwards}) DsFreeColumn(&c);
}

TEST_F(SheetCommands, ConvertAndFillEdgeCases) {
  // An empty float column only changes how it shows.
  DsSetColumnCount(sheet_, 0);
  int empty = DsAppendColumn(sheet_, 'F');
  DsSetColumnName(sheet_, empty, "e");
  Clear();
  EXPECT_EQ(Run("Convert {e} ftos;"), 1);
  EXPECT_EQ(Format(sheet_, "e"), "12 R C 2");
  char type = 0;
  DsGetColumnType(sheet_, empty, &type);
  EXPECT_EQ(type, 'F');
  // A negative count on a sheet without rows names the sheet.
  Clear();
  EXPECT_EQ(Run("FillNumCol {1} missings args = {-1};"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{558, 1, 12, "S"}}));
  // Other holders of a converted column keep their values.
  EXPECT_EQ(RunFresh("DATASHEET S;\nFLOATCOL x = addseq(3);\nFLOATCOL y = x;\nConvert {x} multiply args = {10};"), 1);
  EXPECT_EQ(Values(sheet_, DsFindColumnByName(sheet_, "x")), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(Values(sheet_, DsFindColumnByName(sheet_, "y")), (std::vector<float>{1, 2, 3}));
  // Each column's temporaries go when it is done, so a command does any
  // number of columns.
  DsSetColumnCount(sheet_, 0);
  // The columns are made directly and the script goes through Run, since RunFresh would remove
  // them.
  for (int32_t c = 1; c <= 3000; ++c) DsCreateColumn(sheet_, c, 'F');
  Clear();
  EXPECT_EQ(Run("FillNumCol {1..3000} addseq args = {2};\nConvert {1..3000} add args = {1};"), 1)
      << (Reports().empty() ? 0 : Reports()[0].number);
  // addseq with 2 gives 1, 2 and adding 1 gives 2, 3. Looking at the last column shows that the
  // work reached the end of the range.
  EXPECT_EQ(Values(sheet_, 3000), (std::vector<float>{2, 3}));
}

}  // namespace
