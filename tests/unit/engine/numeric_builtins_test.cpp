// The numeric, special-function and summary built-ins on columns of eight
// floats a block: every form's argument order, missing values and
// messages, walks across blocks, the generator's seeding and hooks, and
// what stays on the stack when a built-in fails.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "builtins/numeric_functions.h"
#include "builtins/random_columns.h"
#include "column_support.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/opcode_handlers.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

// A script that leaves a column r, and what r holds and what was reported.
struct ColumnCase {
  // Runs behind a DATASHEET S; prefix, so its column names need no sheet. The pointer owns
  // nothing: a text built at run time has to stay alive in its string until Check returns.
  const char* text;
  // The cells of r as printed, with M for a missing value. The list is empty when the script fails
  // before it makes r.
  Strings cells;
  // One entry a message, as number, space and argument. A message with an empty argument keeps the
  // space, as in "10348 ".
  Strings reported;
};

// Fixture for scripts that leave a column r in sheet S, and for tests that drive handlers and
// column functions directly. Check runs a table of scripts, each on a new sheet, so cases can
// reuse the names x and r.
class NumericBuiltins : public SmallBlockScripts {
 protected:
  // The random source, the clock and the allocation faults outlive a test object. They are put
  // back here because a failed ASSERT leaves a test before its own resetting lines, and they go
  // before the base class tears down so that its work meets no planted failure.
  void TearDown() override {
    SetUniformSource(nullptr);
    SetRandomClock(nullptr);
    UtlFailAllocationAt(0);
    UtlFailNextAllocations(0);
    SmallBlockScripts::TearDown();
  }
  // The result of Run is not looked at, since some cases are meant to fail. What a failing script
  // did shows in its messages and in what r still holds.
  void Check(const std::vector<ColumnCase>& cases) {
    for (const ColumnCase& c : cases) {
      SCOPED_TRACE(c.text);
      Fresh();
      Run(std::string("DATASHEET S; ") + c.text);
      EXPECT_EQ(Cells("S", "r"), c.cells);
      EXPECT_EQ(Reported(), c.reported);
    }
  }
  // A new sheet S, no messages, no stop.
  void Fresh() {
    Clear();
    UtlResetRunStop();
    DsRemoveDataSheet(sheet_, 0);
    int16_t sheet = 0;
    // The call writes a 16-bit number, hence the local. Storing it in sheet_ lets the next Fresh
    // remove this sheet rather than the one already gone.
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, "S", &sheet, -1), 0);
    sheet_ = sheet;
  }
  // Sheet S's float column of the name holding 1, 2, ..., n.
  uint16_t Counting(CodeAssembler& code, const char* name, int32_t n) {
    // The column is made by a script of its own, before the caller executes code. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(Run("DATASHEET S; FLOATCOL " + std::string(name) + " = addseq(" + std::to_string(n) + ");"), 1);
    return code.ColumnVariable(name, 'F');
  }
};

const Strings kNone;
const Strings kOutOfRange = {"10348 "};

// The column x below is (v, missing): the value through the function, and
// missing kept without a call.
TEST_F(NumericBuiltins, MathematicalFunctionsWorkInDoubleAndKeepMissing) {
  struct Case {
    const char* function;
    const char* value;
    const char* result;
  };
  // Function, script text of the value, and the expected first cell. For abs, x is (-2.5, M) and r
  // must be (2.5, M).
  const Case cases[] = {
      {"abs", "-2.5", "2.5"},     {"acos", "0.5", "1.0472"},    {"asin", "0.5", "0.523599"}, {"atan", "1", "0.785398"},
      {"cos", "1", "0.540302"},   {"cosh", "1", "1.54308"},     {"exp", "1", "2.71828"},     {"ln", "10", "2.30259"},
      {"log", "1000", "3"},       {"sin", "1", "0.841471"},     {"sinh", "1", "1.1752"},     {"sqrt", "2", "1.41421"},
      {"tan", "1", "1.55741"},    {"tanh", "1", "0.761594"},
      // A NaN the library makes is missing; infinities stay.
      {"sqrt", "-1", "M"},        {"ln", "0", "-inf"},          {"exp", "100", "inf"},       {"acos", "2", "M"},
  };
  std::vector<ColumnCase> runs;
  std::vector<std::string> texts;
  for (const Case& c : cases)
    texts.push_back(std::string("FLOATCOL x = addseq(2, ") + c.value + ", 0); x[2] = MISSING; FLOATCOL r = " +
                    c.function + "(x);");
  // The pointers are taken only once texts has its final size. Taken while it grew, they could
  // dangle, because reallocation moves the strings and the characters of short ones move with
  // them.
  for (size_t k = 0; k < std::size(cases); ++k) runs.push_back({texts[k].c_str(), {cases[k].result, "M"}, kNone});
  Check(runs);
}

