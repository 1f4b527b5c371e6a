// A call of a user function that ended is parked on the function and
// reused by its next call; a reused call must be what a new one would be.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/user_functions.h"
#include "script_run.h"

namespace {

class ReusedCalls : public ScriptRun {
 protected:
  CodeUnit* Function(const char* name) {
    std::vector<CodeUnit*> found;
    FindUserFunction(name, &found);
    return found.size() == 1 ? found[0] : nullptr;
  }
};

// While the function's own unit runs, its scope stacks are its own; a
// parked call (whose clone has stacks of its own) is then not lent, and
// the calls made meanwhile are new ones.
TEST_F(ReusedCalls, AFunctionRunningAsItselfLendsNoParkedCall) {
  ASSERT_EQ(Run("LONG f(LONG n) { return n + 1; }\nLONG i; LONG t = 0;\nfor (i = 0; i < 5; i++) t += f(i);\nPrint t.;"), 1);
  CodeUnit* f = Function("f");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->spareCalls, nullptr);
  ASSERT_EQ(f->scopeStack, nullptr);
  ASSERT_EQ(PushCallFrame(context_, f, kFunctionUnitFlags, 1, 1), 1);
  ASSERT_NE(f->scopeStack, nullptr);
  EXPECT_EQ(TakeSpareCall(f), nullptr);
  EXPECT_EQ(f->spareCallCount, 0u);
  EXPECT_EQ(ReturnFromUnit(context_, 0), 0);
  EXPECT_EQ(f->scopeStack, nullptr);
  // Calls made afresh, then parked and reused again.
  ASSERT_EQ(Run("t = 0; for (i = 0; i < 5; i++) t += f(i * 2);\nPrint t.;"), 1);
  EXPECT_EQ(output_.Text(), "15\n25\n");
  EXPECT_NE(f->spareCalls, nullptr);
  EXPECT_EQ(messages_.Count(), 0u);
}

// A parked call keeps its frame's code fields while its function keeps its
// version; a function whose code is made anew (as compiling it makes it)
// runs the new code in its reused calls.
TEST_F(ReusedCalls, AReusedCallRunsItsFunctionsCodeAsItIsNow) {
  ASSERT_EQ(Run("LONG f(LONG n) { return n + 1; }\nLONG g(LONG n) { return n * 10; }\n"
                "LONG i; LONG t = 0;\nfor (i = 0; i < 5; i++) t += f(i) + g(i);\nPrint t.;"),
            1);
  CodeUnit* f = Function("f");
  CodeUnit* g = Function("g");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(f->spareCalls, nullptr);
  std::swap(f->code, g->code);
  std::swap(f->callSites, g->callSites);
  UnitChanged(f);
  UnitChanged(g);
  ASSERT_EQ(Run("t = 0; for (i = 0; i < 5; i++) t += f(i);\nPrint t.;"), 1);
  EXPECT_EQ(output_.Text(), "115\n100\n");
  EXPECT_EQ(messages_.Count(), 0u);
  // The translated run finds the code through the clone's sites; the word
  // loop and the end of the code through the frame.
  ASSERT_NE(f->spareCalls, nullptr);
  for (const CallFrame* spare = f->spareCalls; spare; spare = spare->previous) {
    EXPECT_EQ(spare->codeTable, f->code);
    EXPECT_EQ(spare->codeStart, f->code->data);
    EXPECT_EQ(spare->codeEnd, spare->codeStart + f->code->count);
  }
}

}  // namespace
