/*
 * Writes sheets as text with PrintDS and ExportDS and compares the files byte for byte. Most tests
 * run kSheet plus one command, so column numbers and widths are the same throughout: x is 1, t is
 * 2 and y is 3, each 4 wide. Later tests call the layers below the commands directly, from the
 * command text parser to the file writer, the cell formatter and the justifier. Refused or
 * broken-off output must leave no new file and must not harm an old one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/sheet_text.h"
#include "engine/range_lists.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"
#include "script_run.h"

namespace {

namespace fs = std::filesystem;

// A running context working in a fresh directory of its own, where the
// text output goes.
class SheetText : public ScriptRun {
 protected:
  // Output names in the commands are relative, so the working directory itself moves to the fresh
  // directory. The old one is kept for TearDown.
  void SetUp() override {
    ScriptRun::SetUp();
    char pattern[] = "/tmp/qkint_sheet_text_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
    ProjSetDirectory(kProjDataDir, dir_.c_str());
  }
  void TearDown() override {
    ProjSetDirectory(kProjDataDir, nullptr);
    // The process leaves the directory before it is deleted, or later tests would start in a
    // directory that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
    ScriptRun::TearDown();
  }
  // Binary mode keeps line ends as they were written. A file that is not there reads as an empty
  // string.
  static std::string Read(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const Report& r : Reports()) numbers.push_back(r.number);
    return numbers;
  }

  fs::path dir_;
  fs::path old_;
};

// A sheet S of a float column x (1, 2, 3, width 4, precision 0), a text
// column t ("a", "bb", width 4, centred) and a float column y (10, width 4).
constexpr const char* kSheet =
    "DATASHEET S;\n"
    "FLOATCOL x[3] = 1;\n x[2] = 2;\n x[3] = 3;\n"
    "STRINGCOL t[2] = \"a\";\n t[2] = \"bb\";\n"
    "FLOATCOL y[1] = 10;\n"
    "FormatCol {x y} Width = 4 Justification = R Precision = 0 FormatType = D;\n"
    "FormatCol {t} Width = 4 Justification = C;\n";

// Printed cells are padded to their 4 characters, exported ones are not and each ends with the
// delimiter. With {y x} and rows 2 to 3, y has no values left, so row 2 is ",2,". Rows {3..2} run
// downwards. At line length 8, x and t fill the line with 4 + 4 and y moves to the next.
TEST_F(SheetText, CommandTextsChooseColumnsRowsAndForm) {
  struct Case {
    const char* command;
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      // The sheet's name and ".TXT" without "to"; as the option wrote it.
      {"PrintDS;", "S.TXT", "   x t     y\n   1 a    10\n   2 bb     \n   3        \n"},
      {"PrintDS datasheet = s;", "s.TXT", "   x t     y\n   1 a    10\n   2 bb     \n   3        \n"},
      // PRINTDS keeps its names line and drops quotes and delimiters.
      {"PrintDS columnNames = N quotes = Y delimiter = \";\" columns = {t} to p.txt;", "p.txt",
       " t  \n a  \n bb \n    \n"},
      {"ExportDS columns = {y x} rows = {2..3} to e.csv;", "e.csv", ",2,\n,3,\n"},
      {"ExportDS rows = {3..2} quotes = N to e.csv;", "e.csv", "3,,,\n2,bb,,\n"},
      {"ExportDS columnNames = Y rows = {1} to e.csv;", "e.csv", "\"x\",\"t\",\"y\",\n1,\"a\",10,\n"},
      {"ExportDS delimiter = \" | \" quotes = N columns = {t} to e.csv;", "e.csv", "a | \nbb | \n | \n"},
      // A row that passes the line length goes on in the next line.
      {"PrintDS LineLength = 8 rows = {1} to p.txt;", "p.txt", "   x t  \n   y\n   1 a  \n  10\n"},
  };
  for (const Case& c : cases) {
    Clear();
    // Each case's file anew: an existing name in other letters would be taken.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    EXPECT_EQ(Run(std::string(kSheet) + c.command), 1) << c.command;
    EXPECT_EQ(Reports(), std::vector<Report>{}) << c.command;
    EXPECT_EQ(Read(c.file), c.text) << c.command;
  }
}

TEST_F(SheetText, RefusedCommandsWriteNoFile) {
  struct Case {
    const char* command;
    int number;
    const char* argument;
  };
  const Case cases[] = {
      {"PrintDS LineLength = 0 to out.txt;", 234, "0"},
      {"PrintDS columnNames = maybe to out.txt;", 10348, "maybe"},
      {"ExportDS quotes = 1 to out.txt;", 10348, "1"},
      {"PrintDS rows = {if (x > 1)} to out.txt;", 126, ""},
      {"PrintDS bogus to out.txt;", 73, "bogus"},
      {"PrintDS LineLength 5 to out.txt;", 64, ""},
      {"PrintDS columns = x to out.txt;", 74, ""},
      {"PrintDS datasheet = Nope to out.txt;", -9, "Nope"},
      // Every field is checked against the line before the file is made:
      // 4 wide and 8 for a tab and 2 for quotes pass 13.
      {"ExportDS delimiter = \"\\t\" LineLength = 13 to out.txt;", 233, "out.txt"},
      {"PrintDS LineLength = 3 to out.txt;", 233, "out.txt"},
  };
  for (const Case& c : cases) {
    Clear();
    Run(std::string(kSheet) + c.command);
    ASSERT_FALSE(Reports().empty()) << c.command;
    // Only the first report is compared, and the run's result is left open.
    EXPECT_EQ(Reports()[0].number, c.number) << c.command;
    EXPECT_EQ(Reports()[0].argument, c.argument) << c.command;
    EXPECT_FALSE(fs::exists("out.txt")) << c.command;
  }
  Clear();
  // One more than the refused 13 is enough, as 4 + 8 + 2 = 14. The 8 for a tab belongs to the
  // check of single fields: the first row, 9 bytes long, still stays on one line.
  EXPECT_EQ(Run(std::string(kSheet) + "ExportDS delimiter = \"\\t\" LineLength = 14 to out.txt;"), 1);
  EXPECT_EQ(Read("out.txt"), "1\t\"a\"\t10\t\n2\t\"bb\"\t\t\n3\t\t\t\n");
}

TEST_F(SheetText, ASheetWithoutColumnsHasNothingToList) {
  // The run fails with 213 before any file is made, so no empty listing is left behind.
  EXPECT_EQ(Run("DATASHEET E;\nPrintDS to out.txt;"), -1);
  EXPECT_EQ(Numbers(), std::vector<int>{213});
  EXPECT_FALSE(fs::exists("out.txt"));
}

TEST_F(SheetText, FilesThatCannotBeWrittenAreReported) {
  fs::create_directory("taken");
  EXPECT_EQ(Run(std::string(kSheet) + "ExportDS to taken;"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{kDsFileNotReadable, 10, Reports().at(0).column, "taken"}}));
  // This device can be opened but every write to it fails for lack of space, which reaches the
  // write error rather than the open error. Systems without it skip this part.
  if (!fs::exists("/dev/full")) return;
  Clear();
  EXPECT_EQ(Run(std::string(kSheet) + "ExportDS to /dev/full;"), -1);
  EXPECT_EQ(Numbers(), std::vector<int>{kDsWriteFailed});
}

TEST_F(SheetText, ABreakBeforeTheFileIsMadeLeavesTheOldOne) {
  ASSERT_EQ(Run(kSheet), 1);
  std::ofstream("out.txt") << "old\n";
  // The break is already pending when the command starts, so it has to be noticed before out.txt
  // is opened, which would empty it. The call returns 0 and the report carries no position.
  UtlRequestUserBreak();
  EXPECT_EQ(PrintExportCommand("to out.txt", 10, 1, 'E'), 0);
  EXPECT_EQ(Reports(), (std::vector<Report>{{20273, -1, -1, ""}}));
  EXPECT_EQ(Read("out.txt"), "old\n");
}

TEST_F(SheetText, TheExportedWriterTakesReferencesAndRanges) {
  ASSERT_EQ(Run(kSheet), 1);
  const int sheet = DsFindSheetByName(context_->dataSet, "S");
  ColumnRefList* refs = DsNewColumnRefList(2);
  ASSERT_EQ(DsAddColumnRef(refs, sheet, 3), 0);
  // References and ranges are written in the order they were added: y before t, and row 2 before
  // row 1.
  ASSERT_EQ(DsAddColumnRef(refs, sheet, 2), 0);
  ColRowRangeList* rows = NewColRowRangeList(2);
  ASSERT_EQ(AddColRowRange(rows, static_cast<int16_t>(sheet), 2, 2), 1);
  // This call returns 1 on success, while adding a column reference returns 0.
  ASSERT_EQ(AddColRowRange(rows, static_cast<int16_t>(sheet), 1, 1), 1);
  EXPECT_EQ(WriteDataSheetText(refs, rows, "w.txt", 80, 1, nullptr, 0, 'P'), 0);
  EXPECT_EQ(Read("w.txt"), "   y t  \n     bb \n  10 a  \n");
  // A field 4 wide cannot fit a line of 3. The refusal comes before the file is opened, so the
  // text of the first call is still there. The lists stay the caller's and are used again, then
  // freed below.
  EXPECT_EQ(WriteDataSheetText(refs, rows, "w.txt", 3, 1, nullptr, 0, 'P'), 233);
  EXPECT_EQ(Read("w.txt"), "   y t  \n     bb \n  10 a  \n");
  FreeColRowRangeList(rows);
  DsFreeColumnRefList(refs);
}

TEST_F(SheetText, CellsAreFormattedAndJustifiedByCharacters) {
  ASSERT_EQ(Run(std::string(kSheet) + "t[1] = \"é\";"), 1);
  const int sheet = DsFindSheetByName(context_->dataSet, "S");
  struct Case {
    int column;
    int row;
    const char* delimiter;
    bool quotes;
    const char* text;
  };
  const Case cases[] = {
      {1, 2, nullptr, false, "   2"}, {1, 2, ",", false, "2"},        {2, 1, nullptr, false, " é  "},
      {2, 1, ",", true, "\"é\""},     {2, 3, nullptr, true, "    "},     {2, 3, ",", true, ""},
  };
  for (const Case& c : cases) {
    char out[kCellTextSize];
    // Starts at -1 so that a width that was never set is noticed.
    int width = -1;
    EXPECT_EQ(FormatCellText(sheet, c.column, c.row, c.delimiter, out, &width, c.quotes, 'E'), 0);
    EXPECT_STREQ(out, c.text);
    const size_t bytes = std::strlen(c.text);
    // With a delimiter the width is the byte count, without one the character count: the quoted é
    // is 4 bytes and gives 4, while the padded one is 5 bytes but also gives 4.
    EXPECT_EQ(width, c.delimiter ? int(bytes) : CountTextCharacters(c.text, bytes));
  }
  char out[kCellTextSize];
  int width = 0;
  EXPECT_EQ(FormatCellText(sheet, 40, 1, nullptr, out, &width, false, 'P'), kDsNoSuchColumn);
}

// Centring puts the odd space on the right: "ab" in 7 leaves 5, which is 2 before and 3 after. A
// text longer than the width is copied whole and not cut.
TEST(JustifyText, PadsToTheWidthOrLeavesTheTextAlone) {
  struct Case {
    char justification;
    int width;
    const char* text;
    const char* out;
  };
  const Case cases[] = {
      {'L', 4, "ab", "ab  "}, {'R', 4, "ab", "  ab"}, {'C', 7, "ab", "  ab   "},
      {'C', 4, "é", " é  "},  {'R', 2, "abc", "abc"}, {'X', 4, "ab", "untouched"},
  };
  for (const Case& c : cases) {
    // The buffer is filled beforehand to show that an unknown justification such as X writes
    // nothing to it.
    char out[kCellTextSize] = "untouched";
    JustifyText(c.justification, c.width, out, c.text);
    EXPECT_STREQ(out, c.out) << c.justification << c.width;
  }
}

}  // namespace