// The values sit where adding a half in float goes wrong. 0.49999997 + 0.5 rounds to 1 although
// round must give 0, and 8388609 + 0.5 rounds to 8388610. The ceiling and truncation of -0.9 must
// print as 0, not -0.
TEST_F(NumericBuiltins, RoundingKeepsLargeValuesAndGivesPlusZero) {
  // x: 0.49999997, -0.9, 2^23 + 1, -1e30, +inf, 8388607.5, missing, 1.5.
  const char* setup =
      "FLOATCOL x = addseq(8); x[1] = 0.49999997; x[2] = -0.9; x[3] = 8388609; x[4] = -1e30;"
      "x[5] = 1e38 * 1e38; x[6] = 8388607.5; x[7] = MISSING; x[8] = 1.5;";
  std::string ceil = std::string(setup) + "FLOATCOL r = ceil(x);";
  std::string round = std::string(setup) + "FLOATCOL r = round(x);";
  std::string trunc = std::string(setup) + "FLOATCOL r = trunc(x);";
  std::string floor = std::string(setup) + "FLOATCOL r = floor(x);";
  Check({
      {ceil.c_str(), {"1", "0", "8.38861e+06", "-1e+30", "inf", "8.38861e+06", "M", "2"}, kNone},
      {round.c_str(), {"0", "-1", "8.38861e+06", "-1e+30", "inf", "8.38861e+06", "M", "2"}, kNone},
      {trunc.c_str(), {"0", "0", "8.38861e+06", "-1e+30", "inf", "8.38861e+06", "M", "1"}, kNone},
      {floor.c_str(), {"0", "-1", "8.38861e+06", "-1e+30", "inf", "8.38861e+06", "M", "1"}, kNone},
  });
  // The halves of 8388607.5 go to 8388608 (ceil, round) or 8388607 (trunc).
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL x = addseq(1, 8388607.5, 0); FLOATCOL r = ceil(x) - trunc(x);"), 1);
  // Six digits print both results as 8.38861e+06, so the table above cannot tell them apart. The
  // difference 8388608 - 8388607 = 1 can.
  EXPECT_EQ(Cells("S", "r"), Strings{"1"});
}

