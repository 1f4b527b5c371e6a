/*
 * Starts real programs through UtlRunProgram and checks its 1 or 0 result, then puts lambdas in
 * place of the program hook, the tick and version sources and the message sink. Each setter hands
 * back what was installed before, and the test restores it at the end so that later tests meet the
 * usual behaviour. The recording lambdas capture nothing and leave what they saw in g_calls and
 * g_messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qkutl.h"

namespace {

// A scratch directory that goes with the test.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    // mkdtemp writes the final name over the X's, so this must be a writable array. On failure the
    // path stays empty, which the test asserts against and the destructor skips.
    char pattern[] = "/tmp/qkutl_programs_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~ScratchDirectory() {
    // The overload taking an error code reports failure without throwing, as an exception leaving
    // a destructor would end the process.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunProgram, ShellCommandsRunAndAreWaitedFor) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  std::string file = dir.Path() + "/out.txt";
  // The final 0 waits for the shell to finish, so the file is complete when it is read on the next
  // line.
  EXPECT_EQ(UtlRunProgram(("echo MiXeD > '" + file + "'").c_str(), 1, 1, 0), 1);
  EXPECT_EQ(FileText(file), "MiXeD\n");
  // A shell exits with 126 or 127 when it could not run a command, and these give 0. Exit code 3
  // still gives 1, because the result tells whether the command ran, not whether it succeeded.
  struct Case {
    const char* command;
    int result;
  } cases[] = {
      {"exit 0", 1}, {"exit 3", 1},  // a shell that ran its command
      {"exit 126", 0}, {"exit 127", 0}, {"no_such_program_of_quva 2>/dev/null", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UtlRunProgram(c.command, 1, 1, 0), c.result) << c.command;
  EXPECT_EQ(UtlRunProgram("", 1, 1, 0), 0);
  EXPECT_EQ(UtlRunProgram(nullptr, 1, 1, 0), 0);
}

TEST(RunProgram, ProgramsByPathStartWithoutAShell) {
  EXPECT_EQ(UtlRunProgram("/bin/true", 1, 0, 0), 1);
  EXPECT_EQ(UtlRunProgram("true", 1, 0, 0), 1);  // found on the path
  EXPECT_EQ(UtlRunProgram("/no/such/program", 1, 0, 0), 0);
  // A command line is no path: the whole text names the program.
  EXPECT_EQ(UtlRunProgram("true 1", 1, 0, 0), 0);
  // Not waited for; later calls reap it.
  EXPECT_EQ(UtlRunProgram("exit 0", 1, 1, 1), 1);
  EXPECT_EQ(UtlRunProgram("exit 0", 1, 1, 0), 1);
}

struct Call {
  std::string text;
  int show, mode, nowait;
  bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;

TEST(RunProgram, TheHookTakesTheCallsInstead) {
  g_calls.clear();
  UtlRunProgramHook before = UtlSetRunProgramHook([](const char* text, int show, int mode, int nowait) {
    g_calls.push_back({text, show, mode, nowait});
    return 0;
  });
  EXPECT_EQ(UtlRunProgram("touch /nonexistent/x", 1, 1, 1), 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{"touch /nonexistent/x", 1, 1, 1}}));
  UtlSetRunProgramHook(before);
}

TEST(SystemInformation, TicksAndVersionComeFromTheirSources) {
  UtlTickSource ticks = UtlSetTickSource([] { return 4294967295u; });
  EXPECT_EQ(UtlGetTickCount(), 4294967295u);
  UtlSetTickSource(nullptr);
  uint32_t first = UtlGetTickCount();
  // The unsigned difference survives a wrap of the counter: from 4294967295 to 4 it is 5. A step
  // back by 1 would give 4294967295 and fail.
  EXPECT_LT(uint32_t(UtlGetTickCount() - first), 0x80000000u);  // the clock does not go back
  UtlSetTickSource(ticks);

  UtlVersionSource version = UtlSetVersionSource([](int* major, int* minor) {
    *major = 6;
    *minor = 18;
  });
  int major = 0, minor = 0;
  UtlGetSystemVersion(&major, &minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 18);
  // Null selects the built-in source again.
  UtlSetVersionSource(nullptr);
  UtlGetSystemVersion(&major, &minor);
  EXPECT_GT(major, 0);  // the running kernel's
  UtlSetVersionSource(version);
}

std::vector<UtlMessage> g_messages;

TEST(ReportFormatted, FillsTheFormatWithTextsAsData) {
  g_messages.clear();
  UtlSinkBinding before = UtlSetMessageSink([](const UtlMessage& m, void*) { g_messages.push_back(m); }, nullptr);
  // "f%s%n" is filled in as data and not scanned again. The number is 346 for both reports, so the
  // prefix sets the severity.
  UtlReportFormatted(4, -1, "ERROR: In the function \"%s\", the id %ld of \"%s\".", "f%s%n", 12L, "x");
  UtlReportFormatted(-1, -1, "WARNING: %s", "careful");
  UtlSetMessageSink(before.sink, before.data);
  // The ERROR report asked the run to stop; this withdraws the request before later tests.
  UtlResetRunStop();
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0].number, 346);
  EXPECT_EQ(g_messages[0].argument, "ERROR: In the function \"f%s%n\", the id 12 of \"x\".");
  EXPECT_EQ(g_messages[0].severity, UtlSeverity::Error);
  EXPECT_EQ(g_messages[0].line, 4);
  EXPECT_EQ(g_messages[1].severity, UtlSeverity::Warning);
}

}  // namespace
