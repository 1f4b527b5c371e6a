/*
 * Exercises how the engine finds, creates, shares and walks the columns of data sheets. A test
 * assembles a small program, prepares or runs it, then calls the engine functions directly and
 * checks the sheets, the argument stack and the reported messages. The block tests pass routines
 * to walk drivers, and both sides communicate through the global g_elementLoop, so its sum carries
 * over from one walk to the next until it is reset. Variables are added to the code before the
 * program starts, because the calls that follow look them up by index in the prepared unit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "column_support.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/data_sheets.h"

namespace {

using Strings = std::vector<std::string>;

// Sheet S (current) holds the float column a (1, 2) and the empty text
// column t; sheet O, saved by an open scope, holds b (7).
class ColumnStore : public ColumnScripts {
 protected:
  void SetUp() override {
    ColumnScripts::SetUp();
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, "O", &other_, -1), 0);
    a_ = Column(sheet_, "a", 'F', 2, 1.0f);
    t_ = DsAppendColumn(sheet_, 'S');
    DsSetColumnName(sheet_, t_, "t");
    b_ = Column(other_, "b", 'F', 1, 7.0f);
  }
  // A named column of n values counting up from first.
  int Column(int32_t sheet, const char* name, char type, int32_t n, float first) {
    int column = DsAppendColumn(sheet, type);
    EXPECT_EQ(DsSetColumnName(sheet, column, name), 0);
    // Rows count from 1, so first = 1 and n = 2 writes 1 + 1 - 1 = 1 into row 1 and 1 + 2 - 1 = 2
    // into row 2.
    for (int32_t row = 1; row <= n; ++row) EXPECT_EQ(DsSetCellFloat(sheet, column, row, first + row - 1), 0);
    return column;
  }
  // The program runs with O saved by an open scope and S current.
  void Start(CodeAssembler& code) {
    if (code.Here() == 0) code.Op(Instruction::CLEAR_STACK);  // a program has code
    ASSERT_EQ(PrepareProgram(context_, code.Unit()), 0);
    int16_t saved = other_;
    // Entering O in the unit's list by hand stands for an open scope, without running any
    // instruction for it. The lookup of b by its bare name depends on this entry.
    ASSERT_EQ(AppendCORE_TABLE(code.Unit()->savedSheets, &saved, 1), 1);
    context_->currentSheet = static_cast<int16_t>(sheet_);
  }
  // A column reference with a sheet part.
  uint16_t Reference(CodeAssembler& code, uint8_t flags, int16_t sheetPart, int16_t columnPart, char type = 'F') {
    // The flags decide how the two parts are read: with a name flag a part is the index of a
    // string in the pool, with a number flag it is the sheet or column number itself.
    VariableRecord record{};
    record.kindFlags = kVarColumnRef | kVarFlagFromToken;
    record.type = type;
    record.refFlags = flags;
    record.sheetPart = sheetPart;
    record.columnPart = columnPart;
    return code.Variable(record);
  }
  uint16_t Object(CodeAssembler& code, COL* column) {
    VariableRecord record{};
    record.kindFlags = kVarObject;
    record.type = column->type;
    // The record takes the pointer without raising useCount, so it takes over the reference the
    // caller had. A test that still needs the column afterwards must add a use of its own.
    record.column = column;
    return code.Variable(record);
  }
  COL* SheetColumn(int32_t sheet, int column) const { return DsGetColumn(sheet, column); }

  int16_t other_ = 0;
  int a_ = 0, t_ = 0, b_ = 0;
};

// One expected outcome of a lookup. result and columnFound are separate because a reference by
// number can succeed with 1 although the column does not exist yet. Each entry of reported is a
// message number, a space and the message text.
struct ResolveCase {
  const char* name;
  int result;
  bool sheetFound;
  bool columnFound;
  char type;
  const char* text;
  Strings reported;
};

TEST_F(ColumnStore, ColumnVariablesResolveThroughTheSheetsInReach) {
  CodeAssembler code;
  const uint8_t bySheetName = kVarRefHasSheet | kVarRefSheetName;
  uint16_t o = code.Pool("O");
  // The type expected is that of the column found, not the variable's letter: b is declared 'S'
  // but resolves as 'F'. Names match without regard to case, while the text keeps the spelling of
  // the reference, as in S\A. Later checks use cases[3], the name zz, so the order of the rows
  // matters.
  std::vector<std::pair<uint16_t, ResolveCase>> cases = {
      {code.ColumnVariable("a", 'F'), {"in the current sheet", 1, true, true, 'F', "S\\a", {}}},
      {code.NamedOperand("A", 0), {"a named operand", 1, true, true, 'F', "S\\A", {}}},
      {code.ColumnVariable("b", 'S'), {"in a saved sheet", 1, true, true, 'F', "O\\b", {}}},
      {code.ColumnVariable("zz", 'S'), {"nowhere", -1, true, false, 'U', "S\\zz", {"-13 zz"}}},
      {Reference(code, bySheetName | kVarRefColumnName, static_cast<int16_t>(o), static_cast<int16_t>(code.Pool("b"))),
       {"by sheet and column name", 1, true, true, 'F', "O\\b", {}}},
      {Reference(code, bySheetName | kVarRefColumnName, static_cast<int16_t>(code.Pool("X")),
                 static_cast<int16_t>(code.Pool("b"))),
       {"in a sheet that is not there", -1, false, false, 'F', "", {"247 X"}}},
      {Reference(code, bySheetName | kVarRefColumnName, static_cast<int16_t>(o), static_cast<int16_t>(code.Pool("a")), 'S'),
       {"not in the sheet named", -1, true, false, 'S', "", {"243 a"}}},
      {Reference(code, bySheetName | kVarRefColumnNumber, static_cast<int16_t>(o), 9, 'S'),
       {"by a number not yet used", 1, true, false, 'S', "O\\9", {}}},
      {Reference(code, kVarRefColumnOnly | kVarRefHasSheet | kVarRefSheetNumber | kVarRefColumnNumber, other_, 1),
       {"a parameter's reference", 1, true, true, 'F', "b", {}}},
      {Reference(code, kVarRefColumnNumber, 0, static_cast<int16_t>(t_)), {"by number in the current sheet", 1, true, true, 'S', "S\\t", {}}},
  };
  Start(code);
  for (auto& [index, c] : cases) {
    messages_.Clear();
    ColumnRefTarget target;
    std::string text;
    EXPECT_EQ(GetColumnRefOfVar(code.Unit(), index, &target, &text, true), c.result) << c.name;
    EXPECT_EQ(target.sheetFound, c.sheetFound) << c.name;
    EXPECT_EQ(target.columnFound, c.columnFound) << c.name;
    EXPECT_EQ(target.type, c.type) << c.name;
    // The text is compared only for references that resolve; what the rows with -1 give as text
    // has no effect.
    if (c.result == 1) {
      EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_EQ(Reported(), c.reported) << c.name;
  }
  // With bind a name that no sheet has goes to the current sheet.
  ColumnRefTarget target;
  VariableRecord* zz = UnitVariable(code.Unit(), cases[3].first);
  // The result is still -1 with bind, but the target now carries the variable's own letter 'S',
  // where the lookup in the loop gave 'U'.
  EXPECT_EQ(ResolveColumnRef(code.Unit(), zz, &target, true, false), -1);
  EXPECT_TRUE(target.sheetFound);
  EXPECT_EQ(target.sheet, sheet_);
  EXPECT_EQ(target.type, 'S');
  // Strict units keep a variable's own letter when its column is not found.
  EXPECT_EQ(GetOpRefType(code.Unit(), cases[3].first, false), 'U');
  code.Unit()->typeCheck = 1;
  EXPECT_EQ(GetOpRefType(code.Unit(), cases[3].first, false), 'S');
}

TEST_F(ColumnStore, SetColumnVariableMakesTheColumnItsVariableNeeds) {
  CodeAssembler code;
  uint16_t n = code.ColumnVariable("n", 'S');
  uint16_t numbered = Reference(code, kVarRefColumnNumber, 0, 6, 'F');
  uint16_t u = code.ColumnVariable("u", 'U');
  Start(code);
  CodeUnit* unit = code.Unit();
  int32_t sheet = 0, column = 0;
  // Passing 'U' leaves the choice of type to the variable, here 'S'. Length 0 creates the named
  // column without any storage, which is why its pointer is null until a length is set.
  EXPECT_EQ(SetColumnVariable(unit, UnitVariable(unit, n), 0, 'U', nullptr, false, &sheet, &column), 1);
  EXPECT_EQ(sheet, sheet_);
  EXPECT_EQ(DsFindColumnByName(sheet_, "n"), column);
  EXPECT_EQ(SheetColumn(sheet_, column), nullptr);  // exists, holds nothing yet
  EXPECT_EQ(SetColumnLength(unit, n, 3, &sheet, &column), 1);
  EXPECT_EQ(Cells("S", "n"), (Strings{"", "", ""}));
  // The sheet has three columns so far, yet the new one gets number 6: a reference by number keeps
  // its number instead of taking the next free one.
  EXPECT_EQ(SetColumnLength(unit, numbered, 2, &sheet, &column), 1);
  EXPECT_EQ(column, 6);
  EXPECT_EQ(SheetColumn(sheet_, 6)->length, 2);

  // Another type replaces the column.
  EXPECT_EQ(SetColumnVariable(unit, UnitVariable(unit, n), 2, 'F', nullptr, false, &sheet, &column), 1);
  EXPECT_EQ(Cells("S", "n"), (Strings{"M", "M"}));

  // A column that others share gets its new length in a copy of its own.
  COL* a = SheetColumn(sheet_, a_);
  // The storage of a now stands under two columns, a and n. Setting n to 3 rows must therefore
  // leave a at 1, 2 and put 1, 2, M into a copy, after which a is down to one use.
  ASSERT_EQ(DsStoreColumn(sheet_, column, a), 0);
  EXPECT_EQ(SetColumnLength(unit, n, 3, &sheet, &column), 1);
  EXPECT_EQ(Cells("S", "n"), (Strings{"1", "2", "M"}));
  EXPECT_EQ(Cells("S", "a"), (Strings{"1", "2"}));
  EXPECT_EQ(a->useCount, 1);

  // Strict units refuse a column of another type; no type at all is refused.
  EXPECT_EQ(SetColumnVariable(unit, UnitVariable(unit, n), 0, 'S', nullptr, true, &sheet, &column), -1);
  // Both the requested type and the letter of u are 'U', so there is no type to create the column
  // with.
  EXPECT_EQ(SetColumnVariable(unit, UnitVariable(unit, u), 0, 'U', nullptr, false, &sheet, &column), -1);
  EXPECT_EQ(Reported(), (Strings{"215 ", "75 "}));
}

TEST_F(ColumnStore, WritingASharedColumnArgumentCopiesItFirst) {
  CodeAssembler code;
  COL* a = SheetColumn(sheet_, a_);
  ASSERT_EQ(DsStoreColumn(other_, b_, a), 0);  // O\b shares S\a
  COL* object = DsCopyColumn(a);
  ++object->useCount;  // held by one more holder besides the record
  uint16_t x = code.ColumnVariable("a", 'F');
  uint16_t held = Object(code, object);
  uint16_t t = code.ColumnVariable("t", 'S');
  uint16_t missing = code.ColumnVariable("zz", 'F');
  // Arguments are numbered from the top of the stack, so the last push is argument 1: missing is
  // 1, t is 2, held is 3 and x is 4.
  code.Push(x).Push(held).Push(t).Push(missing);
  Start(code);
  ASSERT_EQ(Exec(context_), 1);

  int32_t length = -1;
  EXPECT_EQ(GetCOLArg(4, &length, false, true), a);  // reading shares
  EXPECT_EQ(length, 2);
  // The third argument announces writing. Since O\b uses the same storage, S\a gets a copy with a
  // single use, and the original stays with O\b, also with a single use.
  COL* written = GetCOLArg(4, &length, true, true);
  EXPECT_NE(written, a);
  EXPECT_EQ(SheetColumn(sheet_, a_), written);
  EXPECT_EQ(written->useCount, 1);
  EXPECT_EQ(SheetColumn(other_, b_), a);
  EXPECT_EQ(a->useCount, 1);

  // For an object held by a record the copy goes into the record instead of a sheet. The count of
  // the old object falls from 2 to 1, which leaves the use added by the test.
  COL* private_ = GetCOLArg(3, &length, true, true);
  EXPECT_NE(private_, object);
  EXPECT_EQ(UnitVariable(code.Unit(), held)->column, private_);
  EXPECT_EQ(object->useCount, 1);

  // No column, or an empty one, is missing; without the report an empty one is given.
  EXPECT_EQ(GetCOLArg(2, &length, false, true), nullptr);
  EXPECT_EQ(GetCOLArg(1, &length, false, true), nullptr);
  EXPECT_EQ(GetCOLArg(1, &length, false, false), nullptr);
  // Three calls returned null but only two messages came, because the last call had its report
  // switched off.
  EXPECT_EQ(Reported(), (Strings{"158 S\\t", "158 S\\zz"}));
  // Gives up the use that the test added, the last one left on the object.
  DsReleaseObject(&object);
}

// ---------------------------------------------------------------- block drivers

ElementLoopState& S = g_elementLoop;

// Changes the values through the block pointer, so it belongs to the writing modes. It leaves the
// pointer one past the last value of the block.
void AddOneToBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.sourceBlock++ += 1.0f;
}

// Adds to the sum without clearing it, so the total builds up over the blocks of a walk and over
// successive walks.
void SumBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) S.sum += *S.sourceBlock++;
}

// One count serves both pointers, so the two blocks must hold the same number of values.
void SumPairBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) S.sum += *S.sourceBlock++ * *S.secondBlock++;
}

// Columns made in the test.
class BlockDrivers : public SmallBlockScripts {
 protected:
  // Column c of sheet S: the rows 1 to n.
  uint16_t Rows(CodeAssembler& code, const char* name, int32_t n) {
    int column = DsAppendColumn(sheet_, 'F');
    DsSetColumnName(sheet_, column, name);
    for (int32_t row = 1; row <= n; ++row) DsSetCellFloat(sheet_, column, row, static_cast<float>(row));
    return code.ColumnVariable(name, 'F');
  }
  void Start(CodeAssembler& code) {
    ASSERT_EQ(Execute(code), 1);
    // The loop state is global and outlives a test, so the sum has to start from zero here.
    S.sum = 0;
  }
};

TEST_F(BlockDrivers, SingleColumnWalksByMode) {
  CodeAssembler code;
  uint16_t c = Rows(code, "c", 20);
  // Three pushes, because each walk uses up the argument on top. The read leaves 2 entries; the
  // copying walk takes one and pushes its result, so there are still 2.
  code.Push(c).Push(c).Push(c);
  Start(code);
  // Read only: the routine's result stays in the state, nothing is pushed.
  EXPECT_EQ(ForEachBlockOfCOLArg('F', kWalkRead, SumBlock), 1);
  EXPECT_EQ(S.sum, 210.0);
  EXPECT_EQ(S.arg1Length, 20);
  // These scripts use blocks of 8 values, so 20 rows make blocks of 8, 8 and 4.
  EXPECT_EQ(S.blockCount, 3);
  EXPECT_EQ(StackCount(), 2u);
  // In place with the old values as the result.
  EXPECT_EQ(ForEachBlockOfCOLArg('F', kWalkCopyResult, AddOneToBlock), 1);
  EXPECT_EQ(StackCount(), 2u);
  EXPECT_EQ(GetArgRecord(1)->column->length, 20);
  EXPECT_EQ(Cells("S", "c").back(), "21");
  PopArgs(1);
  EXPECT_EQ(ForEachBlockOfCOLArg('F', kWalkRead, SumBlock), 1);
  // The copying walk raised the rows to 2 through 21, which add up to 230, and the sum still held
  // 210 from the first read.
  EXPECT_EQ(S.sum, 210.0 + 230.0);
  Execute(code);
  EXPECT_EQ(ForEachBlockOfCOLArg('F', kWalkInPlace, AddOneToBlock), 1);
  // In place the result is the sheet's own column, not a copy, so the pointers are equal. The
  // second increment makes the first row 3.
  EXPECT_EQ(GetArgRecord(1)->column, DsGetColumn(sheet_, DsFindColumnByName(sheet_, "c")));
  EXPECT_EQ(Cells("S", "c").front(), "3");
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(BlockDrivers, ABlockThatCannotBeLockedEndsTheWalkAndKeepsTheArgument) {
  CodeAssembler code;
  uint16_t c = Rows(code, "c", 20);
  code.Push(c);
  Start(code);
  for (int mode : {kWalkRead, kWalkCopyResult, kWalkInPlace}) {
    messages_.Clear();
    // The count is the number of locks that still succeed, so the first block is processed and the
    // lock of the second fails.
    DsFailAfter(DsFault::kLockBlock, 1);
    EXPECT_EQ(ForEachBlockOfCOLArg('F', mode, mode == kWalkRead ? SumBlock : AddOneToBlock), 0) << mode;
    // The argument stays on the stack after a failure, which lets the same one serve the next
    // mode.
    EXPECT_EQ(StackCount(), 1u);
    EXPECT_EQ(Reported(), Strings{"75 data corrupted"});
  }
  // Only the first block of each writing walk was done; no copy outlived its walk.
  EXPECT_EQ(Cells("S", "c")[7], "10");
  EXPECT_EQ(Cells("S", "c")[8], "9");
}

TEST_F(BlockDrivers, PairWalkNeedsEqualLengthsAndWholeBlocks) {
  CodeAssembler code;
  Rows(code, "p", 10);
  Rows(code, "q", 10);
  Rows(code, "r", 9);
  code.Op(Instruction::CLEAR_STACK);
  Start(code);
  // The pair driver takes its columns from the loop state and not from the stack, so both must be
  // set before the call.
  S.source = DsGetColumn(sheet_, DsFindColumnByName(sheet_, "p"));
  S.second = DsGetColumn(sheet_, DsFindColumnByName(sheet_, "q"));
  EXPECT_EQ(ForEachBlockOfCOLPair(SumPairBlock), 1);
  // The squares of 1 to 10 add up to 385, gathered over blocks of 8 and 2 values.
  EXPECT_EQ(S.sum, 385.0);
  // The locks alternate between the columns: block 0 of p, block 0 of q and block 1 of p succeed,
  // and the fourth fails.
  DsFailAfter(DsFault::kLockBlock, 3);  // the second column's block 1
  EXPECT_EQ(ForEachBlockOfCOLPair(SumPairBlock), 0);
  // With 9 rows r has two blocks just like p, so only the comparison of lengths can refuse this
  // pair.
  S.second = DsGetColumn(sheet_, DsFindColumnByName(sheet_, "r"));
  EXPECT_EQ(ForEachBlockOfCOLPair(SumPairBlock), 0);
  EXPECT_EQ(Reported(), (Strings{"75 ", "157 "}));
}

TEST_F(BlockDrivers, ScalarsAreLoadedByTheirLetter) {
  CodeAssembler code;
  code.ConstantLong(-3).ConstantString("abcdefghijklmnopqrstuvwxyz01234\xC3\xA9");
  Start(code);
  // The long was pushed first and is therefore argument 2. Loading it also fills the float value.
  LoadScalarArgForLoop('l', 2);
  EXPECT_EQ(S.longValue, -3);
  EXPECT_EQ(S.floatValue, -3.0f);
  // Filling the buffer first shows that the load writes the terminator itself. The text has 33
  // bytes, 31 plain ones and a two-byte character, and is cut before that character.
  std::memset(S.stringValue, 'x', sizeof S.stringValue);
  LoadScalarArgForLoop('s', 1);
  EXPECT_STREQ(S.stringValue, "abcdefghijklmnopqrstuvwxyz01234");
  EXPECT_EQ(S.stringValue[31], '\0');
}

// The loop state exists only once, so a second walk begun while the first is alive would share it.
// The death test runs in a child process, which keeps the abort away from the other tests.
TEST(ElementWalks, DoNotNest) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is a debug assertion";
#else
  EXPECT_DEATH(
      {
        ElementWalk outer;
        ElementWalk inner;
      },
      "inside another");
#endif
}

TEST(CatName31, KeepsAtMost31BytesOfWholeCharacters) {
  struct Case {
    std::string name, text, result;
  };
  const std::string b30(30, 'b');
  // The limit counts bytes: 30 bytes leave room for x out of xyz but not for a two-byte character,
  // while 29 bytes take that character whole and then drop the exclamation mark.
  const Case cases[] = {
      {"abc", "def", "abcdef"},
      {std::string(31, 'a'), "x", std::string(31, 'a')},
      {b30, "xyz", b30 + "x"},
      {b30, "\xC3\xA9", b30},  // a two-byte character does not fit in one
      {std::string(29, 'c'), "\xC3\xA9!", std::string(29, 'c') + "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    // The zeroed cell supplies the terminator, since memcpy copies only the name's bytes. A name
    // may have at most 31 bytes, or no zero would remain.
    char cell[32] = {};
    std::memcpy(cell, c.name.data(), c.name.size());
    CatNAME31(cell, c.text.c_str());
    EXPECT_EQ(cell, c.result) << c.name << " + " << c.text;
  }
}

// ---------------------------------------------------------------- output

TEST_F(ColumnStore, PrintShowsEveryValueOnALineOfItsOwn) {
  CodeAssembler code;
  DsSetCellFloat(sheet_, a_, 2, 123456789.0f);
  // This bit pattern is a missing value and prints as M. It is a NaN, so it is built from its bits
  // rather than written as a number.
  DsSetCellFloat(sheet_, a_, 3, std::bit_cast<float>(0xFFFFFFFFu));
  DsSetCellString(sheet_, t_, 1, "one");
  DsSetCellString(sheet_, t_, 2, "");
  uint16_t printCall = code.Fixed("PRINTc");
  code.Push(code.ColumnVariable("a", 'F')).Call(printCall);
  code.Push(code.ColumnVariable("t", 'S')).Call(printCall);
  code.Call(code.Fixed("CURRENTDSNAMEv"));
  EXPECT_EQ(Execute(code), 1);
  // Numbers are set right in 16 characters, large ones in exponent form with seven digits. Text is
  // not padded, and the empty string still gets its line.
  EXPECT_EQ(output_.Text(), "               1\n    1.234568E+08\n               M\none\n\n");
  // Each print call used up its argument, so the only entry left is the sheet name pushed by the
  // last call.
  EXPECT_EQ(StackCount(), 1u);
  EXPECT_STREQ(GetSTRINGArg(1), "S");
  EXPECT_EQ(messages_.Count(), 0u);
}

}  // namespace