TEST_F(NumericBuiltins, AnglesSubstitutionAndReplacement) {
  // x is (1, M, 3, inf): a plain value, a missing one, the value the scripts look for, and an
  // infinity that has to come through unless its row is replaced.
  const char* x = "FLOATCOL x = addseq(4); x[2] = MISSING; x[4] = 1e38 * 1e38; ";
  auto with = [x](const char* rest) { return std::string(x) + rest; };
  // The first seven scripts replace by value, where MISSING can be what is sought, what is put in,
  // or both. The eighth replaces by the mask m = (0, 1, M, 2): rows 2 and 4 become 7, while the
  // zero and the missing mask cell leave their rows alone.
  const std::string texts[] = {
      with("FLOATCOL r = misstoreal(x, 9);"),        with("FLOATCOL r = realtomiss(x, 3);"),
      with("FLOATCOL r = realtomiss(x, MISSING);"),  with("FLOATCOL r = replace(x, 3, MISSING);"),
      with("FLOATCOL r = replace(x, MISSING, 0);"), with("FLOATCOL r = replace(x, MISSING, MISSING);"),
      with("FLOATCOL r = replace(x, 3, 5);"),
      with("FLOATCOL m = addseq(4, 0, 0); m[2] = 1; m[3] = MISSING; m[4] = 2; FLOATCOL r = replace(x, m, 7);"),
      "FLOATCOL y = addseq(3, 1, 0); y[1] = MISSING; FLOATCOL x = addseq(3, 1, 1) - 2; FLOATCOL r = atan2(y, x);",
      "FLOATCOL r = addseq(1) * atan2(1.0, -1.0);",
      "FLOATCOL r = radtodeg(addseq(2, 3.14159265, 0)); r[2] = MISSING; r = radtodeg(r);",
      "FLOATCOL r = degtorad(addseq(1, 180, 0));",
  };
  // The ninth script has y = (M, 1, 1) and x = (-1, 0, 1), which gives missing, pi/2 and pi/4 and
  // so fixes y as the first argument. The eleventh converts pi to 180 and then 180 again to
  // 10313.2, with the missing cell kept.
  Check({
      {texts[0].c_str(), {"1", "9", "3", "inf"}, kNone},
      {texts[1].c_str(), {"1", "M", "M", "inf"}, kNone},
      {texts[2].c_str(), {"1", "M", "3", "inf"}, kNone},
      {texts[3].c_str(), {"1", "M", "M", "inf"}, kNone},
      {texts[4].c_str(), {"1", "0", "3", "inf"}, kNone},
      {texts[5].c_str(), {"1", "M", "3", "inf"}, kNone},
      {texts[6].c_str(), {"1", "M", "5", "inf"}, kNone},
      {texts[7].c_str(), {"1", "7", "3", "7"}, kNone},
      {texts[8].c_str(), {"M", "1.5708", "0.785398"}, kNone},
      {texts[9].c_str(), {"2.35619"}, kNone},
      {texts[10].c_str(), {"10313.2", "M"}, kNone},
      {texts[11].c_str(), {"3.14159"}, kNone},
  });
}

TEST_F(NumericBuiltins, RunningSumsAndDifferencesOfEveryOrderCrossBlocks) {
  // Ten rows run over the block limit after row 8. A difference of order n leaves the first n rows
  // missing: the third difference of cubes is 3! = 6 from row 4 on, and order 9 has only row 10
  // left, computed from both blocks. An order beyond the length is no error, but one of 0 or below
  // is refused and r keeps its old cells.
  Check({
      {"FLOATCOL r = cumsum(addseq(10));", {"1", "3", "6", "10", "15", "21", "28", "36", "45", "55"}, kNone},
      {"FLOATCOL r = diff(addseq(10) ^^ 3, 3);", {"M", "M", "M", "6", "6", "6", "6", "6", "6", "6"}, kNone},
      {"FLOATCOL r = diff(addseq(10) ^^ 2, 9);", {"M", "M", "M", "M", "M", "M", "M", "M", "M", "0"}, kNone},
      {"FLOATCOL r = diff(addseq(3), 32767);", {"M", "M", "M"}, kNone},
      // The order is a 16-bit number: 65537 is 1, 65536 is 0.
      {"FLOATCOL r = diff(addseq(3), 65537);", {"M", "1", "1"}, kNone},
      {"FLOATCOL r = addseq(2); r = diff(r, 65536);", {"1", "2"}, {"227 diff"}},
      {"FLOATCOL r = addseq(2); r = diff(r, -1);", {"1", "2"}, {"227 diff"}},
  });
}

TEST_F(NumericBuiltins, TestsAndFindWalkEveryBlock) {
  // Rows 3, 9 and 17 put one hit in each of the three blocks, two of them on a block's first row.
  // Row 18 is missing and row 19 infinite.
  const char* f =
      "FLOATCOL f = addseq(20, 0, 0); f[3] = 2; f[9] = -1; f[17] = 0.5; f[18] = MISSING; f[19] = 1e38 * 1e38; ";
  const std::string texts[] = {
      std::string(f) + "FLOATCOL r = find(f);",
      std::string(f) + "FLOATCOL r = addseq(6, 0, 0); r[1] = any(f); r[2] = all(f); r[3] = all(addseq(20));"
                       "f[3] = 0; f[9] = 0; f[17] = 0; r[4] = any(f); r[5] = anymissings(f); r[6] = anymissings(addseq(20));",
      "STRINGCOL s[5] = \"x\"; FLOATCOL r = addseq(2, 0, 0); r[1] = length(s); r[2] = length(find(addseq(3, 0, 0)));",
  };
  // Neither the missing nor the infinite cell counts as true: find leaves out rows 18 and 19, and
  // any gives 0 once the three hits are cleared. A find without hits gives a column of length 0.
  Check({
      {texts[0].c_str(), {"3", "9", "17"}, kNone},
      {texts[1].c_str(), {"1", "0", "1", "0", "1", "0"}, kNone},
      {texts[2].c_str(), {"5", "0"}, kNone},
  });
}

