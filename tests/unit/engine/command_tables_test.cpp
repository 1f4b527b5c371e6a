#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"
#include "engine/command_tables.h"
#include "engine/range_lists.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

// Indexes into kTable and into the parsed values, so the order must be that of the table's
// records.
enum Record { kMaximumIterations, kTolerance, kModel, kVerbose, kParams, kFlag };

// A null name ends the table, which leaves six records. Model is required and also takes a text
// without "Model =", which is why many texts below begin with a bare "mymodel".
const CommandTableRecord kTable[] = {
    {"MaximumIterations", kSubLong, 1, 0},
    {"Tolerance", kSubFloat, 3, 0},
    {"Model", kSubValue, kSubPositionalText, kRuleRequired},
    {"Verbose", kSubValue, 2, 0},
    {"Params", kSubNumbers, 1, 0},
    {"Flag", kSubFlag, 0, 0},
    {nullptr, 0, 0, 0},
};

class CommandTables : public RunningContext {
 protected:
  void SetUp() override {
    RunningContext::SetUp();
    // Columns are numbered from 1. The cells set in column 1 make row 4 the last row, which is
    // what END in a row range comes to.
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(DsAppendColumn(sheet_, 'F'), c);
    ASSERT_EQ(DsSetColumnName(sheet_, 2, "b"), 0);
    for (int row = 1; row <= 4; ++row) ASSERT_EQ(DsSetCellFloat(sheet_, 1, row, 0.0f), 0);
  }
  void TearDown() override {
    FreeCommandValues(&values_);
    RunningContext::TearDown();
  }
  // Parses with the command "T" at line 10, column 5.
  CommandValues* Parse(const char* text, CommandTable table = kTable) {
    // Frees the values of the parse before, so a pointer taken from them must not be used after
    // the next Parse. The error starts at -1, which is neither of the results 0 and 1 that the
    // tests expect.
    FreeCommandValues(&values_);
    error_ = -1;
    values_ = ParseCommandArgs("T", text, table, 0, 10, 5, &error_);
    return values_;
  }
  int Kind(int record) const { return values_->kinds[record]; }
  const CommandValue& Value(int record) const { return values_->values[record]; }

  CommandValues* values_ = nullptr;
  int error_ = 0;
};

// The start shared by the messages about illegal values, up to the subcommand's name; the cases
// hold the end.
const char kIllegal[] = "ERROR: In the command \"T\", the value specified for the subcommand \"";

TEST_F(CommandTables, AnEmptyTextGivesNothingAndReportsTheRequiredSubcommand) {
  MessageCapture messages;
  // A failed parse still returns its values, so the pointer alone does not tell success; the error
  // has to be looked at too.
  ASSERT_NE(Parse(""), nullptr);
  EXPECT_EQ(values_->count, 6);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Kind(r), kCmdNotGiven);
  EXPECT_EQ(error_, 1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 346);
  EXPECT_EQ(messages.Last().text, "ERROR: In the command \"T\", the subcommand \"Model\" is required but was not found.");
  // The message has no line although the command has one: there is no token it could point to.
  EXPECT_EQ(messages.Last().line, kUtlNoPosition);
}

struct KindCase {
  const char* text;
  int record;
  int kind;
};

