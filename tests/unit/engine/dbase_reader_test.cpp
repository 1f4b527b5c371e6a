// IMPORT's own dBASE reader, called directly on the import scripts' tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/dbase_reader.h"
#include "script_run.h"

namespace {

// The import scripts beside this file's directory.
std::string ScriptsDir() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "scripts/import/").string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DBaseReader : public ScriptRun {
 protected:
  // The sheet B read from the table, as printcol shows every column.
  std::string Import(const char* dirAndFile, int32_t fields, int32_t first, int32_t last) {
    Clear();
    const std::string path = ScriptsDir() + dirAndFile;
    const int sheet = ImportDBaseFile(path.c_str(), "B", fields, first, last);
    if (sheet < 0) return "no sheet";
    EXPECT_EQ(Run("printcol(\"ALL\");"), 1);
    return output_.Text();
  }
};

TEST_F(DBaseReader, AllFieldsAndRecordsGiveTheSheetImportGives) {
  EXPECT_EQ(Import("dbase_fields.dir/p.dbf", 0, 1, 0), ReadFile(ScriptsDir() + "dbase_fields.out"));
  EXPECT_EQ(Reports(), std::vector<Report>{});
  EXPECT_EQ(Import("dbase_deleted.dir/p_del.dbf", 0, 0, 99), ReadFile(ScriptsDir() + "dbase_deleted.out"));
  EXPECT_EQ(Import("dbase_memo.dir/m.dbf", 0, 1, 0), ReadFile(ScriptsDir() + "dbase_memo.out"));
}

TEST_F(DBaseReader, FieldsAndRecordsAreTheRangesAsked) {
  struct Case {
    const char* file;
    int32_t fields, first, last;
    const char* output;
  };
  const Case cases[] = {
      // AGE and BORN of Bob alone.
      {"dbase_fields.dir/p.dbf", 2 | 3 << 16, 2, 2,
       "\nB\\AGE = \n               M\n\n\nB\\BORN_YR = \n               M\n\n\nB\\BORN_MO = \n               M\n\n"
       "\nB\\BORN_DY = \n               M\n\n"},
      // From the fourth field to the last, from the first record to the last.
      {"dbase_fields.dir/p.dbf", 4, 0, 0, "\nB\\OK = \n               1\n               0\n\n"},
      // The one record of the range is deleted: the columns are empty.
      {"dbase_deleted.dir/p_del.dbf", 1 | 1 << 16, 2, 0, "\nB\\NAME = \n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import(c.file, c.fields, c.first, c.last), c.output) << c.file << " " << c.fields;
    EXPECT_EQ(Reports(), std::vector<Report>{}) << c.file << " " << c.fields;
  }
}

TEST_F(DBaseReader, ATableThatCannotBeReadIsReportedWithItsPath) {
  Clear();
  const std::string path = ScriptsDir() + "dbase_bad_record_length.dir/bad.dbf";
  EXPECT_EQ(ImportDBaseFile(path.c_str(), "B", 0, 1, 0), -1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].number, -24);
  EXPECT_EQ(Reports()[0].argument, path);
}

}  // namespace