// A positive count repeats the column as a whole, a negative one repeats each cell in place.
// Shifting starts at the given row: from row 2 by 1, (a, b, c) becomes (a, empty, b) and c drops
// out. A start row past the end changes nothing.
TEST_F(NumericBuiltins, ReplicationAndShiftsOfBothColumnTypes) {
  const char* s = "STRINGCOL s[3] = \"c\"; s[1] = \"a\"; s[2] = \"b\"; ";
  const std::string texts[] = {
      std::string(s) + "STRINGCOL r = shiftcells(s, 2, 1);",
      std::string(s) + "STRINGCOL r = shiftcells(s, 1, -2, \"x\");",
      // The text form with a fill takes the shift as 16 bits: 65537 is 1.
      std::string(s) + "STRINGCOL r = shiftcells(s, 1, 65537, \"x\");",
  };
  Check({
      {"FLOATCOL r = replicate(addseq(5), 3);",
       {"1", "2", "3", "4", "5", "1", "2", "3", "4", "5", "1", "2", "3", "4", "5"},
       kNone},
      {"FLOATCOL r = replicate(addseq(3), -4);", {"1", "1", "1", "1", "2", "2", "2", "2", "3", "3", "3", "3"}, kNone},
      {"FLOATCOL r = shiftcells(addseq(3), 1, 1, 7);", {"7", "1", "2"}, kNone},
      {"FLOATCOL r = shiftcells(addseq(3), 3, 1, 7);", {"1", "2", "7"}, kNone},
      {"FLOATCOL r = shiftcells(addseq(3), 4, 1, 7);", {"1", "2", "3"}, kNone},
      {texts[0].c_str(), {"a", "", "b"}, kNone},
      {texts[1].c_str(), {"c", "x", "x"}, kNone},
      {texts[2].c_str(), {"x", "a", "b"}, kNone},
  });
}

TEST_F(NumericBuiltins, ReplicateCOLRepeatsAndGivesEverythingBackOnFailure) {
  COL* pair = DsNewColumn(2, 'F');
  ASSERT_EQ(DsSetVectorFloat(pair, 1, 1.0f), 0);
  ASSERT_EQ(DsSetVectorFloat(pair, 2, 2.0f), 0);
  COL* result = nullptr;
  // The result is a new column that the caller frees; pair stays the caller's as well.
  ASSERT_EQ(ReplicateCOL(&result, pair, 3), 0);
  std::vector<float> values;
  for (int32_t row = 1; result && row <= result->length; ++row) {
    float value = 0;
    EXPECT_EQ(DsGetVectorFloat(result, row, &value), 0);
    values.push_back(value);
  }
  EXPECT_EQ(values, (std::vector<float>{1, 2, 1, 2, 1, 2}));
  DsFreeColumn(&result);

  // Each allocation in turn refused: the result first, then the scratch
  // column, then the growth of the result.
  std::vector<int> codes;
  // Refuses the k-th allocation for k = 1, 2, ... until a call needs fewer than k and succeeds.
  // The limit of 100 only keeps the loop finite.
  for (int k = 1; k < 100; ++k) {
    UtlFailAllocationAt(k);
    // A pointer that is neither null nor a column, so a failure path that leaves the output
    // untouched shows up in the check below.
    result = reinterpret_cast<COL*>(&codes);  // must be cleared
    int code = ReplicateCOL(&result, pair, -3);
    UtlFailAllocationAt(0);
    if (code == 0) {
      EXPECT_EQ(result->length, 6);
      DsFreeColumn(&result);
      break;
    }
    EXPECT_EQ(result, nullptr);
    codes.push_back(code);
  }
  // The code at index 4 belongs to k = 5, so at least five refusals must have been recorded before
  // it is read.
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes[4], 20046) << "the scratch column's first allocation";
  // The magnitude of INT32_MIN does not fit in 32 bits. The count is refused with the same code as
  // the scratch allocation.
  EXPECT_EQ(ReplicateCOL(&result, pair, INT32_MIN), 20046);
  EXPECT_EQ(ReplicateCOL(&result, nullptr, 2), kDsInternal);
  EXPECT_EQ(result, nullptr);

  // The handler reports the code with no position and leaves no argument.
  Clear();
  CodeAssembler code;
  code.Push(Counting(code, "c", 2)).ConstantLong(-3);
  // Only pushes the column and the count. They stay on the stack, so the handler can be called
  // directly with the allocation fault set around it alone.
  ASSERT_EQ(Execute(code), 1);
  ASSERT_EQ(StackCount(), 2u);
  // The same allocation number and the same row count and factor as for codes[4] above, so the
  // same code is expected.
  UtlFailAllocationAt(5);
  EXPECT_EQ(fn_REPLICATEFl(), -1);
  UtlFailAllocationAt(0);
  EXPECT_EQ(Reports(), (std::vector<Report>{{20046, -1, -1, "replicate"}}));
  EXPECT_EQ(StackCount(), 0u);
  DsFreeColumn(&pair);
}