TEST_F(CommandTables, ValuesTakeTheirKinds) {
  const KindCase cases[] = {
      {"mymodel", kModel, kCmdText},
      {"mymodel MaximumIterations = Auto", kMaximumIterations, kCmdAuto},
      {"mymodel MaximumIterations = 12.7", kMaximumIterations, kCmdLong},
      {"mymodel Tolerance = 5%", kTolerance, kCmdPercent},
      {"mymodel Tolerance = 0.5", kTolerance, kCmdFloat},
      {"mymodel Tolerance = auto", kTolerance, kCmdAuto},
      {"mymodel Verbose = YES", kVerbose, kCmdLong},
      {"mymodel Params = {1, 2, 3}", kParams, kCmdVector},
      {"mymodel Flag", kFlag, kCmdFlag},
      {"Model = \"my model\"", kModel, kCmdText},
  };
  // Each text gives Model a value, since otherwise the required rule would add a message and set
  // the error.
  for (const KindCase& c : cases) {
    MessageCapture messages;
    ASSERT_NE(Parse(c.text), nullptr) << c.text;
    EXPECT_EQ(Kind(c.record), c.kind) << c.text;
    EXPECT_EQ(error_, 0) << c.text;
    EXPECT_EQ(messages.Count(), 0u) << c.text;
  }
  Parse("mymodel Tolerance = 5% MaximumIterations = 12.7 Params = {1, 2, 3} Verbose = no");
  EXPECT_STREQ(Value(kModel).text, "mymodel");
  // A percentage keeps its number as written, 5 and not 0.05, so a reader of the value must look
  // at the kind first. For a whole number 12.7 is cut to 12 and not rounded to 13.
  EXPECT_EQ(Value(kTolerance).floatValue, 5.0f);
  EXPECT_EQ(Value(kMaximumIterations).longValue, 12);
  EXPECT_EQ(Value(kVerbose).longValue, 0);
  ASSERT_EQ(Value(kParams).vector->rows, 3);
  EXPECT_EQ(Value(kParams).vector->cols, 1);
  EXPECT_EQ(Value(kParams).vector->Values()[2], 3.0f);
  Parse("Model = \"my model\"");
  EXPECT_STREQ(Value(kModel).text, "my model");
}

struct IllegalCase {
  const char* text;
  int record;
  const char* ending;  // of the message
};

TEST_F(CommandTables, IllegalValuesAreReportedWithFixedTexts) {
  CommandTableRecord noAuto[7];
  std::copy(std::begin(kTable), std::end(kTable), noAuto);
  // The copy has room for the six records and the end mark. Without its subtype MaximumIterations
  // no longer takes the word Auto, so the last case fails with this table where kTable accepts it.
  noAuto[kMaximumIterations].subtype = 0;
  // The percent signs have to come out exactly as they went in, which holds only when the value is
  // never used as a format.
  const IllegalCase cases[] = {
      {"mymodel Verbose = maybe", kVerbose, "Verbose\" is illegal or unrecognizable. The value specified is: maybe."},
      {"mymodel Verbose = %s%n%x", kVerbose, "The value specified is: %s%n%x."},
      {"mymodel Tolerance = 5%%", kTolerance, "The value specified is: 5%%."},
      {"mymodel MaximumIterations = Auto", kMaximumIterations,
       "MaximumIterations\" is illegal or unrecognizable. The value specified is: Auto."},
  };
  for (const IllegalCase& c : cases) {
    MessageCapture messages;
    ASSERT_NE(Parse(c.text, c.record == kMaximumIterations ? noAuto : kTable), nullptr);
    EXPECT_EQ(Kind(c.record), kCmdIllegal) << c.text;
    EXPECT_EQ(error_, 1);
    ASSERT_EQ(messages.Count(), 1u) << c.text;
    const UtlMessage& message = messages.Last();
    EXPECT_EQ(message.number, 346);
    EXPECT_TRUE(message.text.starts_with(kIllegal)) << message.text;
    EXPECT_TRUE(message.text.ends_with(c.ending)) << message.text;
    EXPECT_EQ(message.line, 10);
  }
}

TEST_F(CommandTables, AMisspelledSubcommandIsReportedAtItsTokenAndParsingGoesOn) {
  MessageCapture messages;
  ASSERT_NE(Parse("mymodel\n  Verbos = yes Flag"), nullptr);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 73);
  EXPECT_EQ(messages.Last().argument, "Verbos");
  EXPECT_EQ(messages.Last().line, 11);
  EXPECT_EQ(messages.Last().column, 3);
  // Only the unknown name and its value are passed over: Flag behind them is still taken, and
  // Verbose is not set from a near spelling.
  EXPECT_EQ(Kind(kFlag), kCmdFlag);
  EXPECT_EQ(Kind(kVerbose), kCmdNotGiven);
  EXPECT_EQ(error_, 1);
  // The position is the command's again afterwards.
  EXPECT_EQ(context_->line, 10);
  EXPECT_EQ(context_->column, 5);
}

