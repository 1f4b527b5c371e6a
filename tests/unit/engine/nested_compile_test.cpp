#include <gtest/gtest.h>

#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_args.h"
#include "engine/executor.h"
#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "script_run.h"

namespace {

// Nested texts compiled into the program frame's unit, as a built-in
// running in it would.
class NestedCompile : public ScriptRun {
 protected:
  void SetUp() override {
    ScriptRun::SetUp();
    program_.Op(Instruction::CLEAR_STACK);
    ASSERT_EQ(PrepareProgram(context_, program_.Unit()), 0);
  }
  int Nested(const char* text, int mode, char* type = nullptr, std::string* types = nullptr) {
    int result = CompileAndRunText(text, program_.Unit(), mode, 0, false, type, types);
    ResetRunStop();
    return result;
  }

  CodeAssembler program_;
};

TEST_F(NestedCompile, ModesCompileTheirFormsAndRunThem) {
  char type = 0;
  EXPECT_EQ(Nested("", 2), 1);
  EXPECT_EQ(Nested("Print 4 .;", 4, &type), 1);
  EXPECT_EQ(type, kTypeVoid);
  EXPECT_EQ(output_.Text(), "4\n");
  // Declarations of a statement list stay in the unit.
  uint32_t before = program_.Unit()->variables->count;
  EXPECT_EQ(Nested("LONG q = 3;", 4), 1);
  EXPECT_GT(program_.Unit()->variables->count, before);
  EXPECT_EQ(program_.Unit()->declaredCount, program_.Unit()->variables->count);
  EXPECT_EQ(Nested("fa = 1, fb", 3), 1);
  EXPECT_EQ(GetArgCount(), 0u);  // statements and declarations leave nothing
  EXPECT_EQ(messages_.Count(), 0u);
}

// What the text's code leaves is on the caller's stack afterwards, as a
// handler calling it would find it, and the caller's statement end frees it.
TEST_F(NestedCompile, ModesZeroAndOneLeaveTheirValuesOnTheCallersStack) {
  ASSERT_EQ(Nested("LONG two() { return 2; }", 4), 1);
  ASSERT_EQ(PushLONGResult(9), 1);  // the handler's own argument stays below
  EXPECT_EQ(Nested("two()", 0), 1);
  ASSERT_EQ(GetArgCount(), 2u);
  EXPECT_EQ(GetArgType(1), 'l');
  EXPECT_EQ(GetLONGArg(1), 2);
  EXPECT_EQ(GetLONGArg(2), 9);
  ClearArgStack();

  EXPECT_EQ(Nested("abs(-3.5)", 0), 1);
  ASSERT_EQ(GetArgCount(), 1u);
  EXPECT_EQ(GetFLOATArg(1), 3.5f);
  ClearArgStack();

  char type = 0;
  std::string types = "s";
  EXPECT_EQ(Nested("1, 2.5, \"a\"", 1, &type, &types), 1);
  EXPECT_EQ(type, kTypeVoid);
  EXPECT_EQ(types, "slfs");
  ASSERT_EQ(GetArgCount(), 3u);
  EXPECT_EQ((std::string{GetArgType(3), GetArgType(2), GetArgType(1)}), "lfs");
  EXPECT_EQ(GetLONGArg(3), 1);
  EXPECT_EQ(GetFLOATArg(2), 2.5f);
  ASSERT_NE(GetSTRINGArg(1), nullptr);
  EXPECT_STREQ(GetSTRINGArg(1), "a");
  ClearArgStack();
  EXPECT_EQ(messages_.Count(), 0u);
}

// A column the text's call gives outlives the copy and is the caller's to
// release.
TEST_F(NestedCompile, AColumnACallGivesIsHeldByTheCaller) {
  ASSERT_EQ(Nested("FLOATCOL made() { FLOATCOL c[2] = 1.5; return c; }", 4), 1);
  EXPECT_EQ(Nested("made()", 0), 1);
  ASSERT_EQ(GetArgCount(), 1u);
  int32_t length = 0;
  COL* column = GetCOLArg(1, &length, false, true);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(length, 2);
  ClearArgStack();
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(NestedCompile, RefusedTextsRunNothing) {
  const struct {
    const char* text;
    int mode;
    int message;
  } cases[] = {
      {"1 + 2", 2, 173},              // no float column
      {"  ", 2, 145},                 // no expression
      {"1 + 2", 0, 75},               // no function call
      {"Print 1 .; LONG = ;", 4, 133},  // an error anywhere
      {"Print 1 .;", 7, 75},          // no such mode
  };
  for (const auto& c : cases) {
    Clear();
    EXPECT_EQ(Nested(c.text, c.mode), -1) << c.text;
    ASSERT_FALSE(messages_.Messages().empty()) << c.text;
    EXPECT_EQ(messages_.Messages().front().number, c.message) << c.text;
    EXPECT_EQ(output_.Text(), "") << c.text;
  }
}

}  // namespace