// ---------------------------------------------------------------- the generator

float g_sequence[] = {0.5f, 0.5f, 0.75f, 0.25f};
// Draws taken so far; tests set it to 0 before use and read it to see how many uniforms a deviate
// cost.
int g_drawn = 0;
// Gives the four prepared numbers in order and missing values after them, so a draw too many
// spoils the result instead of repeating the sequence.
float TestSequence() { return g_drawn < 4 ? g_sequence[g_drawn++] : UtlMissingValue(); }

// Uniforms are drawn in pairs and mapped to 2u - 1. The pair (0.5, 0.5) lands on (0, 0) and is
// rejected. The pair (0.75, 0.25) gives (0.5, -0.5) with s = 0.5 and the factor sqrt(-2 ln s / s)
// = 1.66511, so the deviates are -0.83255 and 0.83255, the second coordinate first.
TEST_F(NumericBuiltins, ThePolarMethodDrawsAgainAtTheCentreAndKeepsTheSecondDeviate) {
  // The first expectation holds only if no deviate is waiting from an earlier test.
  ResetRandomGenerator();
  g_drawn = 0;
  SetUniformSource(TestSequence);
  EXPECT_FLOAT_EQ(NormalDeviate(), -0.8325546f);
  EXPECT_EQ(g_drawn, 4);
  EXPECT_FLOAT_EQ(NormalDeviate(), 0.8325546f);
  EXPECT_EQ(g_drawn, 4) << "the waiting deviate takes no draw";
}

std::time_t FixedClock() { return 64005; }  // 5 after the modulus

TEST_F(NumericBuiltins, ClockSeedsDifferByTheCallCounterAndNormalsGoOn) {
  // The seed words -5 and -6 expected below need the call counter to start at zero.
  ResetRandomGenerator();
  SetRandomClock(FixedClock);
  // Seed words -(5 + counter): -5, then -6.
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL a = randuniform(3), b = randuniform(3), c = randuniform(3, 5), "
                "d = randuniform(3, 6);"),
            1);
  // Columns c and d give the seeds 5 and 6 outright, so they show which words the clock made for a
  // and b.
  EXPECT_EQ(Cells("S", "a"), Cells("S", "c"));
  EXPECT_EQ(Cells("S", "b"), Cells("S", "d"));
  EXPECT_NE(Cells("S", "a"), Cells("S", "b"));
  // The clock's word for normals is not negative: a seeded generator goes on.
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL e = randnormal(4, 9); FLOATCOL f = randnormal(2, 9), g = randnormal(2);"), 1);
  Strings both = Cells("S", "f");
  for (const std::string& cell : Cells("S", "g")) both.push_back(cell);
  // Seed 9 drawn as four normals must equal seed 9 drawn as two followed by two unseeded ones. A
  // reseed in between would break the second half.
  EXPECT_EQ(both, Cells("S", "e"));
  // A seed of 0 goes on with the sequence too.
  ASSERT_EQ(Run("DATASHEET S; FLOATCOL h = randuniform(4, 2); FLOATCOL i = randuniform(2, 2), j = randuniform(2, 0);"),
            1);
  both = Cells("S", "i");
  for (const std::string& cell : Cells("S", "j")) both.push_back(cell);
  EXPECT_EQ(both, Cells("S", "h"));
  // Drops the earlier messages so that the list below holds just the two refused lengths.
  Clear();
  EXPECT_EQ(Run("DATASHEET S; FLOATCOL k = randuniform(-1);"), -1);
  EXPECT_EQ(Run("DATASHEET S; FLOATCOL k = randnormal(-2, 3);"), -1);
  EXPECT_EQ(Reported(), (Strings{"227 randuniform", "227 randnormal"}));
}