TEST_F(CommandTables, MissingPartsOfASubcommandAreReported) {
  struct Case {
    const char* text;
    int number;
  };
  // Params needs a group, so a bare 1 gives 74. A missing "=" gives 64 and a missing value 460.
  // The last three texts offer another word where Model already has its text, and that gives 73.
  for (const Case& c : {Case{"mymodel Params = 1", 74}, Case{"mymodel Verbose yes", 64},
                        Case{"mymodel Verbose =", 460}, Case{"mymodel other", 73},
                        Case{"mymodel Model = again", 73}, Case{"Model = one two", 73}}) {
    MessageCapture messages;
    ASSERT_NE(Parse(c.text), nullptr);
    ASSERT_GE(messages.Count(), 1u) << c.text;
    // Further messages may follow, so only the first is compared.
    EXPECT_EQ(messages.Messages()[0].number, c.number) << c.text;
    EXPECT_EQ(error_, 1);
  }
}

TEST_F(CommandTables, ASubcommandGivenTwiceKeepsTheLaterValue) {
  const CommandTableRecord table[] = {
      {"Name", kSubValue, 0, 0},
      {"Params", kSubNumbers, 1, 0},
      {"Word", kSubWord, 0, 0},
      {nullptr, 0, 0, 0},
  };
  // The earlier values are owned and freed (LeakSanitizer would see them).
  ASSERT_NE(Parse("Name = first Params = {1} Word one Name = second Params = {2 3} Word two Name = ?x", table),
                  nullptr);
  // Each record has one slot, and a later value replaces the one before it, here down to the third
  // Name. The vector has the two rows of "{2 3}" and not three, so nothing is added to the earlier
  // "{1}".
  EXPECT_EQ(Kind(0), kCmdText);
  EXPECT_STREQ(Value(0).text, "?x");
  ASSERT_EQ(Kind(1), kCmdVector);
  EXPECT_EQ(Value(1).vector->rows, 2);
  EXPECT_STREQ(Value(2).text, "two");
  EXPECT_EQ(error_, 0);
}

