// A call of a user function that ended is parked on the function and
// reused by its next call; a reused call must be what a new one would be.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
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

// A parked call keeps its frame's code fields, and a clone that shares its
// function's symbols keeps them, while the function keeps its version; a
// function whose tables are made anew (as compiling it makes them) runs on
// them in its reused calls.
struct TableChange {
  const char* what;
  void (*apply)(CodeUnit* f, CodeUnit* g, CORE_TABLE** old);
  const char* printed;  // f's total after the change
};

const TableChange kTableChanges[] = {
    {"its code",
     [](CodeUnit* f, CodeUnit* g, CORE_TABLE**) {
       std::swap(f->code, g->code);
       std::swap(f->callSites, g->callSites);
       UnitChanged(g);
     },
     "100\n"},
    {"its symbols",
     [](CodeUnit* f, CodeUnit*, CORE_TABLE** old) {
       *old = f->symbols;
       f->symbols = CloneCORE_TABLE(*old);
     },
     "15\n"},
};

TEST_F(ReusedCalls, AReusedCallRunsOnItsFunctionsTablesAsTheyAreNow) {
  ASSERT_EQ(Run("LONG i; LONG t;"), 1);
  for (size_t k = 0; k < std::size(kTableChanges); ++k) {
    const TableChange& change = kTableChanges[k];
    SCOPED_TRACE(change.what);
    Clear();
    // Functions of their own for each change.
    std::string f_name = "f" + std::to_string(k);
    std::string g_name = "g" + std::to_string(k);
    auto named = [&](std::string text) {
      for (size_t at; (at = text.find("f(")) != std::string::npos;) text.replace(at, 1, f_name);
      for (size_t at; (at = text.find("g(")) != std::string::npos;) text.replace(at, 1, g_name);
      return text;
    };
    ASSERT_EQ(Run(named("LONG f(LONG n) { return n + 1; }\nLONG g(LONG n) { return n * 10; }\n"
                        "t = 0; for (i = 0; i < 5; i++) t += f(i) + g(i);\nPrint t.;")),
              1);
    CodeUnit* f = Function(f_name.c_str());
    CodeUnit* g = Function(g_name.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(f->spareCalls, nullptr);
    ASSERT_EQ(f->spareCalls->unit->symbols, f->symbols);  // f binds no function: its clones share them
    CORE_TABLE* old = nullptr;
    change.apply(f, g, &old);
    UnitChanged(f);
    ASSERT_EQ(Run(named("t = 0; for (i = 0; i < 5; i++) t += f(i);\nPrint t.;")), 1);
    EXPECT_EQ(output_.Text(), std::string("115\n") + change.printed);
    EXPECT_EQ(messages_.Count(), 0u);
    // The translated run finds the code through the clone's sites; the word
    // loop and the end of the code through the frame.
    ASSERT_NE(f->spareCalls, nullptr);
    for (const CallFrame* spare = f->spareCalls; spare; spare = spare->previous) {
      EXPECT_EQ(spare->codeTable, f->code);
      EXPECT_EQ(spare->codeStart, f->code->data);
      EXPECT_EQ(spare->codeEnd, spare->codeStart + f->code->count);
      EXPECT_EQ(spare->unit->symbols, f->symbols);
    }
    FreeCORE_TABLE(&old);
  }
}

}  // namespace