// ---------------------------------------------------------------- special functions

TEST_F(NumericBuiltins, EveryFormTakesItsArgumentsInCallOrder) {
  // t and d are both (1, 2) and p is (0.75, 0.9).
  const char* t = "FLOATCOL t = addseq(2, 1, 1), d = addseq(2, 1, 1), p = addseq(2, 0.75, 0.15); ";
  auto with = [t](const char* rest) { return std::string(t) + rest; };
  // Scalars and columns change places between the forms, with values that mostly differ by
  // argument, so a swapped pair gives other numbers. In the fifth script the degrees of freedom
  // are 1.9 and 2.9, and the expected cells are those for 1 and 2: the fraction is cut off.
  const std::string texts[] = {
      with("FLOATCOL r = cdftc(t, 1.0);"),         with("FLOATCOL r = cdftc(2.0, d);"),
      with("FLOATCOL r = cdftc(t, d);"),           with("FLOATCOL r = cdfinvt(p, 2.0);"),
      with("FLOATCOL r = cdfinvt(0.9, d + 0.9);"), with("FLOATCOL r = cdfinvt(p, d);"),
      with("FLOATCOL r = cdffc(t * 2 - 1, 2.0, 4.0);"),
      with("FLOATCOL r = cdffc(t * 2 - 1, d * 0 + 2, d * -2 + 6);"),
      with("FLOATCOL r = addseq(1) * cdffc(3.0, 2.0, 4.0);"),
      with("FLOATCOL r = cdfchic(d * 2, 2.0);"),           with("FLOATCOL r = cdfchic(2.0, d * 2);"),
  };
  // The eighth script works row by row on (1, 2, 4) and (3, 2, 2), giving 0.444444 and 0.25. The
  // last two show the order for chi-square: (4, 2) gives e^-2 = 0.135335, but (2, 4) gives 2e^-1 =
  // 0.735759.
  Check({
      {texts[0].c_str(), {"0.25", "0.147584"}, kNone},
      {texts[1].c_str(), {"0.147584", "0.0917517"}, kNone},
      {texts[2].c_str(), {"0.25", "0.0917517"}, kNone},
      {texts[3].c_str(), {"0.816497", "1.88562"}, kNone},
      {texts[4].c_str(), {"3.07768", "1.88562"}, kNone},
      {texts[5].c_str(), {"1", "1.88562"}, kNone},
      {texts[6].c_str(), {"0.444444", "0.16"}, kNone},
      {texts[7].c_str(), {"0.444444", "0.25"}, kNone},
      {texts[8].c_str(), {"0.16"}, kNone},
      {texts[9].c_str(), {"0.367879", "0.135335"}, kNone},
      {texts[10].c_str(), {"0.367879", "0.735759"}, kNone},
  });
}

