// The element evaluator: arguments gathered into slots by their letters, the
// lockstep walk over columns whose blocks differ in size, and what is left
// on the stack, pushed and freed when an argument or a length is refused.
// Blocks of 128 bytes hold 32 floats or 4 texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/element_args.h"
#include "column_support.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

// What the element function saw, row by row.
std::vector<std::string> g_seen;

std::string SlotText(const ElementArgSlot& slot) {
  char text[64];
  if (slot.type == 'f') {
    std::snprintf(text, sizeof text, "f%g", static_cast<double>(*static_cast<const float*>(slot.value)));
    return text;
  }
  if (slot.type == 'l') return "l" + std::to_string(*static_cast<const int32_t*>(slot.value));
  return "s" + std::string(static_cast<const char*>(slot.value));
}

// Records every slot but a result slot (the last, when there is a result).
int g_sourceSlots = 0;
void Record(ElementArgs* args) {
  std::string row;
  for (int k = 0; k < g_sourceSlots; ++k) row += (k ? " " : "") + SlotText(args->slots[k]);
  g_seen.push_back(row);
}

// Result cell := slot 0 text followed by slot 1's value.
void JoinIntoResult(ElementArgs* args) {
  Record(args);
  std::string text = SlotText(args->slots[0]) + SlotText(args->slots[1]);
  std::snprintf(static_cast<char*>(args->slots[2].value), 32, "%s", text.c_str());
}

class ElementEvaluator : public ColumnScripts {
 protected:
  void SetUp() override {
    ASSERT_EQ(DsSetBlockBytes(128), 0);
    ColumnScripts::SetUp();
    g_seen.clear();
  }
  void TearDown() override {
    UtlFailAllocationAt(0);
    DsFailAfter(DsFault::kLockBlock, -1);
    ColumnScripts::TearDown();
    EXPECT_EQ(DsSetBlockBytes(kDsDefaultBlockBytes), 0) << "a column outlived the test";
  }
  // Runs the setup script, then leaves the code's pushes on the stack.
  void Prepare(const std::string& script, CodeAssembler& code) {
    ASSERT_EQ(Run(script), 1) << script;
    ASSERT_EQ(Execute(code), 1);
    Clear();
  }
  static Strings TextRows(const COL* column) {
    Strings rows;
    for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
      const auto* cells = static_cast<const char*>(DsLockBlockForReading(column, b));
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) rows.emplace_back(cells + 32 * k);
      DsUnlockBlock(column, b);
    }
    return rows;
  }
};

TEST_F(ElementEvaluator, ATextAndAFloatColumnStayOnOneRowAcrossTheirBlocks) {
  CodeAssembler code;
  code.Push(code.ColumnVariable("s", 'S')).Push(code.ColumnVariable("f", 'F'));
  Prepare("DATASHEET S; STRINGCOL s = ftos(addseq(100)); FLOATCOL f = addseq(100);", code);
  int64_t locks = DsLockedBlockCount();
  g_sourceSlots = 2;
  EXPECT_EQ(ApplyElementFnToArgs(2, Record), 1);
  ASSERT_EQ(g_seen.size(), 100u);
  for (size_t row = 0; row < g_seen.size(); ++row) {
    char want[64];
    std::snprintf(want, sizeof want, "f%.0f s%.0f", double(row + 1), double(row + 1));
    EXPECT_EQ(g_seen[row], want);
  }
  EXPECT_EQ(StackCount(), 0u);
  EXPECT_EQ(DsLockedBlockCount(), locks);
  EXPECT_EQ(Reported(), Strings{});
}

TEST_F(ElementEvaluator, SlotsHoldTheArgumentsFromTheLastAndTheResultAfterThem) {
  // REPLACE-like: (column, scalar, scalar) is slot 2, 1, 0; slot 3 the result.
  CodeAssembler code;
  code.Push(code.ColumnVariable("s", 'S')).ConstantLong(7).ConstantString("z");
  Prepare("DATASHEET S; STRINGCOL s = ftos(addseq(5));", code);
  g_sourceSlots = 3;
  EXPECT_EQ(ApplyElementFnToArgsNewCOL('S', 3, Record), 1);
  EXPECT_EQ(g_seen, (Strings{"sz l7 s1", "sz l7 s2", "sz l7 s3", "sz l7 s4", "sz l7 s5"}));
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(GetArgType(1), 'S');
  EXPECT_EQ(TextRows(GetCOLArg(1, nullptr, false, false)), Strings(5, ""));

  // A result column filled through its slot, the length of the first column.
  g_seen.clear();
  CodeAssembler join;
  join.Push(join.ColumnVariable("f", 'F')).ConstantString("x");
  Prepare("FLOATCOL f = addseq(3, 0.5, 1);", join);
  g_sourceSlots = 2;
  EXPECT_EQ(ApplyElementFnToArgsNewCOL('S', 2, JoinIntoResult), 1);
  EXPECT_EQ(TextRows(GetCOLArg(1, nullptr, false, false)), (Strings{"sxf0.5", "sxf1.5", "sxf2.5"}));
}

// The sum of every source slot (floats) into the result slot, the last.
void SumIntoResult(ElementArgs* args) {
  float sum = 0;
  for (int k = 0; k + 1 < args->slotCount; ++k) sum += *static_cast<const float*>(args->slots[k].value);
  *static_cast<float*>(args->slots[args->slotCount - 1].value) = sum;
}

