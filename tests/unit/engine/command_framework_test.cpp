#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_framework.h"
#include "script_run.h"
#include "qkutl.h"

namespace {

// A parser of the block family that writes down what it read: datasheet
// takes a value, columns and rows a list, from and to are fillers, and the
// command needs at least one part.
class Recorder : public CommandParser {
 public:
  bool Keyword(CommandScan& scan, int index) override {
    std::string value;
    switch (index) {
      case 0:
        if (!scan.TakeValue(&value)) return false;
        seen += "sheet " + value + ";";
        return true;
      case 1:
      case 2:
        if (!scan.TakeList(&value)) return false;
        seen += scan.Word() + " {" + value + "};";
        return true;
      case 3:
      case 4: return true;
      default: return scan.Error(73, scan.Word());
    }
  }
  void Finish(CommandScan& scan) override {
    if (seen.empty()) scan.CommandError(109);
  }
  std::string seen;
};

class Framework : public ScriptRun {
 protected:
  int Scan(const char* text, Recorder* recorder) {
    return CommandScan(kBlockCommands, text, 4, 10).Run(*recorder);
  }
};

TEST_F(Framework, ValuesListsAndErrorsAtTheOffendingToken) {
  struct Case {
    const char* text;
    int result;
    const char* seen;
    std::vector<Report> reports;
  };
  const Case cases[] = {
      {"datasheet = S columns = {1..3} to rows = {2}", 1, "sheet S;columns {1..3};rows {2};", {}},
      {"columns {1}", 0, "", {{64, 4, 10, ""}, {109, 4, 10, ""}}},
      {"columns = 1 rows = {2}", 0, "rows {2};", {{74, 4, 20, ""}}},
      {"rows = {2} columns =", 0, "rows {2};", {{74, 4, 21, ""}}},
      {"datasheet =", 0, "", {{64, 4, 10, ""}, {109, 4, 10, ""}}},
      // A word between two good groups: both still read, the command fails.
      {"columns = {1} bogus junk rows = {2}", 0, "columns {1};rows {2};", {{73, 4, 24, "bogus"}}},
      {"COLUMNS = {1}\n  bogus", 0, "COLUMNS {1};", {{73, 5, 3, "bogus"}}},
      {"", 0, "", {{61, 4, 10, ""}}},
  };
  for (const Case& c : cases) {
    Clear();
    Recorder recorder;
    EXPECT_EQ(Scan(c.text, &recorder), c.result) << c.text;
    EXPECT_EQ(recorder.seen, c.seen) << c.text;
    EXPECT_EQ(Reports(), c.reports) << c.text;
  }
}

TEST_F(Framework, ALookUpCodeIsReportedWithoutFailingTheCommand) {
  struct LookUp : Recorder {
    bool Keyword(CommandScan& scan, int index) override {
      if (index == 0 && Recorder::Keyword(scan, index)) return scan.Error(-9, "X");
      return Recorder::Keyword(scan, index);
    }
  } parser;
  EXPECT_EQ(CommandScan(kBlockCommands, "datasheet = X columns = {1}", 2, 1).Run(parser), 1);
  EXPECT_EQ(parser.seen, "sheet X;columns {1};");
  EXPECT_EQ(Reports(), (std::vector<Report>{{-9, 2, 13, "X"}}));
}

// A token copy that finds no memory ends the scan with 20046 at that token;
// every allocation that fails on the way leaves nothing behind. Some
// failures are borne (a matrix not cut to size), so every one is tried.
TEST_F(Framework, NoMemoryEndsTheScanWithoutLeaks) {
  bool tokenCopyFailed = false;
  int result = 0;
  for (int k = 1; k <= 60; ++k) {
    Clear();
    Recorder recorder;
    UtlFailAllocationAt(k);
    result = Scan("columns = {1} rows = {2}", &recorder);
    UtlFailAllocationAt(0);
    ResetRunStop();
    if (result == 1) {
      EXPECT_EQ(recorder.seen, "columns {1};rows {2};") << k;
      continue;
    }
    EXPECT_EQ(Reports().size(), 1u) << k;  // no checks after the scan ended
    ASSERT_FALSE(Reports().empty()) << k;
    EXPECT_EQ(Reports().back().number, 20046) << k;
    tokenCopyFailed = tokenCopyFailed || Reports().back().column > 10;
  }
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(tokenCopyFailed);
}

}  // namespace
