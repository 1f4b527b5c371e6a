// Blocks, branches, loops, break and continue, labels and goto: the code
// they compile to, their failures and their runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script_run.h"

namespace {

using ControlFlow = ScriptRun;

// The unit's code as 16-bit words.
std::vector<uint16_t> Words(const CORE_TABLE* code) {
  std::vector<uint16_t> words;
  auto bytes = static_cast<const uint8_t*>(code->data);
  for (uint32_t i = 0; i + 1 < code->count; i += 2) words.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  return words;
}

constexpr uint16_t kLong = 1, kGoto = 10, kClear = 17, kJz = 18, kJmp = 19, kEnter = 20, kLeave = 21;

struct LayoutCase {
  const char* text;
  std::vector<uint16_t> words;  // CONSTANT_LONG 1 is {kLong, 1, 0}
};

// Jump targets are byte positions; every word below is two bytes.
TEST_F(ControlFlow, LayoutOfBranchesAndLoops) {
  const LayoutCase cases[] = {
      {"if (1) ; else ;", {kLong, 1, 0, kJz, 16, kClear, kJmp, 18, kClear}},
      // The path that stays in a loop clears the condition at once.
      {"while (1) ;", {kLong, 1, 0, kJz, 18, kClear, kClear, kJmp, 0}},
      {"do ; while (1)", {kClear, kLong, 1, 0, kJz, 18, kClear, kJmp, 0}},
      // init; L0: condition; JZ end; CLEAR_STACK; JMP body; L1: increment;
      // JMP L0; body; JMP L1; end. break leaves by a goto with its scope.
      {"for (;;) break;", {kLong, 1, 0, kJz, 32, kClear, kJmp, 20, kJmp, 0, kGoto, 32, 0, kClear, kJmp, 16}},
      // continue leaves the body's scope 2 for the loop's scope 1.
      {"{ while (1) { continue; } }",
       {kEnter, 1, kLong, 1, 0, kJz, 34, kClear, kEnter, 2, kGoto, 4, 1, kClear, kLeave, kJmp, 4, kLeave}},
      // A loop inside a block opens no scope; nested blocks number theirs in order.
      {"{ { } } { }", {kEnter, 1, kEnter, 2, kLeave, kLeave, kEnter, 3, kLeave}},
  };
  for (const LayoutCase& c : cases) {
    CodeUnit* program = Compile(c.text);
    ASSERT_NE(program, nullptr) << c.text;
    EXPECT_EQ(Words(program->code), c.words) << c.text;
  }
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(ControlFlow, FailuresOfStatements) {
  const FailureCase cases[] = {
      {"if 1;", {{518, 1, 4, "if"}, {302, 1, -1, "if 1;"}}},
      {"while (1;", {{519, 1, 9, "while"}, {302, 1, -1, "while (1;"}}},
      {"#pragma TypeCheck on\nwhile (\"s\") ;", {{520, 2, 11, "while"}, {302, 2, -1, "while (\"s\") ;"}}},
      {"for (x = 1) ;", {{525, 1, 11, "first"}, {302, 1, -1, "for (x = 1) ;"}}},
      // Behind a compiled body only the loop's own failure is told.
      {"do ; x = 1;", {{522, 1, 7, ""}}},
      {"goto;", {{514, 1, 5, ""}, {302, 1, -1, "goto;"}}},
      {"goto 5;", {{513, 1, 6, "5"}, {302, 1, -1, "goto 5;"}}},
      {"a: a: ;", {{509, 1, 5, "a"}, {302, 1, -1, "a: ;"}}},
      {"extern x;", {{75, 1, 8, "Keyword is not supported"}, {302, 1, -1, "extern x;"}}},
      {"return;", {{536, 1, 7, ""}, {302, 1, -1, "return;"}}},
      {"{ x = 1;", {{515, 1, 8, ""}}},
      // The failed statement is shown once, not the block around it.
      {"{ x = ; y = 1; }", {{145, 1, 7, ""}, {302, 1, -1, "x = ;"}}},
      {"x = 1; }", {{516, 1, 8, ""}, {302, 1, -1, "}"}}},
  };
  ExpectFailures(cases);
}

TEST_F(ControlFlow, Runs) {
  const RunCase cases[] = {
      {"LONG i; LONG s = 0; for (i = 0; i < 5; i++) { if (i == 1) continue; s += i; } Print s.;", "9\n"},
      {"LONG i = 0; for (;;) { if (++i == 3) break; } Print i.;", "3\n"},
      {"LONG i = 0; while (i < 3) if (i++ == 1) continue; else Print i;", "13"},
      {"LONG i = 0; do { i++; continue; } while (i < 4) Print i.;", "4\n"},
      // A goto out of nested blocks leaves their scopes, so the loop runs on.
      {"LONG n = 0; again: { { n++; if (n < 1000) goto again; } } Print n.;", "1000\n"},
      {"LONG k = 0; while (k < 3) { { k++; break; } } Print k.;", "1\n"},
      {"if (0) Print 1; else if (0) Print 2; else Print 3;", "3"},
  };
  ExpectRuns(cases);
}

TEST_F(ControlFlow, GotoIntoAScopeThatIsNotOpen) {
  EXPECT_EQ(Run("goto inside; { inside: ; }"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{571, 1, -1, ""}}));
}

}  // namespace
