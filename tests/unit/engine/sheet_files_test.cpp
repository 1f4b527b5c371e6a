/*
 * Saves, loads and renames sheets through script commands and checks the files on disk, the sheets
 * in the running context and the reports. Each test gets its own data directory, so file names
 * without a path resolve there and cannot meet files of other tests. The tables of faulty commands
 * compare what was reported and also check that nothing was written or renamed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/sheet_files.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "script_run.h"

namespace {

namespace fs = std::filesystem;

// A running context whose data directory is a fresh directory of its own.
class SheetFiles : public ScriptRun {
 protected:
  // mkdtemp writes the final name into the array it is given, so the pattern must be a writable
  // copy. The data directory is set only once the directory exists.
  void SetUp() override {
    ScriptRun::SetUp();
    char pattern[] = "/tmp/qkint_sheet_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ProjSetDirectory(kProjDataDir, dir_.c_str());
  }
  // Undoes SetUp in reverse: the data directory setting goes before the directory it names, and
  // the base fixture is torn down last.
  void TearDown() override {
    ProjSetDirectory(kProjDataDir, nullptr);
    fs::remove_all(dir_);
    ScriptRun::TearDown();
  }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const Report& r : Reports()) numbers.push_back(r.number);
    return numbers;
  }
  // Starts from -1, a value that no test here stores, so a read that writes nothing cannot pass
  // for a result.
  float Value(const char* sheetName, int column, int row) const {
    float value = -1;
    DsGetFloatValue(DsFindSheetByName(context_->dataSet, sheetName), column, row, &value);
    return value;
  }

  fs::path dir_;
};

TEST_F(SheetFiles, SavedSheetsLoadBackOverTheirContents) {
  // x changes to 7 only after both saves, so the 3 found after loading must come from the file.
  ASSERT_EQ(Run("DATASHEET S;\nFLOATCOL x[2] = 3;\nSaveDS data1 datasheet = S;\nSaveDS S;\nx = 7;"), 1);
  EXPECT_TRUE(fs::exists(dir_ / "data1.QVD"));
  EXPECT_TRUE(fs::exists(dir_ / "S.QVD")) << "the sheet's name when no file is named";
  const int before = DsFindSheetByName(context_->dataSet, "S");
  ASSERT_EQ(Run("LoadDS data1 datasheet = S;"), 1);
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "S"), before) << "the sheet keeps its number";
  EXPECT_EQ(Value("S", 1, 2), 3.0f);
  EXPECT_EQ(Reports(), std::vector<Report>{});
}

TEST_F(SheetFiles, LoadTriesTheOtherExtension) {
  // SaveDS keeps an extension that is written out, so only old.DSF exists, and LoadDS has to get
  // past the missing .QVD file to find it.
  ASSERT_EQ(Run("DATASHEET S;\nFLOATCOL x[1] = 5;\nSaveDS old.DSF datasheet = S;\nx = 1;"), 1);
  ASSERT_EQ(Run("LoadDS old datasheet = S;"), 1);
  EXPECT_EQ(Value("S", 1, 1), 5.0f);
  ASSERT_EQ(Run("LoadDS old;"), 1);
  EXPECT_GT(DsFindSheetByName(context_->dataSet, "old"), 0) << "named for the file";

  Clear();
  EXPECT_EQ(Run("LoadDS none datasheet = S;"), -1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].number, kDsFileNotReadable);
  // Both extensions were tried but there is one report, and it names the last path, the .DSF one.
  // The failed load leaves S with its 5.
  EXPECT_EQ(fs::path(Reports()[0].argument), dir_ / "none.DSF");
  EXPECT_EQ(Value("S", 1, 1), 5.0f);
}

TEST_F(SheetFiles, FileCommandTextsAreChecked) {
  struct Case {
    const char* command;
    int number;
    const char* argument;
  };
  const Case cases[] = {
      {"SaveDS datasheet = S;", 115, ""},
      {"LoadDS datasheet = S;", 115, ""},
      {"SaveDS d1 datasheet =;", 176, ""},
      {"SaveDS d1 datasheet S;", 64, ""},
      {"SaveDS d1 d2;", 73, "d2"},
      {"SaveDS d1 datasheet = LongName9;", 450, "LongName9"},
      {"SaveDS nosheet;", -9, "nosheet"},
  };
  ASSERT_EQ(Run("DATASHEET S;\nFLOATCOL x[1] = 1;"), 1);
  for (const Case& c : cases) {
    Clear();
    // The run's result is not compared here; the first report decides, since later ones may follow
    // from it.
    Run(c.command);
    ASSERT_FALSE(Reports().empty()) << c.command;
    EXPECT_EQ(Reports()[0].number, c.number) << c.command;
    EXPECT_EQ(Reports()[0].argument, c.argument) << c.command;
    // The rows that name d1 must be refused before its file is made.
    EXPECT_FALSE(fs::exists(dir_ / "d1.QVD")) << c.command;
  }
}

TEST_F(SheetFiles, RenameChecksBothNames) {
  struct Case {
    const char* command;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"RenameDS oldname = Nope newname = N2;", {-9}},
      {"RenameDS oldname = A newname = B;", {kDsSheetNameInUse}},
      {"RenameDS oldname = A newname = \"\";", {kDsBadSheetName}},
      {"RenameDS newname = ThisNameIsFarTooLongForASheetName;", {kDsSheetNameTooLong}},
      {"RenameDS oldname = A, newname = C, extra;", {73}},
      {"RenameDS oldname = A;", {98}},
      {"{\nDATASHEET L;\nRenameDS oldname = L newname = M;\n}", {528}},
  };
  for (const Case& c : cases) {
    // Both sheets are declared anew for each case, with B last, so that B is the current sheet for
    // commands without an oldname.
    ASSERT_EQ(Run("DATASHEET A;\nDATASHEET B;"), 1);
    Clear();
    EXPECT_EQ(Run(c.command), -1) << c.command;
    EXPECT_EQ(Numbers(), c.numbers) << c.command;
    // A refused rename must leave the old name in place, also when the new name was the faulty
    // part.
    EXPECT_GT(DsFindSheetByName(context_->dataSet, "A"), 0) << c.command;
  }
  Clear();
  ASSERT_EQ(Run("RenameDS newname = Last;"), 1) << "the current sheet";
  EXPECT_GT(DsFindSheetByName(context_->dataSet, "Last"), 0);
  // B was current, so it is the sheet that became Last and its old name is gone.
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "B"), kDsNoSuchSheet);
}

TEST_F(SheetFiles, SaveByNameReportsTheLookUp) {
  // The name is looked up before the file is touched: the look-up's code is returned and no file
  // appears.
  EXPECT_EQ(SaveDataSheetFile("Nowhere", (dir_ / "n.QVD").c_str(), 0), kDsNoSuchSheet);
  EXPECT_FALSE(fs::exists(dir_ / "n.QVD"));
}

}  // namespace
