/*
 * Runs short scripts that declare sheets and columns and assign to them, then checks the cells,
 * the printed output and the reported messages. Two tables of cases feed parameterised tests, one
 * for scripts that must succeed silently and one for scripts that must fail with given messages.
 * The remaining tests look at what cells cannot show: they put probe handlers in place of opcodes,
 * make a column store fail on purpose, and run hand-assembled code to reach a typed handler with
 * the wrong types. Probes have no parameters, so they hand their findings back through globals
 * that each test resets first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "column_support.h"
#include "engine/arguments.h"
#include "engine/opcodes.h"

namespace {

using Strings = std::vector<std::string>;

// Adds nothing to its base; it names the suite and is the common parent of the two parameterised
// fixtures.
class ColumnAssign : public ColumnScripts {};

// The column is looked up in sheet S, so each script has to declare that sheet. The cells are
// compared as text, with "M" for a missing value.
struct ScriptCase {
  const char* text;
  const char* column;
  Strings cells;
};

// GoogleTest finds this by argument type and shows the script when a case fails, in place of the
// raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.text; }

class ColumnScriptCells : public ColumnAssign, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ColumnScriptCells, LeaveTheirValuesInTheSheet) {
  const ScriptCase& c = GetParam();
  EXPECT_EQ(Run(c.text), 1) << ::testing::PrintToString(Reported());
  EXPECT_EQ(Cells("S", c.column), c.cells);
  // A result of 1 is not enough: a script that reports something and still carries on fails here.
  EXPECT_TRUE(messages_.Messages().empty());
}

// The text cases count bytes: 26 letters and "01234" make the 31 that are kept. In the next one 30
// plain bytes are followed by a two-byte character, so a cut at 31 would split it and the whole
// character goes, leaving 30. Declaring x[4] over x[2] with the same type keeps the two old cells
// and adds missing ones.
const ScriptCase kScriptCases[] = {
    // Sharing after y = x: writing x copies it first.
    {"DATASHEET S; FLOATCOL x[3] = 2; FLOATCOL y = x; x = 5;", "x", {"5", "5", "5"}},
    {"DATASHEET S; FLOATCOL x[3] = 2; FLOATCOL y = x; x = 5;", "y", {"2", "2", "2"}},
    {"DATASHEET S; STRINGCOL s[2] = \"a\"; STRINGCOL t = s; s = \"b\";", "t", {"a", "a"}},
    {"DATASHEET S; STRINGCOL s[2] = \"a\"; STRINGCOL t = s; s = \"b\";", "s", {"b", "b"}},
    // A column assigned to itself stays as it was.
    {"DATASHEET S; FLOATCOL z[2] = 1; z = z;", "z", {"1", "1"}},
    {"DATASHEET S; FLOATCOL n[2] = 1.5; n = 7;", "n", {"7", "7"}},
    // Texts are cut to 31 bytes, never inside a character.
    {"DATASHEET S; STRINGCOL s[2] = \"abcdefghijklmnopqrstuvwxyz0123456789ABCD\";", "s",
     {"abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz01234"}},
    {"DATASHEET S; STRINGCOL s[1] = \"abcdefghijklmnopqrstuvwxyz0123\xC3\xA9\";", "s",
     {"abcdefghijklmnopqrstuvwxyz0123"}},
    // A redeclaration with another type replaces the column.
    {"DATASHEET S; FLOATCOL x[2] = 1; STRINGCOL x[2] = \"a\";", "x", {"a", "a"}},
    {"DATASHEET S; FLOATCOL x[2] = 1; FLOATCOL x[4];", "x", {"1", "1", "M", "M"}},
    // A NaN arithmetic made is kept as the missing pattern.
    {"DATASHEET S; FLOATCOL q[2] = sqrt(-1.0);", "q", {"M", "M"}},
    // Untyped names take a column on their first assignment and share it.
    {"DATASHEET S; FLOATCOL x[2] = 3; u = x; x = 4;", "u", {"3", "3"}},
    {"DATASHEET S; FLOATCOL x[2] = 3; u = x; u = 9;", "u", {"9", "9"}},
    {"#pragma TypeCheck on\nDATASHEET S; FLOATCOL x[2.0] = 1;", "x", {"1", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ColumnScriptCells, ::testing::ValuesIn(kScriptCases));

// Reported entries are the message number and its text, in order; line belongs to the first
// message alone.
struct ColumnFailureCase {
  const char* text;
  Strings reported;
  int line;
};

void PrintTo(const ColumnFailureCase& c, std::ostream* os) { *os << c.text; }

class ColumnScriptFailures : public ColumnAssign, public ::testing::WithParamInterface<ColumnFailureCase> {};

TEST_P(ColumnScriptFailures, ReportWhatWentWrong) {
  const ColumnFailureCase& c = GetParam();
  EXPECT_NE(Run(c.text), 1);
  EXPECT_EQ(Reported(), c.reported);
  ASSERT_FALSE(messages_.Messages().empty());
  EXPECT_EQ(messages_.Messages().front().line, c.line);
}

const ColumnFailureCase kFailureCases[] = {
    // An empty column is no column to assign from, typed or not.
    {"DATASHEET S;\nFLOATCOL e;\nFLOATCOL f = e;", {"158 S\\e"}, 3},
    {"DATASHEET S;\nFLOATCOL e;\nu = e;", {"158 S\\e"}, 3},
    {"#pragma TypeCheck on\nDATASHEET d, d;", {"-12 d", "302 DATASHEET d, d;"}, 2},
    {"DATASHEET S;\nFLOATCOL x[2];\nc[2] = nosuch;", {"141 []="}, 3},
    {"DATASHEET 5;", {"-30 5", "302 DATASHEET 5;"}, 1},
    {"DATASHEET abcdefghijklmnopqrstuvwxyz0123456;", {"537 abcdefghijklmnopqrstuvwxyz0123456",
                                                       "302 DATASHEET abcdefghijklmnopqrstuvwxyz0123456;"}, 1},
    {"#pragma TypeCheck on\nFLOATCOL x[\"a\"];", {"163 ", "302 FLOATCOL x[\"a\"];"}, 2},
    {"FLOATCOL x[2;", {"146 ", "302 FLOATCOL x[2;"}, 1},
    {"#pragma TypeCheck on\nFLOATCOL x; FLOATCOL x;", {"156 x", "302 FLOATCOL x;"}, 2},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ColumnScriptFailures, ::testing::ValuesIn(kFailureCases));

TEST_F(ColumnAssign, DataSheetDeclarationsMakeTheirSheetCurrent) {
  // Naming d twice is accepted here; under TypeCheck the same statement is an error, as in the
  // failure cases. Both columns are called x, so the cells show which sheet was current at each
  // declaration.
  EXPECT_EQ(Run("DATASHEET d, d; FLOATCOL x[1] = 1; DATASHEET e; FLOATCOL x[1] = 2;"), 1);
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(Cells("d", "x"), Strings{"1"});
  EXPECT_EQ(Cells("e", "x"), Strings{"2"});
  // A second run takes the sheets the first one made.
  int32_t d = DsFindSheetByName(context_->dataSet, "d");
  EXPECT_EQ(Run("DATASHEET d; FLOATCOL y[1] = 3;"), 1);
  // The same sheet number as before shows that the second DATASHEET found d and did not make it
  // anew.
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "d"), d);
  EXPECT_EQ(Cells("d", "y"), Strings{"3"});
}

// ---------------------------------------------------------------- block sheets

int32_t g_blockSheet = 0;
bool g_blockSheetExists = false;
// The existence check has to happen here, while the block is running, because the sheet is gone by
// the time Run returns.
int16_t SeeBlockSheet() {
  g_blockSheet = CurrentContext()->currentSheet;
  g_blockSheetExists = DsSheetExists(g_blockSheet);
  return 1;
}

// The lambda captures nothing so that it can serve as a plain callback; the counter reaches it
// through the data pointer.
int CountSecondSetSheets(uint16_t dataSet) {
  int count = 0;
  auto counted = [](int32_t, void* data) {
    ++*static_cast<int*>(data);
    return 0;
  };
  DsForEachSheet(dataSet, counted, &count);
  return count;
}

TEST_F(ColumnAssign, ABlocksSheetIsCurrentOnlyWhileTheBlockRuns) {
  ScopedOpcodeHandler probe(OpcodeNamed("_TESTCOM1c"), SeeBlockSheet);
  g_blockSheet = 0;
  EXPECT_EQ(Run("DATASHEET S;\n{ FLOATCOL t[2] = 1; _TestCom1; Print t; }\nPrint currentdsname().;"), 1);
  // The two 1s are the cells of t, printed inside the block. The S after them shows that the outer
  // sheet is current again.
  EXPECT_EQ(output_.Text(), "               1\n               1\nS\n");
  EXPECT_GE(g_blockSheet, kDsFirstSecondSheet);
  EXPECT_TRUE(g_blockSheetExists);
  EXPECT_FALSE(DsSheetExists(g_blockSheet));
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ColumnAssign, LoopsLeaveNoBlockSheetBehind) {
  // The first loop leaves by break in its second round, with n at 2, and the second goes through
  // continue 1000 times. Both ways out skip the normal end of the block, yet each round's sheet
  // has to be removed.
  EXPECT_EQ(Run("DATASHEET S;\nLONG n = 0;\nwhile (n < 3) { FLOATCOL t[2] = 1; n++; if (n == 2) break; }\n"
                "LONG k = 0;\nwhile (k < 1000) { FLOATCOL w[1] = 2; k++; continue; }\n"
                "Print currentdsname(), \" \", n, \" \", k.;"),
            1);
  EXPECT_EQ(output_.Text(), "S 2 1000\n");
  EXPECT_EQ(CountSecondSetSheets(context_->secondDataSet), 0);
}

// ---------------------------------------------------------------- bracket assignment

struct Recorded {
  int calls = 0;
  uint32_t entries = 0;
  char destination = 0;
  uint8_t destinationKind = 0;
  int32_t index = 0;
  std::string value;
};
// Cleared before each script, so calls counts the dispatches of that script alone.
Recorded g_recorded;

// Arguments are numbered from the top of the stack: 1 is the value, 2 the index, 3 the
// destination. All are read before PopArgs takes them off, which the handler has to do itself.
int16_t RecordBracketAssign() {
  ++g_recorded.calls;
  g_recorded.entries = GetArgCount();
  g_recorded.destination = GetArgType(3);
  g_recorded.destinationKind = GetArgRecord(3) ? VariableKind(*GetArgRecord(3)) : 0;
  g_recorded.index = GetLONGArg(2);
  // Serves both forms it is installed for: the value is a text for the S destination and a long
  // for the F one.
  g_recorded.value = GetArgType(1) == 's' ? GetSTRINGArg(1) : std::to_string(GetLONGArg(1));
  PopArgs(3);
  return 1;
}

TEST_F(ColumnAssign, BracketAssignmentTypesItsDestinationAndRunsOnce) {
  ScopedOpcodeHandler floats(OpcodeNamed("BR_ASSIGNFll"), RecordBracketAssign);
  ScopedOpcodeHandler texts(OpcodeNamed("BR_ASSIGNSls"), RecordBracketAssign);
  g_recorded = {};
  EXPECT_EQ(Run("c[2] = 5; LONG n = 1;"), 1) << ::testing::PrintToString(Reported());
  EXPECT_EQ(g_recorded.calls, 1);
  EXPECT_EQ(g_recorded.entries, 3u);  // the untyped form took nothing off the stack
  // c was never declared: the type of the value decides, a long giving an 'F' destination and the
  // text further down an 'S' one.
  EXPECT_EQ(g_recorded.destination, 'F');
  EXPECT_EQ(g_recorded.destinationKind, kVarColumnRef);
  EXPECT_EQ(g_recorded.index, 2);
  EXPECT_EQ(g_recorded.value, "5");
  // The statement left the stack as its end found it: the next one ran.
  int32_t n = 0;
  EXPECT_EQ(GetGlobalLONG("n", &n), 1);

  g_recorded = {};
  EXPECT_EQ(Run("t[2] = \"ab\";"), 1);
  EXPECT_EQ(g_recorded.calls, 1);
  EXPECT_EQ(g_recorded.destination, 'S');
  EXPECT_EQ(g_recorded.value, "ab");

  g_recorded = {};
  EXPECT_EQ(Run("w[2] = nosuch;"), -1);
  // An undefined value matches neither form, so the statement fails before a handler is reached.
  EXPECT_EQ(g_recorded.calls, 0);
  EXPECT_EQ(Reported(), Strings{"141 []="});
}

TEST_F(ColumnAssign, BracketAssignmentWithAFormOfNoHandlerStopsAfterOneTry) {
  // F l F has no bracket form: the second dispatch reports, once.
  EXPECT_EQ(Run("DATASHEET S; FLOATCOL x[2] = 1; c[1] = x;"), -1);
  EXPECT_EQ(Reported(), Strings{"141 []="});
}

// ---------------------------------------------------------------- a refused store

TEST_F(ColumnAssign, RefusedStoreKeepsTheDestinationsColumn) {
  // The two declarations store their columns; the assignment's store fails.
  DsFailAfter(DsFault::kStoreColumn, 2);
  // Two stores are let through, one for each declaration, so the third, made by x = y, is the one
  // refused.
  EXPECT_EQ(Run("DATASHEET S; FLOATCOL x[2] = 1; FLOATCOL y[2] = 2; x = y;"), -1);
  // Switched off straight away, or the fault would stay set for later tests.
  DsFailAfter(DsFault::kStoreColumn, -1);
  EXPECT_EQ(Reported(), Strings{"-13 S\\x"});
  EXPECT_EQ(Cells("S", "x"), (Strings{"1", "1"}));
  EXPECT_EQ(Cells("S", "y"), (Strings{"2", "2"}));
  int32_t sheet = DsFindSheetByName(context_->dataSet, "S");
  // An assignment shares the source column, so the refused one must not leave a use of y's column
  // behind, nor give up x's own.
  EXPECT_EQ(DsGetColumn(sheet, DsFindColumnByName(sheet, "x"))->useCount, 1);
  EXPECT_EQ(DsGetColumn(sheet, DsFindColumnByName(sheet, "y"))->useCount, 1);
}

// ---------------------------------------------------------------- typed handlers

TEST_F(ColumnAssign, TypedHandlersCheckTheActualTypes) {
  // Bound while compiling, then run on a float where the column should be.
  CodeAssembler code;
  uint16_t assign = code.Fixed("ASSIGNFl");
  // ASSIGNFl wants a column under a long. The float is pushed first and so lies where the column
  // should be.
  code.ConstantFloat(1.0f).ConstantLong(2).Call(assign);
  EXPECT_EQ(Execute(code), -1);
  EXPECT_EQ(Reported(), Strings{"141 ="});
  // The handler checks the types before it pops, so both values are still on the stack after the
  // refusal.
  EXPECT_EQ(StackCount(), 2u);
}

}  // namespace