TEST_F(NumericBuiltins, TolerancesMissingArgumentsAndRangesPerRow) {
  // Row by row a is (1, 1), x is (1, 2), b is (2, 1) and h is (0.5, 0.5). The exact results are
  // then simple: 1 - e^-x for the incomplete gamma, and 0.75 and 0.25 for the incomplete beta.
  const char* a = "FLOATCOL a = addseq(2, 1, 0), x = addseq(2), b = addseq(2, 2, -1), h = addseq(2, 0.5, 0); ";
  auto with = [a](const char* rest) { return std::string(a) + rest; };
  const std::string texts[] = {
      with("FLOATCOL r = incgamma(a, x, 1.0);"),    with("FLOATCOL r = incgamma(a, x, -1.0);"),
      with("FLOATCOL r = incgamma(a, x, MISSING);"), with("FLOATCOL r = addseq(1) * incgamma(1.0, 2.0, MISSING);"),
      with("FLOATCOL r = incgamma(a - 2, x - 1);"),  with("x[2] = MISSING; FLOATCOL r = incgamma(a, x);"),
      with("FLOATCOL r = incbeta(h, x, b);"),        with("FLOATCOL r = incbeta(h, x, b, 1e-3);"),
      with("FLOATCOL r = incbeta(h, x, b, MISSING);"),
      with("FLOATCOL r = addseq(1) * incbeta(0.5, 1.0, 2.0, 5.0);"),
      with("x[1] = MISSING; FLOATCOL r = incbeta(h, x, b);"),
      "FLOATCOL r = gamma(addseq(3, -1, 1));",
      "FLOATCOL r = cdfchic(addseq(2), 0.0);",
      "FLOATCOL p = addseq(2, 0.5, 0); p[2] = MISSING; FLOATCOL r = cdfinvn(p);",
      "FLOATCOL x = addseq(2, 1, 0); x[2] = MISSING; FLOATCOL r = cdfn(x) + cdfnc(x) * 0;",
      "FLOATCOL x = addseq(2, 1, 0); FLOATCOL r = cdfnc(x);",
      "FLOATCOL r = addseq(1) * cdfchic(2.0, MISSING) + gamma(MISSING) + cdftc(MISSING, 2.0);",
  };
  // A negative tolerance gives the full-precision value and a missing one makes the whole result
  // missing. Arguments out of range are reported once for each row and the walk goes on, as gamma
  // of (-1, 0, 1) shows with two messages and a last cell of 1. Missing arguments give missing
  // cells without a message.
  Check({
      // A tolerance of 1 takes no step of the series: x e^-x for a = 1.
      {texts[0].c_str(), {"0.367879", "0.270671"}, kNone},
      {texts[1].c_str(), {"0.632121", "0.864665"}, kNone},
      {texts[2].c_str(), {"M", "M"}, kNone},
      {texts[3].c_str(), {"M"}, kNone},
      {texts[4].c_str(), {"M", "M"}, {"10348 ", "10348 "}},
      {texts[5].c_str(), {"0.632121", "M"}, kNone},
      {texts[6].c_str(), {"0.75", "0.25"}, kNone},
      {texts[7].c_str(), {"0.75", "0.25"}, kNone},
      {texts[8].c_str(), {"M", "M"}, kNone},
      {texts[9].c_str(), {"0.75"}, kNone},
      {texts[10].c_str(), {"M", "0.25"}, kNone},
      {texts[11].c_str(), {"M", "M", "1"}, {"10348 ", "10348 "}},
      {texts[12].c_str(), {"M", "M"}, {"10348 ", "10348 "}},
      {texts[13].c_str(), {"0", "M"}, kNone},
      {texts[14].c_str(), {"0.841345", "M"}, kNone},
      {texts[15].c_str(), {"0.158655", "0.158655"}, kNone},
      {texts[16].c_str(), {"M"}, kNone},
  });
}

