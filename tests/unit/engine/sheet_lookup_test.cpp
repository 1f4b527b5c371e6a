/*
 * Checks how a sheet name leads to a sheet: first among the open sheets, then as a .QVD file and
 * last as a .DSF file in the data directory. Files are made with SaveSheetFile, which also removes
 * the sheet, so that a later look-up has to read the file. The tests also watch which sheet is
 * current, because loading or creating a sheet changes that while finding an open one does not.
 * The replacing load is tried from inside a running script, where a variable holds the sheet's
 * number.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "assembler.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "script_run.h"

namespace {

namespace fs = std::filesystem;

// A running context whose data directory is a fresh directory of its own.
class SheetLookup : public ScriptRun {
 protected:
  // The base fixture must be up first, as it provides the context and sheet S. A failed ASSERT
  // here keeps the test body from running without a directory.
  void SetUp() override {
    ScriptRun::SetUp();
    char pattern[] = "/tmp/qkint_sheets_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ProjSetDirectory(kProjDataDir, dir_.c_str());
  }
  void TearDown() override {
    ProjSetDirectory(kProjDataDir, nullptr);
    fs::remove_all(dir_);
    ScriptRun::TearDown();
  }

  // Saves a sheet named name with one column, as file, and removes the sheet.
  void SaveSheetFile(const char* name, const char* file, float value) {
    // A failed ASSERT leaves only this helper, and the calling test goes on, so a missing file
    // then shows up in the checks that follow.
    int16_t sheet = 0;
    ASSERT_EQ(DsNewDataSheet(context_->dataSet, name, &sheet, -1), 0);
    ASSERT_EQ(DsAppendColumn(sheet, 'F'), 1);
    ASSERT_EQ(DsSetCellFloat(sheet, 1, 1, value), 0);
    ASSERT_EQ(DsSaveSheetFile(sheet, (dir_ / file).c_str()), 0);
    ASSERT_EQ(DsRemoveDataSheet(sheet, 0), 0);
  }
  // Reads the first value straight from block 0. The value is copied before the block is unlocked,
  // since the pointer is good only while the lock is held. A missing column or a failed lock gives
  // -1.
  static float FirstValue(int sheet) {
    const COL* column = DsGetColumn(sheet, 1);
    const auto* values = column ? static_cast<const float*>(DsLockBlockForReading(column, 0)) : nullptr;
    if (!values) return -1;
    float value = values[0];
    DsUnlockBlock(column, 0);
    return value;
  }

  fs::path dir_;
};

TEST_F(SheetLookup, OpenSheetsAreFoundWithOrWithoutLeadingBackslashes) {
  EXPECT_EQ(FindOrLoadDataSheet("S"), sheet_);
  // The literal is two backslashes and a small s, so the pair is skipped and the case of the name
  // does not matter.
  EXPECT_EQ(FindOrLoadDataSheet("\\\\s"), sheet_);
  EXPECT_EQ(FindDataSheetByName("S"), sheet_);
  EXPECT_EQ(FindOrLoadDataSheet("nowhere"), kDsNoSuchSheet);  // neither open nor a file
  EXPECT_EQ(StripDoubleBackslash("\\\\a\\b"), "a\\b");
  // Only a leading pair is removed; a single backslash at the start stays, as does one further in.
  EXPECT_EQ(StripDoubleBackslash("\\a"), "\\a");
}

TEST_F(SheetLookup, ASheetOnlyInAFileIsLoadedAndBecomesCurrent) {
  SaveSheetFile("X", "X.DSF", 7.0f);
  // Makes S current first, so that the check below can tell that the load switched sheets.
  ASSERT_EQ(SetCurrentDataSheet(sheet_), 0);
  int sheet = FindOrLoadDataSheet("X");
  ASSERT_GT(sheet, 0);
  EXPECT_EQ(FetchCurrentDataSheet(), sheet);
  EXPECT_EQ(FirstValue(sheet), 7.0f);
  // Found open now, and a look-up does not make it current.
  ASSERT_EQ(SetCurrentDataSheet(sheet_), 0);
  EXPECT_EQ(FindOrLoadDataSheet("x"), sheet);
  EXPECT_EQ(FetchCurrentDataSheet(), sheet_);
}

TEST_F(SheetLookup, TheQvdFileIsTakenBeforeTheDsfFile) {
  SaveSheetFile("Y", "Y.DSF", 1.0f);
  SaveSheetFile("Y", "Y.QVD", 2.0f);
  int sheet = FindOrLoadDataSheet("Y");
  ASSERT_GT(sheet, 0);
  EXPECT_EQ(FirstValue(sheet), 2.0f);
}

TEST_F(SheetLookup, AFileThatCannotBeReadIsNotReadable) {
  const fs::path path = dir_ / "Z.QVD";
  // One way of making Z.QVD unreadable. keepsRootOut is false where only permissions stand in the
  // way, because root reads such a file all the same and the case would then fail.
  struct Unreadable {
    const char* what;
    std::function<void()> make;
    bool keepsRootOut;
  };
  const Unreadable cases[] = {
      {"a directory", [&] { fs::create_directory(path); }, true},
      {"a pipe, which must not block the load", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, true},
      {"a file without read permission",
       [&] {
         // A complete, valid file is written first, so the missing permission is the only reason
         // for the failure.
         SaveSheetFile("Z", "Z.QVD", 1.0f);
         fs::permissions(path, fs::perms::none);
       },
       false},
  };
  for (const Unreadable& c : cases) {
    if (!c.keepsRootOut && geteuid() == 0) continue;
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(FindOrLoadDataSheet("Z"), kDsNoSuchSheet);  // the .DSF file is not there either
    // The same file gives two answers: the search by name goes on to .DSF and ends with no such
    // sheet, while asking for .QVD alone returns the read failure.
    EXPECT_EQ(LoadDataSheetFromDirs("Z", ".QVD"), kDsFileNotReadable);
    EXPECT_EQ(DsFindSheetByName(context_->dataSet, "Z"), kDsNoSuchSheet);
    // The cases share one path, so each must clear it for the next. This works for the empty
    // directory and the pipe as well.
    fs::remove(path);
  }
}

TEST_F(SheetLookup, SheetNamesGoThroughIndirection) {
  ASSERT_EQ(SetGlobalSTRING("which", "S"), 1);
  // The star asks for the value of the global string, so "*which" becomes "S" and the caller's
  // text changes with it. The string is therefore a heap copy, and the test frees it after each
  // call.
  char* name = DupString("*which");
  int error = 0;
  EXPECT_EQ(GetDataSheetByName(&name, &error), sheet_);
  EXPECT_STREQ(name, "S");
  UtlFree(name);
  name = DupString("missing");
  EXPECT_EQ(GetDataSheetByName(&name, &error), kDsNoSuchSheet);
  EXPECT_EQ(error, kDsNoSuchSheet);
  UtlFree(name);
}

// Loading with replacing: the sheet of that name takes the file's contents
// and keeps its number, so the script's data-sheet variable still finds it;
// a file that does not read leaves it as it was.
TEST_F(SheetLookup, ReplacingLoadKeepsTheSheetAndSurvivesABadFile) {
  int16_t saved = 0;
  ASSERT_EQ(DsNewDataSheet(context_->dataSet, "Saved", &saved, -1), 0);
  ASSERT_EQ(DsAppendColumn(saved, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(saved, 1, "y"), 0);
  ASSERT_EQ(DsSetCellFloat(saved, 1, 1, 5.0f), 0);
  // Handler is a plain static function and cannot capture locals, so the path and the results pass
  // through static variables.
  static std::string path;
  path = (dir_ / "S.QVD").string();
  ASSERT_EQ(DsSaveSheetFile(saved, path.c_str()), 0);
  ASSERT_EQ(DsRemoveDataSheet(saved, 0), 0);
  ASSERT_EQ(DsAppendColumn(sheet_, 'F'), 1);
  ASSERT_EQ(DsSetColumnName(sheet_, 1, "x"), 0);
  ASSERT_EQ(DsSetCellFloat(sheet_, 1, 1, 1.0f), 0);
  ASSERT_EQ(DsSetCellFloat(sheet_, 1, 2, 2.0f), 0);

  // Both loads run inside a script that holds S in a data-sheet variable.
  static int loaded, current, found, failed, after;
  struct Probe {
    static int16_t Handler() {
      int16_t other = 0;
      DsNewDataSheet(CurrentContext()->dataSet, "Other", &other, -1);
      // Another sheet is made current first, so that finding S current afterwards is the work of
      // the load.
      SetCurrentDataSheet(other);
      loaded = LoadDataSheetFile("S", path.c_str(), 1, -1);
      current = FetchCurrentDataSheet();
      FindColumnVariable("S", &found);
      std::string bytes;
      {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      // Exclusive or with a value other than zero changes the byte whatever it was, so the file is
      // sure to differ from the one saved.
      bytes[bytes.size() / 2] ^= 0x5A;
      // The temporary stream is closed at the end of this statement, so the next load sees the
      // whole damaged file.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      failed = LoadDataSheetFile("S", path.c_str(), 1, -1);
      FindColumnVariable("S", &after);
      return 1;
    }
  };
  ScopedOpcodeHandler probe(OpcodeNamed("_TESTCOM1c"), Probe::Handler);
  EXPECT_EQ(Run("DATASHEET S;\n_TestCom1 load;"), -1);  // the failed read stops the run
  EXPECT_EQ(loaded, sheet_);
  EXPECT_EQ(current, sheet_);
  EXPECT_EQ(found, sheet_);
  // The damaged file gives no sheet number, but the variable still leads to S, which keeps the
  // contents of the first load.
  EXPECT_EQ(failed, kDsNoSuchSheet);
  EXPECT_EQ(after, sheet_);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].argument, path);
  EXPECT_EQ(Reports()[0].column, -1);
  EXPECT_EQ(DsFindColumnByName(sheet_, "y"), 1);
  // Column x is gone rather than kept beside y: the load replaces the contents and does not merge
  // them.
  EXPECT_EQ(DsFindColumnByName(sheet_, "x"), 0);
  EXPECT_EQ(FirstValue(sheet_), 5.0f);
  EXPECT_EQ(DsGetColumnCount(sheet_), 1);

  // A path that cannot be opened is not reported here.
  Clear();
  EXPECT_EQ(LoadDataSheetFile("S", (dir_ / "none.QVD").c_str(), 1, -1), kDsFileNotReadable);
  EXPECT_EQ(Reports(), std::vector<Report>{});
}

TEST_F(SheetLookup, CreateCurrentDataSheetMakesTheNewSheetCurrent) {
  int sheet = CreateCurrentDataSheet("C");
  ASSERT_GT(sheet, 0);
  EXPECT_EQ(FetchCurrentDataSheet(), sheet);
  // The refused call returns a negative code and must leave the current sheet as it was.
  EXPECT_LT(CreateCurrentDataSheet("C"), 0);  // the name is taken
  EXPECT_EQ(FetchCurrentDataSheet(), sheet);
  DsRemoveDataSheet(sheet, 0);
}

}  // namespace
