// User functions: definitions and prototypes, calls bound while compiling
// or when they run, their arguments and results, and the units' shared
// ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/user_functions.h"
#include "script_run.h"

namespace {

using Functions = ScriptRun;

TEST_F(Functions, FailuresOfDefinitions) {
  const FailureCase cases[] = {
      {"LONG f(void x);", {{529, 1, 13, "f"}, {302, 1, -1, "LONG f(void x);"}}},
      {"LONG f(x);", {{531, 1, 8, "f"}, {302, 1, -1, "LONG f(x);"}}},
      {"LONG f(LONG);", {{533, 1, 12, ")"}, {302, 1, -1, "LONG f(LONG);"}}},
      {"LONG f(LONG x LONG y);", {{130, 1, 19, "f"}, {302, 1, -1, "LONG f(LONG x LONG y);"}}},
      {"LONG f(LONG x) x;", {{129, 1, 16, "x"}, {302, 1, -1, "LONG f(LONG x) x;"}}},
      {"{ LONG f(LONG x); }", {{532, 1, 8, "f"}, {302, 1, -1, "LONG f(LONG x);"}}},
      // Commands and constants are reserved; keywords never reach a definition.
      {"LONG Print(LONG x);", {{538, 1, 10, "Print"}, {302, 1, -1, "LONG Print(LONG x);"}}},
      {"LONG PI(LONG x);", {{538, 1, 7, "PI"}, {302, 1, -1, "LONG PI(LONG x);"}}},
      {"LONG while(LONG x);", {{133, 1, 10, ""}, {302, 1, -1, "LONG while(LONG x);"}}},
      {"LONG f(LONG x) { LONG x; return x; }", {{588, 1, 23, "x"}, {302, 1, -1, "LONG x;"}}},
      {"#pragma TypeCheck on\nFLOAT f(FLOAT x) { return \"s\"; }", {{536, 2, 30, "f"}, {302, 2, -1, "return \"s\";"}}},
      {"#pragma TypeCheck on\nLONG f(LONG x) { return 1; }\nf(1.5, 2);", {{141, 3, 10, "f"}, {302, 3, -1, "f(1.5, 2);"}}},
  };
  ExpectFailures(cases);
}

TEST_F(Functions, Runs) {
  const RunCase cases[] = {
      {"STRING twice(STRING t) { return t; }\nPrint twice(\"ab\"), twice(\"cd\").;", "abcd\n"},
      {"void hello() { Print \"hi\"; return; Print \"not\"; }\nhello(); hello();", "hihi"},
      {"FLOAT half(FLOAT x) { return x / 2; }\nPrint half(3).;", "       1.5\n"},
      // In strict mode a long is accepted as a float result.
      {"#pragma TypeCheck on\nFLOAT one() { return 1; }\nPrint one().;", "         1\n"},
      // Calls bound when they run find the body given after the prototype.
      {"LONG even(LONG n);\nLONG odd(LONG n) { if (n == 0) return 0; return even(n - 1); }\n"
       "LONG even(LONG n) { if (n == 0) return 1; return odd(n - 1); }\nPrint odd(7), even(7).;",
       "10\n"},
      {"LONG sum(LONG a, LONG b, LONG c) { return a * 100 + b * 10 + c; }\nPrint sum(1, 2, 3).;", "123\n"},
  };
  ExpectRuns(cases);
}

TEST_F(Functions, FailuresOfCalls) {
  const FailureCase cases[] = {
      {"LONG g(LONG n);\nPrint g(1).;", {{542, 2, -1, "g"}}},
      {"LONG g(LONG x) { return x; }\nLONG f(LONG a) { LONG y; return g(y); }\nPrint f(1).;", {{539, 3, -1, "y"}}},
      // Too many arguments are refused before a function is looked for.
      {"LONG g(LONG x) { return x; }\nPrint g(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,"
       "28,29,30,31,32,33).;",
       {{75, 2, -1, "too many arguments"}}},
      {"void v() { return 1; }\nv();", {{10535, 1, 19, "v"}}},
  };
  for (const FailureCase& c : cases) {
    Clear();
    bool warned = c.reports.back().number >= 10000;
    EXPECT_EQ(Run(c.text), warned ? 1 : -1) << c.text;
    EXPECT_EQ(Reports(), c.reports) << c.text;
  }
}

TEST_F(Functions, PrototypesAreListed) {
  EXPECT_EQ(Run("LONG p(FLOAT x, STRING s);\nShow functions;"), 1);
  EXPECT_NE(output_.Text().find("Name: p, Output: l, Inputs: fs, Prototype?: Yes, Size: 156 bytes\n"),
            std::string::npos)
      << output_.Text();
}

// The table, a call bound while compiling and a running frame each hold a
// unit: replacing or removing a function frees it only when all let go.
TEST_F(Functions, UnitsAreSharedByTheirHolders) {
  CodeUnit* program = Compile("#pragma TypeCheck on\nLONG f(LONG x) { return 1; }\nLONG a = f(0);");
  ASSERT_NE(program, nullptr);
  CodeUnit* first = nullptr;
  ASSERT_EQ(FindUserFunctionBySignature("f", "l", &first), 1);
  EXPECT_EQ(first->references, 2u);  // the table and the bound call
  ASSERT_NE(Compile("LONG f(LONG x) { return 2; }"), nullptr);
  CodeUnit* second = nullptr;
  ASSERT_EQ(FindUserFunctionBySignature("f", "l", &second), 1);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->references, 1u);  // out of the table, alive for the call
  EXPECT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1);
  int a = FindGlobalScalar("a");
  ASSERT_GE(a, 0);
  EXPECT_EQ(*static_cast<int32_t*>(GlobalEntryValue(GlobalEntry(static_cast<uint16_t>(a)))), 1);
  EXPECT_EQ(messages_.Count(), 0u);
}