TEST_F(NumericBuiltins, BesselOrdersAndKindsAreCheckedBeforeTheWalk) {
  const char* x = "FLOATCOL x = addseq(2, 1, 0); x[2] = MISSING; ";
  auto with = [x](const char* rest) { return std::string(x) + rest; };
  const std::string texts[] = {
      with("FLOATCOL r = bessel(x, 2);"),           with("FLOATCOL r = bessel(x, 1.7, 2);"),
      with("FLOATCOL r = bessel(x, 0, 2);"),        with("FLOATCOL r = bessel(x, MISSING);"),
      with("FLOATCOL r = bessel(x, -1);"),          with("FLOATCOL r = bessel(x, -1, 0);"),
      "FLOATCOL r = addseq(2) * bessel(1.0, -1);", "FLOATCOL r = addseq(1) * bessel(1.0, 3, 1) + bessel(MISSING);",
  };
  // An order of 1.7 counts as 1, and kind 2 gives the second-kind function, -0.781213 at 1. A bad
  // order is reported once although x has two rows, and r is never made. With both arguments bad
  // the kind is reported before the order.
  Check({
      {texts[0].c_str(), {"0.114903", "M"}, kNone},
      {texts[1].c_str(), {"-0.781213", "M"}, kNone},
      {texts[2].c_str(), {"0.088257", "M"}, kNone},
      {texts[3].c_str(), {"M", "M"}, kNone},
      {texts[4].c_str(), {}, {"227 illegal order, bessel"}},
      {texts[5].c_str(), {}, {"227 illegal kind, bessel", "227 illegal order, bessel"}},
      {texts[6].c_str(), {}, {"227 illegal order, bessel"}},
      {texts[7].c_str(), {"M"}, kNone},
  });
  // A refused column form leaves the column as argument 1 and pushes nothing.
  Clear();
  UtlResetRunStop();
  CodeAssembler code;
  code.Push(Counting(code, "c", 3)).ConstantFloat(-1.0f).Call(code.Fixed("BESSELFf"));
  EXPECT_EQ(Execute(code), -1);
  // The order has been taken off the stack; what is left is the column, not a result.
  EXPECT_EQ(StackCount(), 1u);
  EXPECT_EQ(GetArgType(1), 'F');
}

// ---------------------------------------------------------------- summaries and failures

TEST_F(NumericBuiltins, SummariesPushNothingWithoutTheirColumnOrAfterABadBlock) {
  {
    // Sheet S has no column of this name. The message gives sheet and column, and the argument
    // stays on the stack.
    CodeAssembler code;
    code.Push(code.ColumnVariable("none", 'F')).Call(code.Fixed("SUMF"));
    EXPECT_EQ(Execute(code), -1);
    EXPECT_EQ(Reported(), Strings{"158 S\\none"});
    EXPECT_EQ(StackCount(), 1u);
  }
  // Three blocks; the lock of block 1 fails. The column drivers leave the
  // argument; MIN pushes the value reached over block 0 and ANYMISSINGS -1.
  struct Case {
    const char* opcode;
    const char* reported;
    // The type letter left on top: F means the column argument is still there, f or l a pushed
    // result.
    char top;
    // Compared only when a result was pushed.
    double value;
  };
  // The columns hold 1 to 20, so block 0 covers 1 to 8 and the minimum reached before the failure
  // is 1.
  const Case cases[] = {
      {"MEANF", "75 data corrupted", 'F', 0}, {"SUMF", "75 data corrupted", 'F', 0},
      {"VARF", "75 data corrupted", 'F', 0},  {"ALLFF", "75 data corrupted", 'F', 0},
      {"MINF", "75 ", 'f', 1},                {"ANYMISSINGSF", "75 ", 'l', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    Clear();
    UtlResetRunStop();
    CodeAssembler code;
    code.Push(Counting(code, "c", 20)).Call(code.Fixed(c.opcode));
    // Set only after Counting has run its script, which works on blocks itself and would otherwise
    // use up the fault.
    DsFailAfter(DsFault::kLockBlock, 1);
    EXPECT_EQ(Execute(code), -1);
    DsFailAfter(DsFault::kLockBlock, -1);
    EXPECT_EQ(Reported(), Strings{c.reported});
    ASSERT_EQ(StackCount(), 1u);
    EXPECT_EQ(GetArgType(1), c.top);
    if (c.top != 'F') {
      // Also reads the long that ANYMISSINGS pushes, as the float -1.
      EXPECT_EQ(GetFLOATArg(1), c.value);
    }
  }
  COL* empty = DsNewColumn(0, 'F');
  // With no cells, all holds and any does not.
  EXPECT_EQ(AllOfCOL(empty), 1);
  EXPECT_EQ(AnyOfCOL(empty), 0);
  DsFreeColumn(&empty);
}

}  // namespace
