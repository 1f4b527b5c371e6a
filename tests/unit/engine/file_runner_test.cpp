/*
 * Runs script files through the command-line and history exports and checks what each run prints,
 * reports and leaves behind. A test writes its scripts into a temporary directory and posts them;
 * posting only queues the work, and pumping the deferred calls runs it. Each finished file then
 * calls back with its data value and a success flag, which the fixture collects for comparison.
 * The last test needs no running context and checks the file name helpers alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assembler.h"
#include "engine/file_runner.h"
#include "engine_support.h"
#include "qkcmd.h"
#include "support/message_capture.h"

namespace {

namespace fs = std::filesystem;

class FileRunner : public RunningContext {
 protected:
  void SetUp() override {
    RunningContext::SetUp();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/file_runner_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    RunningContext::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static void Record(intptr_t data, int16_t success) { g_calls.emplace_back(data, success); }
  // Posts through the command-line export with data 1 and runs the posts.
  std::vector<std::pair<intptr_t, int>> CommandLine(const std::string& path, int expected = 1) {
    g_calls.clear();
    EXPECT_EQ(COMMANDLINEPROCESSHISTORYFILE(path.c_str(), nullptr, Record, 1, nullptr), expected);
    EXPECT_TRUE(g_calls.empty());  // nothing runs before the pump
    UtlPumpDeferredCalls();
    return g_calls;
  }

  // Static because Record is passed as a plain function pointer and has no fixture to write to. It
  // outlives a test, so it must be cleared before each posting.
  static inline std::vector<std::pair<intptr_t, int>> g_calls;
  std::string dir_;
  MessageCapture messages_;
  OutputCapture output_;
};

using Calls = std::vector<std::pair<intptr_t, int>>;

TEST_F(FileRunner, APatternRunsEveryMatchAndMarksTheLast) {
  for (const char* name : {"a1.qvs", "a2.qvs", "a3.qvs"}) Write(name, std::string("Print \"") + name[1] + "\".;");
  // Every file is posted with data 1, and the last match has it raised to 2. A single match is
  // also the last, so a2.qvs alone reports 2.
  EXPECT_EQ(CommandLine(dir_ + "/a*.qvs"), (Calls{{1, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(output_.Text(), "1\n2\n3\n");
  EXPECT_EQ(CommandLine(dir_ + "/a2.qvs"), (Calls{{2, 1}}));
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(FileRunner, AFailedFileReportsFailureAndLeavesNoStop) {
  std::string bad = Write("bad.qvs", "LONG = ;");
  std::string good = Write("good.qvs", "Print \"good\".;");
  std::string empty = Write("empty.qvs", "");
  EXPECT_EQ(CommandLine(bad), (Calls{{2, 0}}));
  EXPECT_FALSE(IsRunStopped());
  EXPECT_EQ(CommandLine(good), (Calls{{2, 1}}));
  // An empty file counts as a successful run that prints nothing.
  EXPECT_EQ(CommandLine(empty), (Calls{{2, 1}}));
  EXPECT_EQ(output_.Text(), "good\n");
  // A file that cannot be found posts nothing.
  EXPECT_EQ(CommandLine(dir_ + "/none.qvs", 0), Calls{});
}

// The break's 20273 puts the library into the stop state; the file posted
// before it still runs when its turn comes.
TEST_F(FileRunner, ABreakWhilePostingEndsTheWalkAndThePostedFileStillRuns) {
  for (const char* name : {"q1.qvs", "q2.qvs", "q3.qvs"}) Write(name, std::string("Print \"") + name[1] + "\".;");
  UtlRequestUserBreak();
  // The walk ends after q1 without reaching the last match, so its data stays 1 instead of
  // becoming 2.
  EXPECT_EQ(CommandLine(dir_ + "/q*.qvs"), (Calls{{1, 1}}));
  EXPECT_EQ(output_.Text(), "1\n");
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 20273);
  EXPECT_FALSE(IsRunStopped());
}

TEST_F(FileRunner, TheSourceNameIsTheFilesWhileItRunsAndComesBackAfter) {
  context_->sourceFileName = "outer.qvs";
  std::string path = Write("named.qvs", "LONG n = 1;\nLONG = ;");
  // A lambda without captures can still use a static local, and only such a lambda converts to the
  // function pointer the sink takes.
  static std::vector<std::string> names;
  names.clear();
  UtlSinkBinding before =
      UtlSetMessageSink([](const UtlMessage&, void*) { names.emplace_back(GetSourceFileName()); }, nullptr);
  EXPECT_EQ(CommandLine(path), (Calls{{2, 0}}));
  // The earlier sink goes back before the checks, because a failing ASSERT returns at once and
  // would leave the test's lambda installed.
  UtlSetMessageSink(before.sink, before.data);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), path);
  EXPECT_EQ(context_->sourceFileName, "outer.qvs");
  // A later compile writes the name that is current now.
  CodeUnit* program = nullptr;
  EXPECT_EQ(CompileString(context_, "LONG m = 2;", &program), 1);
  FreeProgram(context_, &program);
  context_->sourceFileName.clear();
}

TEST_F(FileRunner, HistoryRunsWriteToTheDocumentsHistoryOutput) {
  auto* document = new CQkDocument;
  UtlRef<CQkDocument> holdDocument(document);
  auto* log = new CQkCaptureSink;
  log->AddReference();
  document->historyOutput = log;
  CmdSetCurrentDocument(document);
  g_calls.clear();
  EXPECT_EQ(PROCESSHISTORYFILE(Write("h.qvs", "Print \"h\".;").c_str(), nullptr, Record, 1, nullptr), 1);
  UtlPumpDeferredCalls();
  CmdSetCurrentDocument(nullptr);
  // The history export leaves the data at 1 even for its only file; the raise to 2 belongs to the
  // command-line export.
  EXPECT_EQ(g_calls, (Calls{{1, 1}}));
  EXPECT_EQ(log->Text(), "h\n");
  EXPECT_EQ(output_.Text(), "h\n");
}

TEST(FileRunnerNames, OutputFilesReplaceOnlyTheFileNamesExtension) {
  // Only a dot after the last slash or backslash starts an extension, so v.1/plain gains .OUT at
  // its end. A dot that opens the file name does not count either: .hidden becomes .hidden.OUT.
  const std::pair<const char*, const char*> cases[] = {
      {"D/S/RUN.QVS", "D/S/RUN.OUT"}, {"v.1/run.qvs", "v.1/run.OUT"}, {"v.1/plain", "v.1/plain.OUT"},
      {"plain", "plain.OUT"},          {"a\\b.c\\x", "a\\b.c\\x.OUT"}, {"dir/.hidden", "dir/.hidden.OUT"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(OutputFileNameFor(path), expected) << path;
  EXPECT_EQ(HasWildcards("a?.qvs"), 1);
  EXPECT_EQ(HasWildcards("a.qvs"), 0);
  intptr_t data = 1;
  MarkLastCommandLineFile(&data, 0);
  EXPECT_EQ(data, 1);
  MarkLastCommandLineFile(&data, 1);
  EXPECT_EQ(data, 2);
  // Only the value 1 is raised, so other data passes through unchanged even for the last file.
  data = 7;
  MarkLastCommandLineFile(&data, 1);
  EXPECT_EQ(data, 7);
}

}  // namespace