// Each running clone's copy of the symbol table holds its own references:
// a recursion takes them level by level and gives every one back.
TEST_F(Functions, CopiedSymbolTablesHoldTheirOwnReferences) {
  CodeUnit* program = Compile("#pragma TypeCheck scal\nLONG g(LONG x) { return x + 1; }\n"
                              "LONG f(LONG n) { if (n == 0) return 0; return g(f(n - 1)); }\nPrint f(5).;");
  ASSERT_NE(program, nullptr);
  CodeUnit* f = nullptr;
  CodeUnit* g = nullptr;
  ASSERT_EQ(FindUserFunctionBySignature("f", "l", &f), 1);
  ASSERT_EQ(FindUserFunctionBySignature("g", "l", &g), 1);
  uint32_t fHolders = f->references;  // the table and the program's call
  uint32_t gHolders = g->references;  // the table and f's call
  EXPECT_EQ(fHolders, 2u);
  EXPECT_EQ(gHolders, 2u);
  EXPECT_EQ(PrepareProgram(context_, program), 0);
  EXPECT_EQ(RunProgram(context_), 1);
  EXPECT_EQ(output_.Text(), "5\n");
  EXPECT_EQ(f->references, fHolders);
  EXPECT_EQ(g->references, gHolders);
  EXPECT_EQ(messages_.Count(), 0u);
}

// A function taken out of the table while it runs goes on to its end.
TEST_F(Functions, ARunningFunctionOutlivesItsRemoval) {
  struct Probe {
    static int16_t Remove() {
      CodeUnit* function = nullptr;
      if (FindUserFunctionBySignature("f", "l", &function)) RemoveUserFunction(&function);
      return 1;
    }
  };
  ScopedOpcodeHandler probe(OpcodeNamed("_TESTCOM1c"), Probe::Remove);
  EXPECT_EQ(Run("LONG f(LONG x) { LONG y = x + 1; _TestCom1; return y * 10; }\nPrint f(4).;"), 1);
  EXPECT_EQ(output_.Text(), "50\n");
  EXPECT_EQ(messages_.Count(), 0u);
  EXPECT_EQ(CountUserFunctions("f"), 0);
}

}  // namespace
