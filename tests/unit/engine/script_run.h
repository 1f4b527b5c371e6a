// Script texts compiled and run in a running context, their output and
// messages kept for the test.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "assembler.h"
#include "engine/compiler.h"
#include "support/message_capture.h"

struct Report {
  int number;
  int line;
  int column;
  std::string argument;
  bool operator==(const Report&) const = default;
};

inline void PrintTo(const Report& report, std::ostream* out) {
  *out << "{" << report.number << ", " << report.line << ", " << report.column << ", \"" << report.argument << "\"}";
}

// A text that does not compile, with what it reports.
struct FailureCase {
  const char* text;
  std::vector<Report> reports;
};

// A text that runs to its end without a message, with what it prints.
struct RunCase {
  const char* text;
  const char* output;
};

class ScriptRun : public RunningContext {
 protected:
  void TearDown() override {
    for (CodeUnit*& program : programs_) FreeProgram(context_, &program);
    SetTypeCheckSetting(0);
    RunningContext::TearDown();
  }
  // The program, or null when the text did not compile; the stop state
  // goes either way.
  CodeUnit* Compile(const std::string& text) {
    CodeUnit* program = nullptr;
    CompileString(context_, text.c_str(), &program);
    ResetRunStop();
    if (program) programs_.push_back(program);
    return program;
  }
  // 1 or -1 as the run ended, 0 when the text did not compile.
  int Run(const std::string& text) {
    CodeUnit* program = Compile(text);
    if (!program) return 0;
    EXPECT_EQ(PrepareProgram(context_, program), 0);
    int result = RunProgram(context_);
    ResetRunStop();
    return result;
  }
  std::vector<Report> Reports() const {
    std::vector<Report> reports;
    for (const UtlMessage& m : messages_.Messages()) reports.push_back({m.number, m.line, m.column, m.argument});
    return reports;
  }
  void Clear() {
    messages_.Clear();
    output_.Clear();
  }
  // Each case from a clean state, the TypeCheck default back at off after it.
  void ExpectFailures(std::span<const FailureCase> cases) {
    for (const FailureCase& c : cases) {
      Clear();
      EXPECT_EQ(Compile(c.text), nullptr) << c.text;
      EXPECT_EQ(Reports(), c.reports) << c.text;
      SetTypeCheckSetting(0);
    }
  }
  void ExpectRuns(std::span<const RunCase> cases) {
    for (const RunCase& c : cases) {
      Clear();
      EXPECT_EQ(Run(c.text), 1) << c.text;
      EXPECT_EQ(output_.Text(), c.output) << c.text;
      EXPECT_EQ(messages_.Count(), 0u) << c.text;
      SetTypeCheckSetting(0);
    }
  }

  MessageCapture messages_;
  OutputCapture output_;
  std::vector<CodeUnit*> programs_;
};