// Floats of a, b = a + 1, c = a + 2 and the scalar 0.5 (x), pushed in
// order: one to six slots walked together, in step or not.
TEST_F(ElementEvaluator, AnyNumberOfColumnsAndScalarsWalkTogether) {
  struct Case {
    const char* arguments;
    std::vector<float> rows;  // rows 1, 2, 3 and 70, which lies in the third block
  };
  const Case cases[] = {
      {"abc", {6, 9, 12, 213}},
      {"aabbc", {9, 14, 19, 354}},
      {"axbxcx", {7.5f, 10.5f, 13.5f, 214.5f}},
      {"xax", {2, 3, 4, 71}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CodeAssembler code;
    for (const char* name = c.arguments; *name; ++name) {
      if (*name == 'x')
        code.ConstantFloat(0.5f);
      else
        code.Push(code.ColumnVariable(std::string(1, *name).c_str(), 'F'));
    }
    Prepare("DATASHEET S; FLOATCOL a = addseq(70), b = addseq(70, 2, 1), c = addseq(70, 3, 1);", code);
    int64_t locks = DsLockedBlockCount();
    EXPECT_EQ(ApplyElementFnToArgsNewCOL('F', int(std::strlen(c.arguments)), SumIntoResult), 1);
    ASSERT_EQ(StackCount(), 1u);
    COL* result = GetCOLArg(1, nullptr, false, false);
    ASSERT_TRUE(result && result->length == 70);
    std::vector<float> rows(4);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(DsGetVectorFloat(result, k + 1, &rows[size_t(k)]), 0);
    EXPECT_EQ(DsGetVectorFloat(result, 70, &rows[3]), 0);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(DsLockedBlockCount(), locks);
  }
}

TEST_F(ElementEvaluator, ScalarsAloneRunTheFunctionOnce) {
  CodeAssembler code;
  code.ConstantFloat(2.5f).ConstantString("t").ConstantLong(-3);
  Prepare("DATASHEET S;", code);
  g_sourceSlots = 3;
  EXPECT_EQ(ApplyElementFnToArgs(3, Record), 1);
  EXPECT_EQ(g_seen, (Strings{"l-3 st f2.5"}));
  EXPECT_EQ(StackCount(), 0u);
  EXPECT_EQ(MinOfLONGs(0, nullptr), 0x7FFFFFFF);
  const int32_t values[] = {4, -2, 9};
  EXPECT_EQ(MinOfLONGs(3, values), -2);
}

TEST_F(ElementEvaluator, ColumnsOfDifferentLengthsPushNothingAndCallNothing) {
  CodeAssembler code;
  code.Push(code.ColumnVariable("s", 'S')).Push(code.ColumnVariable("f", 'F')).ConstantString("z");
  Prepare("DATASHEET S; STRINGCOL s = ftos(addseq(5)); FLOATCOL f = addseq(6);", code);
  int64_t locks = DsLockedBlockCount();
  g_sourceSlots = 3;
  EXPECT_EQ(ApplyElementFnToArgsNewCOL('S', 3, Record), -1);
  EXPECT_EQ(Reported(), Strings{"157 "});
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(StackCount(), 0u);  // the arguments were removed before the walk
  EXPECT_EQ(DsLockedBlockCount(), locks);
}

TEST_F(ElementEvaluator, AnArgumentOfAnotherLetterIsRefusedWithTheStackAsItWas) {
  CodeAssembler code;
  code.Push(code.ColumnVariable("s", 'S')).Push(code.NamedOperand("nothing", 0)).ConstantString("z");
  Prepare("DATASHEET S; STRINGCOL s = ftos(addseq(5));", code);
  ASSERT_EQ(GetArgType(2), 'U');
  g_sourceSlots = 3;
  EXPECT_EQ(ApplyElementFnToArgsNewCOL('S', 3, Record), -1);
  EXPECT_EQ(Reported(), Strings{"75 invalid data types"});
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(StackCount(), 3u);
  EXPECT_EQ(GetArgType(1), 's');
  EXPECT_EQ(GetArgType(3), 'S');
}

TEST_F(ElementEvaluator, AMissingColumnEndsTheCallWithNothingRemoved) {
  CodeAssembler code;
  code.Push(code.ColumnVariable("e", 'F')).ConstantLong(1);
  Prepare("DATASHEET S; FLOATCOL e;", code);
  g_sourceSlots = 2;
  EXPECT_EQ(ApplyElementFnToArgsNewCOL('F', 2, Record), -1);
  ASSERT_EQ(Reported().size(), 1u);
  EXPECT_EQ(Reported()[0].substr(0, 4), "158 ");
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(StackCount(), 2u);
}

TEST_F(ElementEvaluator, ARecordThatCannotBeMadeOrABlockThatCannotBeLockedGivesEverythingBack) {
  // Each of the record's four allocations in turn.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    Clear();
    UtlFailAllocationAt(k);
    EXPECT_EQ(NewElementArgs(3, 3), nullptr);
    UtlFailAllocationAt(0);
    EXPECT_EQ(Reported(), Strings{"20046 "});
  }
  UtlResetRunStop();
  CodeAssembler code;
  code.Push(code.ColumnVariable("s", 'S')).Push(code.ColumnVariable("f", 'F'));
  Prepare("DATASHEET S; STRINGCOL s = ftos(addseq(10)); FLOATCOL f = addseq(10);", code);
  int64_t locks = DsLockedBlockCount();
  // s and f lock block 0, then s its block 1; its block 2 fails.
  DsFailAfter(DsFault::kLockBlock, 3);
  g_sourceSlots = 2;
  EXPECT_EQ(ApplyElementFnToArgs(2, Record), -1);
  EXPECT_EQ(Reported(), Strings{"75 data corrupted"});
  EXPECT_EQ(g_seen.size(), 8u);
  EXPECT_EQ(DsLockedBlockCount(), locks);
}

}  // namespace