TEST_F(CommandTables, SheetsColumnsAndRowsAreResolvedAgainstTheCommandsSheet) {
  int16_t other = 0;
  ASSERT_EQ(DsNewDataSheet(context_->dataSet, "Other", &other, -1), 0);
  ASSERT_EQ(DsAppendColumn(other, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(other, 1, "b"), 0);
  // Two records may share a name. The first DataSheet in the text fills the first of them with the
  // sheet's number, the second fills the other with the name as text.
  const CommandTableRecord table[] = {
      {"Columns", kSubValue, 8, 0},
      {"DataSheet", kSubValue, 3, 0},
      {"DataSheet", kSubValue, 4, 0},
      {"Into", kSubValue, 5, 0},
      {"Group", kSubGroup, 3, 0},  // the first group record takes the first bare group
      {"Rows", kSubGroup, 6, 0},
      {nullptr, 0, 0, 0},
  };
  ASSERT_EQ(SetCurrentDataSheet(sheet_), 0);
  ASSERT_NE(Parse("Columns = {1 b} DataSheet = Other {b} DataSheet = S Rows = {2..END} Into = New", table), nullptr);
  EXPECT_EQ(error_, 0);
  ASSERT_EQ(Kind(0), kCmdColumns);
  ASSERT_EQ(Value(0).columns->count, 2);
  // The list stands before any sheet is named, so "b" is looked up on the command's own sheet,
  // where it is column 2.
  EXPECT_EQ(Value(0).columns->sheets[1], sheet_);
  EXPECT_EQ(Value(0).columns->columns[1], 2);
  EXPECT_EQ(Kind(1), kCmdLong);
  EXPECT_EQ(Value(1).longValue, other);
  EXPECT_EQ(Kind(2), kCmdText);  // the second DataSheet record keeps the name
  EXPECT_STREQ(Value(2).text, "S");
  // The bare group is a column list of the sheet named before it.
  ASSERT_EQ(Kind(4), kCmdColumns);
  // Behind "DataSheet = Other" the same "b" is column 1 of that sheet, so the order of subcommands
  // in the text matters.
  EXPECT_EQ(Value(4).columns->sheets[0], other);
  EXPECT_EQ(Value(4).columns->columns[0], 1);
  ASSERT_EQ(Kind(5), kCmdRanges);
  EXPECT_EQ(Value(5).ranges->firstRows[0], 2);
  EXPECT_EQ(Value(5).ranges->lastRows[0], 4);
  EXPECT_EQ(Kind(3), kCmdLong);  // made, and current
  // Into creates a sheet that does not exist yet and makes it current, so from here on the current
  // sheet is no longer the fixture's.
  EXPECT_EQ(Value(3).longValue, FetchCurrentDataSheet());
  MessageCapture messages;
  Parse("DataSheet = Nowhere", table);
  // DataSheet, unlike Into, makes no sheet: an unknown name is an illegal value.
  EXPECT_EQ(Kind(1), kCmdIllegal);
  EXPECT_EQ(messages.Last().number, 346);
}

TEST_F(CommandTables, TablesOfAHundredRecordsAreRefused) {
  std::vector<CommandTableRecord> table(101, CommandTableRecord{"x", kSubFlag, 0, 0});
  table[100].name = nullptr;
  MessageCapture messages;
  // The null name at index 100 leaves 100 records, which is refused with a message and the length
  // 0. With the end moved to index 99 the length is 99 and is accepted.
  EXPECT_EQ(GetLengthCommandTable(table.data()), 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "GetLengthCommandTable");
  table[99].name = nullptr;
  EXPECT_EQ(GetLengthCommandTable(table.data()), 99);
}

TEST_F(CommandTables, GroupRulesOfTheChecker) {
  const CommandTableRecord table[] = {
      {"A", kSubFlag, 0, kRuleExclusiveGroup},
      {"B", kSubFlag, 0, kRuleExclusiveGroup},
      {"C", kSubFlag, 0, kRuleExcludingGroup},
      {"D", kSubFlag, 0, kRuleExcludingGroup},
      {nullptr, 0, 0, 0},
  };
  struct Case {
    std::vector<bool> missing;
    const char* ending;  // empty when the rules hold
  };
  // True means that the subcommand was not given. The first case gives none, the second A and B,
  // the third A, C and D, and the last A and C, which passes.
  const Case cases[] = {
      {{true, true, true, true}, "at least one of the following subcommands must be specified: A, B, C, D."},
      {{false, false, true, true}, "only one of the following subcommands may be specified at one time: \"A, B\"."},
      {{false, true, false, false},
       "if any of the following subcommands is specified: \"C, D\", then none of these other subcommands may be "
       "specified: \"A, B\"."},
      {{false, true, false, true}, ""},
  };
  for (const Case& c : cases) {
    // A vector<bool> has no array of bool to point to, so the flags are copied into a plain one
    // for the checker.
    bool missing[4];
    std::copy(c.missing.begin(), c.missing.end(), missing);
    std::string text;
    MessageCapture messages;
    int held = CheckSubcommandRules(&text, "T", table, 4, missing, false);
    EXPECT_EQ(held, *c.ending == 0);
    EXPECT_TRUE(text.ends_with(c.ending)) << text;
    EXPECT_EQ(messages.Count(), 0u);  // nothing reported with report off
  }
}

}  // namespace
