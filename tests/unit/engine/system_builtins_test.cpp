/*
 * Checks the built-ins that reach outside the interpreter: the clock, the system version, the
 * beeper and the starting of programs, and with them the debug state and the Display command. The
 * fixture puts its own hooks in place of the real sources; they read from and record into the
 * globals below. A test sets those globals, runs a script, and then looks at its output,
 * variables, messages or recorded calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context.h"
#include "qkutl.h"
#include "script_run.h"

namespace {

struct ProgramCall {
  std::string text;
  int show, mode, nowait;
  bool operator==(const ProgramCall&) const = default;
};

// The hooks are a plain function and lambdas without captures, so what they share with the tests
// has to be global.
std::vector<ProgramCall> g_calls;
// What the hook answers: 1 for a program that was started, 0 for one that could not be.
int g_runResult = 1;
int g_beeps = 0;
uint32_t g_ticks = 0;
int g_major = 0, g_minor = 0;

int RecordProgram(const char* text, int show, int mode, int nowait) {
  g_calls.push_back({text, show, mode, nowait});
  return g_runResult;
}

class SystemBuiltins : public ScriptRun {
 protected:
  // Each setter returns the hook it replaces, which is kept for TearDown to put back; otherwise
  // later tests would run with these hooks. The ticks and the version numbers are not reset here,
  // so a test that reads them sets them first.
  void SetUp() override {
    ScriptRun::SetUp();
    g_calls.clear();
    g_runResult = 1;
    g_beeps = 0;
    runHook_ = UtlSetRunProgramHook(RecordProgram);
    beep_ = UtlSetBeepSink([] { ++g_beeps; });
    ticks_ = UtlSetTickSource([] { return g_ticks; });
    version_ = UtlSetVersionSource([](int* major, int* minor) {
      *major = g_major;
      *minor = g_minor;
    });
  }
  void TearDown() override {
    UtlSetRunProgramHook(runHook_);
    UtlSetBeepSink(beep_);
    UtlSetTickSource(ticks_);
    UtlSetVersionSource(version_);
    ScriptRun::TearDown();
  }
  UtlRunProgramHook runHook_ = nullptr;
  UtlBeepSink beep_ = nullptr;
  UtlTickSource ticks_ = nullptr;
  UtlVersionSource version_ = nullptr;
};

TEST_F(SystemBuiltins, SecondsComeFromTheTickCount) {
  // Ticks are milliseconds, so 123456 prints as 123.456, padded to ten characters.
  g_ticks = 123456;
  ExpectRuns(std::vector<RunCase>{{"Print getseconds() .;", "   123.456\n"}});
  g_ticks = 0;
  ExpectRuns(std::vector<RunCase>{{"Print getseconds() .;", "         0\n"}});
}

// The digits of the minor number are put behind the point: 18 gives .18, but 1, 10 and 100 all
// give .1, so 6.10 reads the same as 6.1.
TEST_F(SystemBuiltins, TheVersionIsMajorPlusTheMinorAsDecimals) {
  struct Case {
    int major, minor;
    float version;
  } cases[] = {{6, 18, 6.18f}, {6, 22, 6.22f}, {3, 1, 3.1f}, {5, 0, 5.0f}, {6, 10, 6.1f}, {4, 100, 4.1f}};
  for (const Case& c : cases) {
    g_major = c.major;
    g_minor = c.minor;
    ASSERT_EQ(Run("FLOAT v = osver();"), 1);
    float version = 0;
    ASSERT_TRUE(GetGlobalFLOAT("v", &version));
    EXPECT_EQ(version, c.version) << c.major << "." << c.minor;
  }
}

TEST_F(SystemBuiltins, TheDebugStateKeepsTheLowSixteenBits) {
  // 65538 is 0x10002, whose low sixteen bits are 2; -1 has all of them set.
  ASSERT_EQ(Run("SetDebugState(65538);"), 1);
  EXPECT_EQ(context_->debugState, 2u);
  ASSERT_EQ(Run("SetDebugState(-1);"), 1);
  EXPECT_EQ(context_->debugState, 0xFFFFu);
  context_->debugState = 0;
}

TEST_F(SystemBuiltins, TestIfBeepsThreeTimesOnlyWhenItHolds) {
  // The first argument is the condition, the third asks for the beeps and the fourth for the stop.
  ASSERT_EQ(Run("LONG r = testif(1, \"\", 1, 0);"), 1);
  EXPECT_EQ(g_beeps, 3);
  // The count stays at three from the run before, so a condition of 0 adds no beep.
  ASSERT_EQ(Run("LONG r = testif(0, \"\", 1, 0);"), 1);
  EXPECT_EQ(g_beeps, 3);
  // The stop request ends the run without a message.
  Clear();
  EXPECT_EQ(Run("LONG r = testif(7, \"\", 0, 1);\nPrint \"not reached\";"), -1);
  EXPECT_EQ(output_.Text(), "");
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(SystemBuiltins, DosHandsTheCommandOnAsWritten) {
  // The word ",nowait" is found in any case and anywhere in the command, is taken out, and sets
  // the last number to 1. The blanks around it stay, which is why "ls ,nowait -l" becomes "ls  -l"
  // with two. With *c the command is the text held in c.
  ASSERT_EQ(Run("DOS echo a ,NoWait;\nDOS Echo B;\nSTRING c = \"ls ,nowait -l\";\nDOS *c;"), 1);
  EXPECT_EQ(g_calls, (std::vector<ProgramCall>{{"echo a ", 1, 1, 1}, {"Echo B", 1, 1, 0}, {"ls  -l", 1, 1, 1}}));
  // A command that cannot be started is 236 at the line, once.
  g_runResult = 0;
  Clear();
  EXPECT_EQ(Run("LONG x = 1;\nDOS nothing;"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{236, 2, kUtlNoPosition, ""}}));
  // Three calls from the first script and one from this one: the failed start was tried a single
  // time.
  EXPECT_EQ(g_calls.size(), 4u);
}

TEST_F(SystemBuiltins, DosReportsAnIndirectionThatDoesNotResolve) {
  Clear();
  // The text of v is "*v", which leads back to v, so following it never reaches a command. It ends
  // in message 75 before the hook is called.
  EXPECT_EQ(Run("STRING v = \"*v\";\nDOS *v;"), -1);
  ASSERT_GE(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(SystemBuiltins, DisplayVecShowsScopesUsesAndAddresses) {
  ASSERT_EQ(Run("FLOATCOL a[2] = 1;\nDisplay vec;"), 1);
  const std::string& text = output_.Text();
  const std::string head = "\nDataSheet(#" + std::to_string(sheet_) + "): S* Scope: 0 (1 cols, 1 open, 1 active)\n";
  EXPECT_EQ(text.find(head), 0u) << text;
  EXPECT_NE(text.find("  #   Name Refs  Vec     Length  Type Width   Prec  Justif  Frmt  Desc\n"), std::string::npos);
  // Number, name, uses, the address, then the format as without vec.
  size_t row = text.find("  1       a  1");
  ASSERT_NE(row, std::string::npos) << text;
  EXPECT_NE(text.find("      2      F     12      2      R      D            \n", row), std::string::npos) << text;
  // Any other word lists the current cells.
  Clear();
  ASSERT_EQ(Run("Display other;"), 1);
  EXPECT_NE(output_.Text().find("Current(Col, Row): (1, 1)"), std::string::npos);
}

}  // namespace
